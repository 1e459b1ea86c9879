#pragma once

#include "dsp/amps/ParameterValue.h"
#include "dsp/filters/DirectKnobNetwork.h"
#include "dsp/filters/FilterFactorizerWrapper.h"
#include "dsp/filters/FilterParameterChangeSmoother.h"
#include "dsp/valves/PushPullPentodeStages.h"
#include "dsp/valves/StageCircuits.h"
#include "framework/ParameterRange.h"
#include "framework/ProgrammableSpecializedAudioProcessor.h"

#include <atomic>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vantor
{

// What every guitar amp model shares: a fixed chain of valve stages and stage filters chosen by
// one of two input paths ("channel"), ending in the push-pull power stage, and a fixed output gain
// applied to each finished block.
//
// How to add a model (Jcm800 is the worked example): its own files and one row of the slot table.
//  1. Its stage filters: one class per network in <Model>StageFilters.h/.cpp, deriving from
//     IIRFilter (fixed network) or ParametricIIRFilter (knob network), constructed with (source
//     resistance, sample rate) and computing their analog coefficients from Potentiometer fractions.
//  2. Its circuit records, in <Model>.cpp: one named-field record per stage (StageCircuits.h), and
//     its ModelSpec: output gain, initial path, the parameter that chooses the path (the frame
//     handles it) and the power stage's tube and initial type.
//  3. The class, in <Model>.h/.cpp: derive from AmpModelFrame, declare its parameter enum (first
//     "Status", last the frame's four power-stage parameters biasMain, biasPush, biasPull,
//     pentodesType, then numParameters), and pass (name, numParameters, rate, ModelSpec) to this
//     constructor, which builds the power stage with its curves and defines its four parameters.
//  4. In its constructor, build every other stage in chain order with addStage, addSmoothed,
//     addFactorized or addDirect (source resistances come from stages built before), keeping the returned
//     references. The frame owns them and walks them for every rate change and reset.
//  5. defineParameters from "Status" up to the power stage's, sendAllParameters(), then
//     settleToSteadyState with its paths in the order they settle.
//  6. Override processChain (one block of the chain for a path, stage by stage over the block and ending
//     in powerStage().processBlock; runEachSample runs a stage without a block call), knobChanged (a
//     switch over the model's own knobs calling the knob handlers below), and storeSettledState if
//     a per-sample solver keeps a start state.
//  7. Its row in dsp/amps/AmpSlotTable.h: the slot's name, faceplate, controls with the model
//     parameter each reaches, output gain, fixed setting and equalisers. The amp simulator, the
//     processor's names, the editor's panel, the contract suite (AmpModelContractTests.cpp) and the
//     scaffold (AmpModelScaffoldTests.cpp) take it from there; its own figures go in
//     tests/dsp/amps/<Model>Tests.cpp.
//
// Threads: parameter handlers run on the thread that sets the parameter and only store atomics,
// glide targets or queued coefficient sets; the audio thread picks them up at its next block or
// sample. "Status" switches the processing state directly, so it is meant for the model's
// construction (the amp simulator never binds it).
class AmpModelFrame : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    // What a model passes to the frame: its output gain, its initial path, the parameter that chooses
    // the path (-1: none) and how many paths it chooses from, and its power stage (a matched pair of
    // the given tube).
    struct PowerStageSpec
    {
        PentodeCircuit tube;
        int initialTubeType = 0;
        double gridBias = -45.0;
        double secondDrive = -1.06; // the second side's drive, relative to the first side's
    };

    struct ModelSpec
    {
        double outputGain;
        int initialChannel;
        int channelParameter;
        PowerStageSpec powerStage;
        int numPaths = 2;
    };

    ~AmpModelFrame() override;

    int getChannel() const noexcept { return channel.load(std::memory_order_relaxed); }
    int getChannelParameter() const noexcept { return channelParameter; }
    int getNumPaths() const noexcept { return numPaths; }
    double getOutputGain() const noexcept { return outputGain; }
    ParametricPushPullPentodeCoupledStages& getPowerStage() noexcept { return *power; }
    const ParametricPushPullPentodeCoupledStages& getPowerStage() const noexcept { return *power; }

    // Passes of the settle step at construction; it stops at rest or after settleLimitSeconds of
    // signal at the settle rate.
    int getSettlePasses() const noexcept { return settlePasses; }
    static constexpr float settleLimitSeconds = 10.0f;

    // True when an output sample of the settle step counts as rest (a non-number also ends it).
    static bool isAtRest(double y) noexcept { return !(std::abs(y) > 1e-9); }

    // The stages the frame walks (every one but the power stage), for checks: each one's sample rate,
    // and its crossfade length where it crossfades (-1 elsewhere).
    int getNumStages() const noexcept { return static_cast<int>(stages.size()); }
    double getStageSampleRate(int i) const noexcept { return stages[static_cast<size_t>(i)]->getSampleRate(); }
    int getStageCrossfadeLength(int i) const noexcept { return stages[static_cast<size_t>(i)]->getCrossfadeLength(); }

    // The power-stage valve types a model installs curves for and can select.
    static constexpr int numSelectableTubeTypes = 3;

    // While the model is not heard its knobs can wait: held, a knob's value is stored at once but its handler runs
    // only when the hold is let go, once for each knob moved, with its newest value. Every handler only hands values
    // over to the next block, so the model plays after the hold what it would have played without it. On the
    // thread that sets the parameters.
    void holdKnobs(bool hold);

    // Every smoothed network glides by this factor toward its target until within the threshold.
    static constexpr float smootherThreshold = 0.001f, smootherFactor = 0.01f;

protected:
    AmpModelFrame(const String& name, int numParameters, float sampleRate, const ModelSpec& spec);

    struct ParameterSpec
    {
        const char* name; // null: the parameter keeps its placeholder name
        float defaultValue;
    };

    // The model's parameters from "Status" on, in index order. The frame defines the power stage's
    // four itself ("Pentodes Type" at the initial tube type); a list that reaches them defines them
    // anew.
    template <int N>
    void defineParameters(const ParameterSpec (&specs)[N])
    {
        static_assert(N > 0, "a model has parameters");
        const ParameterRange range{};
        for (int i = 0; i < N; ++i)
            if (specs[i].name != nullptr)
                defineParameter(i, specs[i].name, specs[i].defaultValue, range);
    }

    // After defineParameters: "Bias Main" shows the grid bias in volts (-60 to -30), "Bias Push" and
    // "Bias Pull" their offsets (-10 to 10). Their handlers still take the normalised value.
    void showBiasInVolts();

    // The model's stages. Each is built here in place, owned by the frame and given a rate change and
    // a reset whenever the model gets one; the model keeps the reference for its chain.

    template <typename Stage, typename... Arguments>
    Stage& addStage(Arguments&&... arguments)
    {
        auto owned = std::make_unique<OwnedStage<Stage>>(std::forward<Arguments>(arguments)...);
        Stage& stage = owned->stage;
        stages.push_back(std::move(owned));
        return stage;
    }

    // A knob network whose knobs glide on the audio thread.
    template <typename Filter>
    FilterParameterChangeSmoother<double, typename Filter::ParametricBase>& addSmoothed(std::unique_ptr<Filter> filter)
    {
        using Smoother = FilterParameterChangeSmoother<double, typename Filter::ParametricBase>;
        return addStage<Smoother>(std::unique_ptr<typename Filter::ParametricBase>(std::move(filter)),
                                  smootherThreshold, smootherFactor);
    }

    // A knob network run directly, whose knob changes reach it as whole coefficient sets.
    template <typename Filter>
    DirectKnobNetwork<double, Filter>& addDirect(double sourceResistance, float rate)
    {
        return addStage<DirectKnobNetwork<double, Filter>>(sourceResistance, rate);
    }

    // A knob network run as sections, whose knob changes are handed over as coefficient sets.
    template <typename Filter>
    FilterFactorizerWrapper<double, typename Filter::ParametricBase, Filter::order>&
    addFactorized(std::unique_ptr<Filter> filter)
    {
        using Wrapper = FilterFactorizerWrapper<double, typename Filter::ParametricBase, Filter::order>;
        return addStage<Wrapper>(std::unique_ptr<typename Filter::ParametricBase>(std::move(filter)));
    }

    ParametricPushPullPentodeCoupledStages& powerStage() noexcept { return *power; }

    // Knob handlers.
    // A knob of a smoothed network: only the glide target moves here.
    template <typename Smoother>
    static void setSmoothedKnob(Smoother& smoother, int knob, float value)
    {
        smoother.setTargetParameter(knob, ParameterValue::numberOrZero(value));
    }

    // A knob of a factorized network: recomputed here, handed over unless nothing changed.
    template <typename Wrapper>
    static void setFactorizedKnob(Wrapper& wrapper, int knob, float value)
    {
        wrapper.setKnob(knob, ParameterValue::numberOrZero(value));
    }

    // A parameter among a factorized network's knobs, listed in knob order: that knob, as
    // setFactorizedKnob sets it, and true; false for any other parameter.
    template <typename Wrapper, size_t numKnobs>
    static bool setFactorizedKnobAmong(Wrapper& wrapper, const int (&knobs)[numKnobs], int index, float value)
    {
        for (size_t k = 0; k < numKnobs; ++k)
            if (knobs[k] == index)
            {
                setFactorizedKnob(wrapper, static_cast<int>(k), value);
                return true;
            }
        return false;
    }

    // A knob of a direct network: worked out here in its designer, handed over as a whole set.
    template <typename Network>
    static void setDirectKnob(Network& network, int knob, float value)
    {
        network.setKnob(knob, ParameterValue::numberOrZero(value));
    }

    // Runs every path once per pass on silence, in the given order and at a quarter of the rate,
    // until the chain's output is at rest (or a non-number) on all of them, or the pass limit; then the
    // model stores its solvers' start states, the rate is restored and the power stage keeps its
    // resting coupling state.
    void settleToSteadyState(std::initializer_list<int> paths);

    // Every parameter but "Status", the path's and the power stage's four, which the frame handles.
    virtual void knobChanged(int index, float value) = 0;

    // One block of the chain for the given path, before the output gain.
    virtual void processChain(const double* input, double* output, int numSamples, int path) noexcept = 0;

    // A stage's per-sample call on each sample of the block in turn, inlined into the loop; input and
    // output may be the same array. Every stage of a chain feeds only the next, so running the chain
    // stage by stage over the block gives what running it sample by sample gives, with each stage's
    // state and coefficients held across its own loop.
    template <typename Sample>
    static void runEachSample(const double* input, double* output, int numSamples, Sample sample) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            output[i] = sample(input[i]);
    }

    // Per-sample solvers make their present state the one a reset returns to.
    virtual void storeSettledState() {}

    void parameterChanged(int index, float value) final;
    void updateSampleRate(float rate) final;
    void resetState() final;
    void processMonoImpl(const double* input, double* output, int numSamples) final;
    using AudioProcessor::processMonoImpl;

