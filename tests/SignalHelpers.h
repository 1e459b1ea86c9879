#pragma once

// Test signals and the measures the DSP tests take of what comes out: sine waves, plucked strings, a tone's amplitude,
// phase and delay, the largest step, peak and RMS levels, decibels, and a windowed spectrum.

#include "foundation/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

inline std::vector<double> sineWave(double amplitude, double frequency, double sampleRate, int count)
{
    std::vector<double> x(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        x[static_cast<size_t>(i)] =
            amplitude * std::sin(2.0 * Vantor::pi<double> * frequency * static_cast<double>(i) / sampleRate);
    return x;
}

// The length of the whole periods of frequency that fit in x[from..].
inline size_t wholePeriods(const std::vector<double>& x, double frequency, double sampleRate, size_t from)
{
    const double period = sampleRate / frequency;
    return static_cast<size_t>(std::floor(static_cast<double>(x.size() - from) / period) * period);
}

// Complex amplitude a of the component at frequency in x[from .. from + length), by correlation: that component is
// |a| cos(2 pi frequency t + arg a), t counted from x[0], and a sineWave has -i times its amplitude. Exact for
// components whose periods fit the window a whole number of times.
inline std::complex<double> tonePhasor(const std::vector<double>& x, double frequency, double sampleRate, size_t from,
                                       size_t length)
{
    std::complex<double> sum = 0.0;
    for (size_t i = from; i < from + length; ++i)
        sum += x[i] * std::polar(1.0, -2.0 * Vantor::pi<double> * frequency * static_cast<double>(i) / sampleRate);
    return 2.0 * sum / static_cast<double>(length);
}

// Amplitude of the component at frequency in x[from..], over whole periods.
inline double toneAmplitude(const std::vector<double>& x, double frequency, double sampleRate, size_t from)
{
    return std::abs(tonePhasor(x, frequency, sampleRate, from, wholePeriods(x, frequency, sampleRate, from)));
}

// Delay in samples of the component at frequency in x[from..] behind a sineWave, within half a period either way.
inline double toneDelay(const std::vector<double>& x, double frequency, double sampleRate, size_t from)
{
    const std::complex<double> phasor =
        tonePhasor(x, frequency, sampleRate, from, wholePeriods(x, frequency, sampleRate, from));
    return -std::arg(std::complex<double>(0.0, 1.0) * phasor) / (2.0 * Vantor::pi<double> * frequency / sampleRate);
}

// Seconds of a plucked string at frequency: its first eight harmonics at 1/k, each decaying faster than the one
// below, scaled by level.
inline std::vector<double> pluckedString(double frequency, double sampleRate, double seconds, double level = 0.4)
{
    std::vector<double> x(static_cast<size_t>(sampleRate * seconds));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double>(i) / sampleRate;
        double sum = 0.0;
        for (int k = 1; k <= 8; ++k)
            sum += std::exp(-t * (1.0 + k)) / k * std::sin(2.0 * Vantor::pi<double> * k * frequency * t + 0.7 * k);
        x[i] = level * sum;
    }
    return x;
}

// Largest difference between neighbouring samples of x[from .. to): a click shows as a step larger than the
// signal's own.
inline double largestStep(const std::vector<double>& x, size_t from, size_t to)
{
    double step = 0.0;
    for (size_t i = std::max<size_t>(from, 1); i < to && i < x.size(); ++i)
        step = std::max(step, std::abs(x[i] - x[i - 1]));
    return step;
}

// Largest magnitude in x[from..].
inline double peak(const std::vector<double>& x, size_t from = 0)
{
    double m = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        m = std::max(m, std::abs(x[i]));
    return m;
}

// Root mean square of x[from .. to).
inline double rms(const std::vector<double>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += x[i] * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// An amplitude ratio in dB; silence gives about -6000 dB rather than minus infinity.
inline double decibels(double ratio)
{
    return 20.0 * std::log10(std::max(ratio, 1e-300));
}

// Magnitudes of the Blackman-Harris windowed spectrum of x[0 .. n) (n a power of two), bins 0 .. n / 2.
inline std::vector<double> windowedSpectrum(const double* x, size_t n)
{
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * Vantor::pi<double> * static_cast<double>(i) / static_cast<double>(n);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        a[i] = x[i] * w;
    }
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const std::complex<double> step = std::polar(1.0, -2.0 * Vantor::pi<double> / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
    std::vector<double> magnitude(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k)
        magnitude[k] = std::abs(a[k]);
    return magnitude;
}
