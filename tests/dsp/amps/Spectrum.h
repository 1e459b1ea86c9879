/*
 * Windows a block of samples, transforms it in place with a radix-2 FFT and returns unscaled
 * magnitudes, so a bin-centred sine of amplitude A peaks near 0.179 n A.
 */
#pragma once

#include <cmath>
#include <complex>
#include <vector>

// Magnitudes of the Blackman-Harris windowed spectrum of x[0 .. n) (n a power of two), bins 0 .. n / 2.
inline std::vector<double> windowedSpectrum(const double* x, size_t n)
{
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * M_PI * (double)i / (double)n;
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        a[i] = x[i] * w;
    }
    // Puts the samples in bit-reversed order, which the butterflies need to work in place; j
    // counts with its carry running downwards. For n = 8, i = 1 gives j = 4 and swaps, while i = 4
    // gives j = 1 and must not swap back.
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
        const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / (double)len);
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