private:
    struct ChainStage
    {
        virtual ~ChainStage() = default;
        virtual void setSampleRate(float rate) = 0;
        virtual void reset() = 0;
        virtual double getSampleRate() const = 0;
        virtual int getCrossfadeLength() const = 0;
    };

    template <typename Stage, typename = void>
    struct Crossfades : std::false_type
    {
    };
    template <typename Stage>
    struct Crossfades<Stage, std::void_t<decltype(std::declval<const Stage&>().getCrossfadeLength())>> : std::true_type
    {
    };
    template <typename Stage, typename = void>
    struct ReportsItsRate : std::false_type
    {
    };
    template <typename Stage>
    struct ReportsItsRate<Stage, std::void_t<decltype(std::declval<const Stage&>().getSampleRate())>> : std::true_type
    {
    };
    template <typename Stage, typename = void>
    struct WrapsAFilter : std::false_type
    {
    };
    template <typename Stage>
    struct WrapsAFilter<Stage, std::void_t<decltype(std::declval<const Stage&>().getFilter())>> : std::true_type
    {
    };

    template <typename Stage>
    struct OwnedStage final : ChainStage
    {
        template <typename... Arguments>
        explicit OwnedStage(Arguments&&... arguments) : stage(std::forward<Arguments>(arguments)...)
        {
        }
        void setSampleRate(float rate) override
        {
            stage.setSampleRate(rate);
            lastRate = rate;
        }
        void reset() override { stage.reset(); }
        // What the stage reports, or the rate it was last given where it reports none.
        double getSampleRate() const override
        {
            if constexpr (WrapsAFilter<Stage>::value)
                return static_cast<double>(stage.getFilter().getSampleRate());
            else if constexpr (ReportsItsRate<Stage>::value)
                return static_cast<double>(stage.getSampleRate());
            else
                return static_cast<double>(lastRate);
        }
        int getCrossfadeLength() const override
        {
            if constexpr (Crossfades<Stage>::value)
                return stage.getCrossfadeLength();
            else
                return -1;
        }

        Stage stage;
        float lastRate = 0.0f;
    };

    // Primes every selectable valve type's pair at the drive it gets from a silent chain, so that
    // neither a reset nor a type change starts with a step.
    void restPowerStage() noexcept;

    std::atomic<int> channel;
    const int channelParameter, numPaths;
    const double outputGain;
    const int firstPowerStageParameter; // "Bias Main"; then "Bias Push", "Bias Pull", "Pentodes Type"

    int settlePasses = 0;
    bool knobsHeld = false;
    std::vector<float> heldValues;
    std::vector<bool> heldMoved;
    std::unique_ptr<ParametricPushPullPentodeCoupledStages> power;
    std::vector<std::unique_ptr<ChainStage>> stages;
};

} // namespace Vantor
