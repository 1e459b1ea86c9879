#include "dsp/filters/OouraFFTProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using Vantor::OouraFFTProcessor;

const double pi = 3.14159265358979323846;

struct Spectrum
{
    std::vector<double> re, im; // R[k] = sum x cos, I[k] = sum x sin, k = 0..n/2
};

Spectrum directDFT(const std::vector<double>& x)
{
    const std::size_t n = x.size();
    Spectrum s{ std::vector<double>(n / 2 + 1), std::vector<double>(n / 2 + 1) };
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        long double r = 0, i = 0;
        for (std::size_t j = 0; j < n; ++j)
        {
            const long double angle = 2.0L * (long double)pi * (long double)((j * k) % n) / (long double)n;
            r += (long double)x[j] * std::cos(angle);
            i += (long double)x[j] * std::sin(angle);
        }
        s.re[k] = (double)r;
        s.im[k] = (double)i;
    }
    return s;
}

std::vector<double> randomSignal(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(n);
    for (auto& v : x)
        v = dist(rng);
    return x;
}

class OouraFFTSizes : public ::testing::TestWithParam<std::size_t>
{
};

TEST_P(OouraFFTSizes, LayoutsMatchTheDirectTransformAndInvertBack)
{
    const std::size_t n = GetParam();
    const auto x = randomSignal(n, (unsigned)n);
    const auto ref = directDFT(x);
    const double tol = 1e-12 * (double)n;
    OouraFFTProcessor fft(n);

    std::vector<double> packed(n + 2), inPlace(n + 2), re(n / 2 + 1), im(n / 2 + 1);
    fft.performRealForward(x.data(), packed.data());
    std::copy(x.begin(), x.end(), inPlace.begin());
    fft.performRealForwardInPlace(inPlace.data());
    fft.performRealForwardSplit(x.data(), re.data(), im.data());

    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        EXPECT_NEAR(packed[2 * k], ref.re[k], tol) << "bin " << k;
        EXPECT_NEAR(packed[2 * k + 1], ref.im[k], tol) << "bin " << k;
        EXPECT_NEAR(re[k], ref.re[k], tol) << "bin " << k;
        EXPECT_NEAR(im[k], -ref.im[k], tol) << "bin " << k;
    }
    EXPECT_EQ(packed, inPlace);
    EXPECT_EQ(packed[1], 0.0);
    EXPECT_EQ(packed[n + 1], 0.0);

    std::vector<double> back(n);
    fft.performRealInverseSplit(back.data(), re.data(), im.data());
    for (std::size_t j = 0; j < n; ++j)
        EXPECT_NEAR(back[j], x[j], 1e-14 * (double)n) << "split, sample " << j;

    fft.performRealInverseInPlace(inPlace.data());
    for (std::size_t j = 0; j < n; ++j)
        EXPECT_NEAR(inPlace[j], x[j], 1e-14 * (double)n) << "packed, sample " << j;
}

TEST_P(OouraFFTSizes, FloatLayoutsFollowTheDoubleOnes)
{
    const std::size_t n = GetParam();
    const auto xd = randomSignal(n, 7u);
    const std::vector<float> x(xd.begin(), xd.end());
    OouraFFTProcessor fft(n);

    std::vector<float> packed(n + 2), inPlace(x), re(n / 2 + 1), im(n / 2 + 1);
    inPlace.resize(n + 2);
    fft.performRealForward(x.data(), packed.data());
    fft.performRealForwardInPlace(inPlace.data());
    fft.performRealForwardSplit(x.data(), re.data(), im.data());
    EXPECT_EQ(packed, inPlace);
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        EXPECT_EQ(re[k], packed[2 * k]);
        EXPECT_EQ(im[k], -packed[2 * k + 1]);
    }

    std::vector<float> fromPacked(n), fromSplit(n);
    fft.performRealInverse(fromPacked.data(), packed.data());
    fft.performRealInverseSplit(fromSplit.data(), re.data(), im.data());
    fft.performRealInverseInPlace(inPlace.data());
    for (std::size_t j = 0; j < n; ++j)
    {
        EXPECT_NEAR(fromPacked[j], x[j], 1e-5f) << "sample " << j;
        EXPECT_EQ(fromSplit[j], fromPacked[j]);
        EXPECT_EQ(inPlace[j], fromPacked[j]);
    }
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, OouraFFTSizes, ::testing::Values(2, 4, 8, 16, 32, 64, 256, 1024));

TEST(OouraFFTProcessor, ImpulseGivesAFlatRealSpectrum)
{
    const std::size_t n = 16;
    std::vector<double> x(n, 0.0), packed(n + 2, -1.0);
    x[0] = 1.0;
    OouraFFTProcessor fft(n);
    fft.performRealForward(x.data(), packed.data());
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        EXPECT_DOUBLE_EQ(packed[2 * k], 1.0);
        EXPECT_EQ(packed[2 * k + 1], 0.0);
    }
}

TEST(OouraFFTProcessor, SineShowsOppositeImaginarySignsInPackedAndSplitLayouts)
{
    const std::size_t n = 64;
    std::vector<double> x(n), packed(n + 2), re(n / 2 + 1), im(n / 2 + 1);
    for (std::size_t j = 0; j < n; ++j)
        x[j] = std::sin(2.0 * pi * (double)j / (double)n);
    OouraFFTProcessor fft(n);
    fft.performRealForward(x.data(), packed.data());
    fft.performRealForwardSplit(x.data(), re.data(), im.data());
    EXPECT_NEAR(packed[3], (double)n / 2, 1e-12);
    EXPECT_NEAR(im[1], -(double)n / 2, 1e-12);
}

TEST(OouraFFTProcessor, InversesIgnoreTheSlotsThatMustBeZero)
{
    const std::size_t n = 32;
    const auto x = randomSignal(n, 3u);
    OouraFFTProcessor fft(n);
    std::vector<double> packed(n + 2), re(n / 2 + 1), im(n / 2 + 1), clean(n), dirty(n);
    fft.performRealForward(x.data(), packed.data());
    fft.performRealForwardSplit(x.data(), re.data(), im.data());

    fft.performRealInverseSplit(clean.data(), re.data(), im.data());
    im[0] = 5.0;
    im[n / 2] = -3.0;
    fft.performRealInverseSplit(dirty.data(), re.data(), im.data());
    EXPECT_EQ(clean, dirty);

    auto dirtyPacked = packed;
    dirtyPacked[1] = 7.0;
    dirtyPacked[n + 1] = -2.0;
    fft.performRealInverseInPlace(packed.data());
    fft.performRealInverseInPlace(dirtyPacked.data());
    EXPECT_EQ(std::vector<double>(packed.begin(), packed.begin() + n),
              std::vector<double>(dirtyPacked.begin(), dirtyPacked.begin() + n));
}

TEST(OouraFFTProcessor, ResizingChangesTheTransformLength)
{
    OouraFFTProcessor fft;
    EXPECT_EQ(fft.getSize(), 0u);
    for (std::size_t n : { 8u, 8u, 128u, 4u })
    {
        fft.setSize(n);
        EXPECT_EQ(fft.getSize(), n);
        const auto x = randomSignal(n, 11u);
        std::vector<double> packed(n + 2), back(n);
        fft.performRealForward(x.data(), packed.data());
        EXPECT_NEAR(packed[0], directDFT(x).re[0], 1e-12);
        fft.performRealInverseInPlace(packed.data());
        for (std::size_t j = 0; j < n; ++j)
            EXPECT_NEAR(packed[j], x[j], 1e-13);
    }
}

} // namespace
