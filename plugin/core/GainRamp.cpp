/*
 * Scales audio by a gain that steps sample by sample towards the latest target.
 */
#include "plugin/core/GainRamp.h"

#include <algorithm>
#include <cmath>

void GainRamp::prepare(double sampleRate)
{
    // At least one sample, so the division in apply is never by zero; 44100 Hz gives 441.
    rampLength = static_cast<int>(std::max(1.0, std::ceil(rampMilliseconds * sampleRate / 1000.0)));
    remaining = 0;
    started = false;
}

void GainRamp::apply(float* left, float* right, int numSamples, float newTarget) noexcept
{
    if (!started || !(newTarget == target))
    {
        target = newTarget;
        remaining = started ? rampLength : 0;
        increment = (target - current) / static_cast<float>(rampLength);
        if (!started)
            current = target;
        started = true;
    }
    for (int i = 0; i < numSamples; ++i)
    {
        // The last step assigns the target itself, so rounding in the summed increments leaves no
        // residue.
        if (remaining > 0)
            current = --remaining == 0 ? target : current + increment;
        left[i] *= current;
        if (right != nullptr)
            right[i] *= current;
    }
}
