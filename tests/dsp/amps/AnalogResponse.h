#pragma once

#include "tests/dsp/amps/NodalNetwork.h"

#include <cmath>

// Magnitude in dB of numerator(s) / denominator(s), both in ascending powers of s, at f Hz.
template <typename Array>
double analogMagnitudeDb(const Array& numerator, const Array& denominator, double frequency)
{
    return 20.0 * std::log10(std::abs(analogResponse(numerator, denominator, frequency)));
}
