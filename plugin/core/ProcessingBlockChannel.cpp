#include "plugin/core/ProcessingBlockChannel.h"

#include <algorithm>
#include <cmath>

namespace ProcessingBlockChannel
{

void feedMeter(Vantor::PeakDetector<float>& meter, const float* samples, int numSamples) noexcept
{
    meter.feedMagnitudes(samples, numSamples);
}

bool silenceIfSumNotFinite(float* samples, int numSamples) noexcept
{
    float sum = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        sum += samples[i];
    if (std::isfinite(sum))
        return false;
    std::fill(samples, samples + numSamples, 0.0f);
    return true;
}

} // namespace ProcessingBlockChannel
