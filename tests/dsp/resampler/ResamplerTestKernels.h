#pragma once

#include "dsp/resampler/LowPassFilter.h"
#include "dsp/resampler/RealFFT.h"

#include <vector>

namespace resamplertest
{

// The kernel back from a filter's stored spectrum: centred taps (linear phase) or causal ones,
// scaled to the filter's gain.
inline std::vector<double> kernelOf(const Vantor::r8b::LowPassFilter& filter)
{
    const int n = 1 << (filter.blockSizeBits + 1);
    std::vector<double> s(filter.spectrum.get(), filter.spectrum.get() + n);
    if (filter.zeroPhase)
        for (int k = 1; k < n / 2; ++k)
            s[static_cast<std::size_t>(2 * k + 1)] = 0.0;
    Vantor::r8b::FFTHolder fft(filter.blockSizeBits + 1);
    fft->inverse(s.data());
    std::vector<double> kernel(static_cast<std::size_t>(filter.kernelLength));
    const int h = filter.zeroPhase ? filter.kernelLength / 2 : 0;
    for (int k = 0; k < filter.kernelLength; ++k)
        kernel[static_cast<std::size_t>(k)] = s[static_cast<std::size_t>((k - h + n) % n)];
    return kernel;
}

} // namespace resamplertest
