#pragma once

#include "dsp/filters/VicanekFilter.h"

#include <vector>

namespace Vantor
{

using EqualiserBands = std::vector<VicanekFilter<double>>;

// Runs numSamples from input to output through every band in order, each as a direct-form-I biquad
// with its wet/dry mix; input and output may be the same buffer.
void processFilterCascade(EqualiserBands& bands, const double* input, double* output, int numSamples) noexcept;

// A 0 dB peaking band at 1 kHz, designed.
VicanekFilter<double> makeFlatBand();

// A peaking band with the given centre, Q, linear gain and numerator gain, designed at rate.
VicanekFilter<double> makePeakBand(float sampleRate, float frequency, float q, float gain, float outputGain);

} // namespace Vantor
