#pragma once

#include "dsp/effects/EnvelopeDetector.h"

namespace Vantor
{

// A level meter: rises at once to a larger sample and falls back towards a smaller one with the
// time constant. Every block and magnitude form follows this rule.
template <typename T>
class PeakDetector : public EnvelopeDetector<T>
{
public:
    using EnvelopeDetector<T>::EnvelopeDetector;
    using EnvelopeDetector<T>::processSample;

    // A comparison that fails (a NaN) decays like a smaller sample.
    void processSample(T x, T& heldState) const override
    {
        if (x > heldState)
            heldState = x;
        else
            EnvelopeDetector<T>::processSample(x, heldState);
    }
};

} // namespace Vantor
