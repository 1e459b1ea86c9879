/*
 * Blends each input sample with its delayed copy and maps parameter identifiers to the mix and the
 * delay. Both delay parameters end in moveDelay, which caps the request and recomputes the
 * reported time from the delay in effect.
 */
#include "dsp/effects/DelayMixer.h"

#include "dsp/effects/SampleCount.h"

#include <algorithm>
#include <cmath>

namespace Vantor
{

namespace
{
float millisecondsOf(int samples, float sampleRate)
{
    return sampleRate > 0.0f ? static_cast<float>(std::max(samples, 1)) / sampleRate * 1000.0f : 0.0f;
}
} // namespace

DelayMixer::DelayMixer(float sampleRate, int delaySamples)
    : DelayLine<float>(sampleRate, delaySamples), delayTime(millisecondsOf(getDelay(), sampleRate))
{
}

float DelayMixer::processSample(float x)
{
    const float delayed = DelayLine<float>::processSample(x);
    // Loaded once, so the two weights belong to the same mix even if another thread sets it
    // meanwhile.
    const float wet = mix;
    return wet * delayed + (1.0f - wet) * x;
}

void DelayMixer::setParameter(uint32_t identifier, float value)
{
    switch (identifier)
    {
        case DelayTime:
            moveDelay(samplesForMilliseconds(value, getSampleRate()));
            break;
        case DelaySamples:
            // The upper bound is the largest float below 2^31, so the cast fits an int.
            moveDelay(std::isnan(value) ? 0 : static_cast<int>(std::clamp(value, 0.0f, 2147483520.0f)));
            break;
        case Mix:
            mix = value;
            break;
        default:
            break;
    }
}

float DelayMixer::getParameter(uint32_t identifier) const
{
    switch (identifier)
    {
        case DelayTime:
            return delayTime;
        case DelaySamples:
            return static_cast<float>(getDelay());
        case Mix:
            return mix;
        default:
            return 0.0f;
    }
}

void DelayMixer::moveDelay(int samples)
{
    // A line built for 4410 samples has capacity 8820, so a request for 10000 is held at 8819.
    changeDelay(std::min(samples, getCapacity() - 1));
    delayTime = millisecondsOf(getDelay(), getSampleRate());
}

} // namespace Vantor
