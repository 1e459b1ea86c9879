#pragma once

#include <cmath>
#include <complex>
#include <vector>

inline std::vector<double> sineWave(double amplitude, double frequency, double sampleRate, int count)
{
    std::vector<double> x((size_t)count);
    for (int i = 0; i < count; ++i)
        x[(size_t)i] = amplitude * std::sin(2.0 * M_PI * frequency * (double)i / sampleRate);
    return x;
}

// Amplitude of the component at frequency in x[from..], by correlation over whole periods.
inline double toneAmplitude(const std::vector<double>& x, double frequency, double sampleRate, size_t from)
{
    const double period = sampleRate / frequency;
    const size_t length = (size_t)(std::floor((double)(x.size() - from) / period) * period);
    std::complex<double> sum = 0.0;
    for (size_t i = 0; i < length; ++i)
        sum += x[from + i] * std::polar(1.0, -2.0 * M_PI * frequency * (double)(from + i) / sampleRate);
    return 2.0 * std::abs(sum) / (double)length;
}

// Complex amplitude of the component at frequency in x[from .. from + length), by correlation; exact
// for components whose periods fit the window a whole number of times.
inline std::complex<double> tonePhasor(const std::vector<double>& x, double frequency, double sampleRate, size_t from,
                                       size_t length)
{
    std::complex<double> sum = 0.0;
    for (size_t i = from; i < from + length; ++i)
        sum += x[i] * std::polar(1.0, -2.0 * M_PI * frequency * (double)i / sampleRate);
    return 2.0 * sum / (double)length;
}
