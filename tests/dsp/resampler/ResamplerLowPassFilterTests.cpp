/*
 * Tests the pool of FFT objects, the low-pass filters designed on top of it, and the cache that
 * shares those filters. Filters are kept as spectra, so the tests turn them back into taps with
 * kernelOf and judge these by their frequency response. FFT objects and filters are both borrowed:
 * each acquire or get needs its own release, and the pool and the cache outlive a single test.
 */
#include "dsp/resampler/LowPassFilter.h"
#include "dsp/resampler/RealFFT.h"
#include "foundation/MathConstants.h"
#include "tests/dsp/resampler/ResamplerTestKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
using namespace Vantor::r8b;

TEST(ResamplerFFTPool, ReusesReleasedObjectsLastReleasedFirst)
{
    RealFFT* a = acquireFFT(5);
    RealFFT* b = acquireFFT(5);
    EXPECT_NE(a, b);
    // The argument is the base-2 logarithm of the length. The inverse transform returns n/2 times
    // the signal, which the factor 2/32 undoes.
    EXPECT_EQ(a->length, 32);
    EXPECT_EQ(a->inverseScale, 2.0 / 32);
    releaseFFT(a);
    releaseFFT(b);
    EXPECT_EQ(acquireFFT(5), b);
    EXPECT_EQ(acquireFFT(5), a);
    releaseFFT(a);
    releaseFFT(b);
}

TEST(ResamplerFFTPool, TransformUsesThePackedLayoutWithAnUnscaledInverse)
{
    FFTHolder fft(4);
    std::vector<double> impulse(16, 0.0);
    impulse[0] = 1.0;
    fft->forward(impulse.data());
    // An impulse at time zero has the value 1 in every bin. Real parts lie in the even slots and
    // imaginary parts in the odd ones, except slot 1: bin 0 has no imaginary part, so the equally
    // real Nyquist value is stored there.
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_DOUBLE_EQ(impulse[(std::size_t)(2 * k)], 1.0) << "bin " << k;
        if (k > 0)
        {
            EXPECT_EQ(impulse[(std::size_t)(2 * k + 1)], 0.0) << "bin " << k;
        }
    }
    EXPECT_DOUBLE_EQ(impulse[1], 1.0); // Nyquist

    std::vector<double> x(16), y;
    for (int j = 0; j < 16; ++j)
        x[static_cast<std::size_t>(j)] = std::cos(0.7 * j) + 0.1 * j;
    y = x;
    fft->forward(y.data());
    fft->inverse(y.data());
    for (int j = 0; j < 16; ++j)
        EXPECT_NEAR(y[(std::size_t)j] * fft->inverseScale, x[(std::size_t)j], 1e-14);
}

using resamplertest::kernelOf;

// Sums the Fourier series directly at omega radians per sample. Shifting a kernel in time only
// turns the phase, which the magnitude drops, so centred and causal kernels can be compared.
double magnitudeDb(const std::vector<double>& kernel, double omega)
{
    double re = 0, im = 0;
    for (std::size_t i = 0; i < kernel.size(); ++i)
        re += kernel[i] * std::cos(omega * static_cast<double>(i)),
            im -= kernel[i] * std::sin(omega * static_cast<double>(i));
    return 20 * std::log10(std::hypot(re, im));
}

struct PresetCase
{
    double cutoff;
    int taps, blockSizeBits;
};

TEST(ResamplerLowPassFilter, PresetKernelsHaveTheirLengthsAndReachTheAttenuation)
{
    for (const auto& c : { PresetCase{ 0.5, 1417, 11 }, PresetCase{ 1.0 / 3, 2127, 12 } })
    {
        auto& filter = getLowPassFilter(c.cutoff, 2.0, 180.15, linearPhase, 1.0);
        EXPECT_EQ(filter.kernelLength, c.taps);
        // The block lengths are powers of two that hold the kernel: 1417 taps fit into 2048, while
        // 2127 need 4096.
        EXPECT_EQ(filter.blockSizeBits, c.blockSizeBits);
        EXPECT_TRUE(filter.zeroPhase);
        // A symmetric kernel of odd length delays by exactly its middle tap, 708 for 1417 taps, so
        // no fraction remains.
        EXPECT_EQ(filter.latency, c.taps / 2);
        EXPECT_EQ(filter.latencyFraction, 0.0);

        // The transition band takes 2 % of the band below the cutoff; the stop band starts at it.
        const auto kernel = kernelOf(filter);
        // Both are running maxima. The filter's gain of 1 is 0 dB, so the ripple is simply the
        // largest absolute level, and stop starts at a floor far below the limit of -180.15 dB.
        double ripple = 0, stop = -400;
        for (int i = 0; i <= 200; ++i)
            ripple = std::max(ripple, std::fabs(magnitudeDb(kernel, Vantor::pi<double> * (c.cutoff - 0.02) * i / 200)));
        for (int i = 0; i <= 2000; ++i)
            stop = std::max(stop, magnitudeDb(kernel, Vantor::pi<double> * (c.cutoff + (1 - c.cutoff) * i / 2000)));
        std::printf("cutoff %.4f: %d taps, pass-band ripple %.2e dB, stop band %.1f dB\n", c.cutoff,
                    filter.kernelLength, ripple, stop);
        EXPECT_LT(ripple, 1e-6);
        EXPECT_LT(stop, -180.15);
        releaseLowPassFilter(filter);
    }
}

