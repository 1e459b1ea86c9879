#pragma once

#include "framework/RelaxedAtomic.h"

#include <cmath>

namespace Vantor
{

// A one-pole level follower with one time constant: per sample the state moves towards the
// input by the coefficient 1 - exp(-1000 / (rate * time in ms)), computed in T's precision.
//
// Threads: processing runs on one thread; the coefficient and the state are single words that
// another thread may read (a meter) or write (a new time) meanwhile, each whole.
template <typename T>
class EnvelopeDetector
{
public:
    EnvelopeDetector(float sampleRate, T timeMs) : rate(sampleRate), time(timeMs) { updateCoefficient(); }
    EnvelopeDetector(const EnvelopeDetector&) = default;
    EnvelopeDetector& operator=(const EnvelopeDetector&) = default;
    virtual ~EnvelopeDetector() = default;

    void setTime(T timeMs)
    {
        time = timeMs;
        updateCoefficient();
    }

    virtual void setSampleRate(float sampleRate)
    {
        rate = sampleRate;
        updateCoefficient();
    }

    virtual void processBlock(const T* input, T* output, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
            output[i] = processSample(input[i]);
    }

    // Advances a state the caller holds; the member state is not touched.
    virtual void processSample(T x, T& heldState) const { heldState += (x - heldState) * coefficient.load(); }

    virtual T processSample(T x)
    {
        T s = state.load();
        processSample(x, s);
        state.store(s);
        return s;
    }

    virtual T processMagnitude(T x) { return processSample(std::abs(x)); }

    virtual void feedMagnitudes(const T* input, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
            processSample(std::abs(input[i]));
    }

    virtual void processBlockMagnitudes(const T* input, T* output, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
            output[i] = processSample(std::abs(input[i]));
    }

    virtual void reset() { state.store(static_cast<T>(0)); }
    virtual void setState(T value) { state.store(value); }

    float getSampleRate() const { return rate; }
    T getTime() const { return time; }
    T getCoefficient() const { return coefficient.load(); }
    T getState() const { return state.load(); }

private:
    // A rate or time of 0 gives exp(-inf) = 0: the state follows the input at once.
    void updateCoefficient()
    {
        coefficient.store(static_cast<T>(1) - std::exp(static_cast<T>(-1000) / (static_cast<T>(rate) * time)));
    }

    float rate;
    T time;
    RelaxedAtomic<T> coefficient{ static_cast<T>(0) };
    RelaxedAtomic<T> state{ static_cast<T>(0) };
};

} // namespace Vantor
