#pragma once

#include "dsp/filters/BaseIIRFilter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

namespace Vantor
{

// Glides the knob parameters of an owned parametric filter F toward their targets on the audio
// thread: every updateInterval samples each parameter covers the fraction smoothingFactor of its
// remaining distance and the coefficients are recomputed once, until every parameter is within
// threshold of its target. The interval keeps 44100 to 88200 steps per second at any filter rate.
//
// setTargetParameter may run on another thread than processing; targets cross through atomics.
template <typename T, typename F>
class FilterParameterChangeSmoother final : public BaseIIRFilter<T>
{
public:
    static constexpr int numParameters = F::numParameters;

    FilterParameterChangeSmoother(std::unique_ptr<F> smoothedFilter, float arrivalThreshold, float factor)
        : BaseIIRFilter<T>(44100.0f), filter(std::move(smoothedFilter)),
          updateInterval(intervalFor(filter->getSampleRate())), threshold(arrivalThreshold), smoothingFactor(factor)
    {
        for (int i = 0; i < numParameters; ++i)
            targets[static_cast<size_t>(i)].store(filter->getParameter(i));
    }

    F& getFilter() { return *filter; }
    const F& getFilter() const { return *filter; }

    float getSampleRate() const override { return filter->getSampleRate(); }

    void setSampleRate(float rate) override
    {
        filter->setSampleRate(rate);
        updateInterval = intervalFor(filter->getSampleRate());
    }

    // Resets the filter's state; a glide in progress goes on.
    void reset() override { filter->reset(); }

    // Parameter thread. The first step toward the new target comes at the next multiple of the interval.
    void setTargetParameter(int index, float value)
    {
        targets[static_cast<size_t>(index)].store(value);
        targetChanges.fetch_add(1);
        smoothing.store(true);
    }

    float getTargetParameter(int index) const { return targets[static_cast<size_t>(index)].load(); }
    bool isSmoothing() const { return smoothing.load(); }
    int getUpdateInterval() const { return updateInterval; }

    T processSample(T x) override
    {
        if (smoothing.load())
            advanceGlide();
        return filter->processSample(x);
    }

    // Sample by sample while a glide runs, then the filter's own block for the rest.
    void processBlock(const T* input, T* output, int count) override
    {
        int i = 0;
        for (; i < count && smoothing.load(); ++i)
        {
            advanceGlide();
            output[i] = filter->processSample(input[i]);
        }
        if (i < count)
            filter->processBlock(input + i, output + i, count - i);
    }

    void computeImpulseResponse(T* output, int count, float rate) override
    {
        filter->computeImpulseResponse(output, count, rate);
    }

private:
    static int intervalFor(float rate) { return std::max(1, static_cast<int>(rate / 44100.0f)); }

    void advanceGlide()
    {
        if (sampleCounter % static_cast<std::uint64_t>(updateInterval) == 0)
            glideStep();
        ++sampleCounter;
    }

    void glideStep()
    {
        const unsigned changesBefore = targetChanges.load();
        const float keep = 1.0f - smoothingFactor;
        bool arrived = true;
        for (int i = 0; i < numParameters; ++i)
        {
            const float target = targets[static_cast<size_t>(i)].load();
            const float v = keep * filter->getParameter(i) + smoothingFactor * target;
            filter->setParameter(i, v, false);
            if (arrived && std::abs(v - target) > threshold)
                arrived = false;
        }
        filter->computeCoefficients();

        // Parameters stay at the last step's values, within the threshold; a target stored during the
        // step keeps the glide going.
        if (arrived)
        {
            smoothing.store(false);
            if (targetChanges.load() != changesBefore)
                smoothing.store(true);
        }
    }

    std::unique_ptr<F> filter;
    std::atomic<bool> smoothing{ false };
    std::uint64_t sampleCounter = 0;
    int updateInterval;
    float threshold;
    float smoothingFactor;
    alignas(16) std::array<std::atomic<float>, static_cast<size_t>(numParameters)> targets;
    std::atomic<unsigned> targetChanges{ 0 };
};

} // namespace Vantor
