#pragma once

#include "foundation/MathConstants.h"

#include <cmath>
#include <complex>

// numerator(s) / denominator(s), both in ascending powers of s and of one length, at s = 2 pi i frequency.
template <typename Array>
std::complex<double> analogResponse(const Array& numerator, const Array& denominator, double frequency)
{
    const std::complex<double> s(0.0, 2.0 * Vantor::pi<double> * frequency);
    std::complex<double> num = 0.0, den = 0.0, power = 1.0;
    for (size_t k = 0; k < numerator.size(); ++k)
    {
        num += numerator[k] * power;
        den += denominator[k] * power;
        power *= s;
    }
    return num / den;
}

// Magnitude in dB of numerator(s) / denominator(s) at frequency Hz.
template <typename Array>
double analogMagnitudeDb(const Array& numerator, const Array& denominator, double frequency)
{
    return 20.0 * std::log10(std::abs(analogResponse(numerator, denominator, frequency)));
}
