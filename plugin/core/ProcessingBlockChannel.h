#pragma once

#include "dsp/effects/PeakDetector.h"

// Plain loops over one channel of a block.
namespace ProcessingBlockChannel
{

// Feeds |x| of every sample, in order.
void feedMeter(Vantor::PeakDetector<float>& meter, const float* samples, int numSamples) noexcept;

// Sums the samples in single precision, in order. A sum that is not finite - a bad
// sample, or finite samples whose sum overflows - silences the whole channel;
// answers whether it did.
bool silenceIfSumNotFinite(float* samples, int numSamples) noexcept;

} // namespace ProcessingBlockChannel
