#pragma once

#include "dsp/amps/ParameterValue.h"
#include "dsp/valves/PushPullPentodeStages.h"
#include "framework/ParameterRange.h"
#include "framework/ProgrammableSpecializedAudioProcessor.h"

#include <atomic>
#include <cmath>
#include <memory>

namespace Vantor
{

// What every guitar amp model shares: a fixed chain of valve stages and stage filters chosen by
// one of two input paths ("channel"), ending in the push-pull power stage, and a fixed output gain
// applied to each finished block.
//
// Threads: parameter handlers run on the thread that sets the parameter and only store atomics,
// glide targets or queued coefficient sets; the audio thread picks them up at its next block or
// sample. The "Status" handler switches the processing state directly, so it is meant for the
// model's construction (the amp simulator never binds it).
class AmpModelFrame : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    int getChannel() const noexcept { return channel.load(std::memory_order_relaxed); }
    double getOutputGain() const noexcept { return outputGain; }
    ParametricPushPullPentodeCoupledStages& getPowerStage() noexcept { return *powerStage; }

    // Passes of the settle step at construction; it stops at rest or after settleLimitSeconds of
    // signal at the settle rate.
    int getSettlePasses() const noexcept { return settlePasses; }
    static constexpr float settleLimitSeconds = 10.0f;

    // True when an output sample of the settle step counts as rest (a non-number also ends it).
    static bool isAtRest(double y) noexcept { return !(std::abs(y) > 1e-9); }

    // The power-stage valve types a model installs curves for and can select.
    static constexpr int numSelectableTubeTypes = 3;

protected:
    AmpModelFrame(const String& name, int numParameters, float sampleRate, double outputGain, int initialChannel);

    struct ParameterSpec
    {
        const char* name;
        float defaultValue;
    };

    template <int N>
    void defineParameters(const ParameterSpec (&specs)[N])
    {
        static_assert(N > 0, "a model has parameters");
        const ParameterRange range{};
        for (int i = 0; i < N; ++i)
            defineParameter(i, specs[i].name, specs[i].defaultValue, range);
    }

    // Common handlers.
    void setStatus(float value) { setProcessingState(ParameterValue::processingState(value)); }
    void setChannel(float value) noexcept
    {
        channel.store(ParameterValue::selection(value, 2), std::memory_order_relaxed);
    }
    // 0 grid bias, 1 first offset, 2 second offset.
    void setPowerStageParameter(int index, float value) noexcept
    {
        powerStage->setParameter(index, ParameterValue::numberOrZero(value));
    }
    void setPentodesType(float value) noexcept
    {
        powerStage->setTubeType(ParameterValue::selection(value, numSelectableTubeTypes));
    }

    // A knob of a smoothed network: only the glide target moves here.
    template <typename Smoother>
    static void setSmoothedKnob(Smoother& smoother, int knob, float value)
    {
        smoother.setTargetParameter(knob, ParameterValue::numberOrZero(value));
    }

    // A knob of a factorized network: recompute here and queue the analog set for the audio
    // thread, unless no coefficient changed.
    template <typename Wrapper>
    static void setFactorizedKnob(Wrapper& wrapper, int knob, float value)
    {
        auto& filter = wrapper.getFilter();
        const auto numerator = filter.analogNumerator;
        const auto denominator = filter.analogDenominator;
        filter.setParameter(knob, ParameterValue::numberOrZero(value), true);
        if (numerator == filter.analogNumerator && denominator == filter.analogDenominator)
            return;
        wrapper.queueCoefficients(filter.analogNumerator.data(), filter.analogDenominator.data());
    }

    // A factorized network follows a rate change: its filter is retransformed and the sections are
    // rebuilt from the same analog set at the next sample. The crossfade length is taken from the
    // rate itself (10 ms, rounded up), not rescaled from the previous length, which would creep
    // upward with every round trip such as the settle step's.
    template <typename Wrapper>
    static void setFactorizedSampleRate(Wrapper& wrapper, float rate)
    {
        wrapper.setSampleRate(rate);
        wrapper.crossfadeLength = (int)std::ceil((double)rate * 10.0 / 1000.0);
    }

    // Runs pass (which feeds silence through every input path once and returns true once the
    // chain's output is at rest) at a quarter of the rate until it reports rest, a non-number, or
    // the pass limit; then the caller's solvers store their state (storeStartState) and the rate
    // is restored. The power stage is primed at its resting drive before and after.
    template <typename Pass, typename StoreStartState>
    void settleToSteadyState(Pass pass, StoreStartState storeStartState)
    {
        const float rate = getSampleRate();
        const float settleRate = 0.25f * rate;
        setSampleRate(settleRate);
        restPowerStage();
        const int limit = std::max(1, (int)(settleLimitSeconds * settleRate));
        settlePasses = 0;
        while (settlePasses < limit)
        {
            ++settlePasses;
            if (pass())
                break;
        }
        storeStartState();
        setSampleRate(rate);
        restPowerStage();
    }

    // Primes every selectable valve type's pair at the drive it gets from a silent chain, so that
    // neither a reset nor a type change starts with a step.
    void restPowerStage() noexcept;

    void resetState() override;

    // One block of the chain for the given path, before the output gain.
    virtual void processChain(const double* input, double* output, int numSamples, int path) noexcept = 0;
    virtual void resetChain() = 0;

    void processMonoImpl(const double* input, double* output, int numSamples) final;
    using AudioProcessor::processMonoImpl;

    std::unique_ptr<ParametricPushPullPentodeCoupledStages> powerStage;

private:
    std::atomic<int> channel;
    const double outputGain;
    int settlePasses = 0;
};

} // namespace Vantor