TEST(ResamplerLowPassFilter, ZeroPhaseSpectrumIsReadyForElementwiseProducts)
{
    auto& filter = getLowPassFilter(0.25, 5.0, 120.0, linearPhase, 3.0);
    const int n = 1 << (filter.blockSizeBits + 1);
    // A zero-phase response is real and scales the real and imaginary part of a bin alike, so the
    // factor is stored in both slots. Bin 0 is left out because its slots hold two separate
    // values, DC and Nyquist.
    for (int k = 1; k < n / 2; ++k)
        ASSERT_EQ(filter.spectrum[(std::size_t)(2 * k)], filter.spectrum[(std::size_t)(2 * k + 1)]) << "bin " << k;
    EXPECT_NEAR(filter.spectrum[0] * n / 2, 3.0, 1e-12); // DC gain, once the inverse's n/2 is counted
    releaseLowPassFilter(filter);
}

TEST(ResamplerLowPassFilter, MinimumPhaseKeepsTheMagnitudeWithLessDelay)
{
    auto& linear = getLowPassFilter(0.5, 10.0, 100.0, linearPhase, 1.0);
    auto& minimum = getLowPassFilter(0.5, 10.0, 100.0, minimumPhase, 1.0);
    EXPECT_FALSE(minimum.zeroPhase);
    EXPECT_EQ(minimum.kernelLength, linear.kernelLength);
    EXPECT_LT(minimum.latency, linear.latency / 2);

    const auto a = kernelOf(linear), b = kernelOf(minimum);
    // All four frequencies lie below the cutoff of 0.5 pi, about 1.57 radians per sample.
    for (double omega : { 0.0, 0.3, 1.0, 1.4 })
        EXPECT_NEAR(magnitudeDb(b, omega), magnitudeDb(a, omega), 1e-3) << omega;
    const double delay = groupDelay(b.data(), static_cast<int>(b.size()), 0.0);
    // The delay is split into whole samples and a fraction, so only their sum can be compared with
    // the group delay at zero frequency.
    EXPECT_NEAR(minimum.latency + minimum.latencyFraction, delay, 1e-3);
    releaseLowPassFilter(linear);
    releaseLowPassFilter(minimum);
}

TEST(ResamplerLowPassFilter, GroupDelayOfADelayedImpulse)
{
    // An impulse at index 3 has the phase -3 * omega, hence a delay of 3 samples at both
    // frequencies tested.
    const double kernel[] = { 0, 0, 0, 1, 0 };
    EXPECT_NEAR(groupDelay(kernel, 5, 0.0), 3.0, 1e-6);
    EXPECT_NEAR(groupDelay(kernel, 5, 1.0), 3.0, 1e-6);
}

TEST(ResamplerLowPassFilter, CacheSharesEqualRequestsAndGrowsOnlyWhenAllAreInUse)
{
    auto& first = getLowPassFilter(0.4, 30.0, 60.0, linearPhase, 1.0);
    auto& second = getLowPassFilter(0.4, 30.0, 60.0, linearPhase, 1.0);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.referenceCount, 2);
    releaseLowPassFilter(first);
    releaseLowPassFilter(second);

    std::vector<LowPassFilter*> held;
    // The cutoffs run from 0.1 to 0.199, all different, and every filter stays referenced. None
    // can be evicted, so the cache has to hold at least 100 entries.
    for (int i = 0; i < 100; ++i)
        held.push_back(&getLowPassFilter(0.1 + i * 0.001, 40.0, 50.0, linearPhase, 1.0));
    EXPECT_GE(getLowPassFilterCacheSize(), 100);
    for (auto* filter : held)
        releaseLowPassFilter(*filter);

    // Read after all references are gone. A cutoff of 0.3 matches none of the filters just made,
    // so an unchanged size means that the new entry replaced an old one.
    const int size = getLowPassFilterCacheSize();
    auto& extra = getLowPassFilter(0.3, 40.0, 50.0, linearPhase, 1.0);
    EXPECT_EQ(getLowPassFilterCacheSize(), size); // the unused last entry made room
    releaseLowPassFilter(extra);
}

} // namespace
