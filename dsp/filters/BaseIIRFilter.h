#pragma once

#include "foundation/PointersArray.h"

namespace Vantor
{

// The interface every IIR filter presents: sample rate, reset, per-sample and per-block processing and
// the impulse response, with a list of listeners told about every coefficient change.
template <typename T>
class BaseIIRFilter
{
public:
    // Told synchronously after each coefficient change. The arrays belong to the filter and are valid
    // only during the call; each holds order + 1 values, denominators first.
    class CoefficentsChangeListener
    {
    public:
        virtual ~CoefficentsChangeListener() = default;
        virtual void coefficientsChanged(BaseIIRFilter<T>* filter, const T* analogDenominator, const T* analogNumerator,
                                         const T* digitalDenominator, const T* digitalNumerator, int order) = 0;
    };

    explicit BaseIIRFilter(float rate) : listeners(16), sampleRate(rate) {}
    virtual ~BaseIIRFilter() = default;

    BaseIIRFilter(const BaseIIRFilter&) = delete;
    BaseIIRFilter& operator=(const BaseIIRFilter&) = delete;

    virtual float getSampleRate() const { return sampleRate; }
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void reset() = 0;

    // input and output may be the same array.
    virtual void processBlock(const T* input, T* output, int count)
    {
        for (int i = 0; i < count; ++i)
            output[i] = processSample(input[i]);
    }

    virtual T processSample(T input) = 0;

    // The first count samples of the response to a unit impulse from rest at the given rate, computed
    // without touching the filter's own state or coefficients. Allocates: not for the audio thread.
    virtual void computeImpulseResponse(T* output, int count, float rate) = 0;

    // Listeners are not owned; add them while the filter is not in use on another thread.
    void addListener(CoefficentsChangeListener* listener) { listeners.add(listener); }
    void removeListener(CoefficentsChangeListener* listener) { listeners.removeFirst(listener); }

protected:
    void notifyListeners(const T* analogDenominator, const T* analogNumerator, const T* digitalDenominator,
                         const T* digitalNumerator, int order)
    {
        for (auto* listener : listeners)
            listener->coefficientsChanged(this, analogDenominator, analogNumerator, digitalDenominator,
                                          digitalNumerator, order);
    }

private:
    PointersArray<CoefficentsChangeListener> listeners;
    float sampleRate;
};

} // namespace Vantor
