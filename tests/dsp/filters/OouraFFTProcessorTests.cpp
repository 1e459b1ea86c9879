/*
 * Holds the real FFT classes to slow but independent references, to each other and to their own
 * inverses. Random input is transformed by direct sums or by a long double FFT, and the bins must
 * agree within a tolerance that suits the size. The packed, in-place and split layouts are then
 * compared with one another, mostly for exact equality, so that a caller may pick a layout without
 * changing the result. Further tests cover known signals, the slots an inverse must ignore,
 * resizing, and the lower-level transform run in shuffled pieces.
 */
#include "dsp/filters/OouraFFTProcessor.h"
#include "foundation/MathConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace
{
using Vantor::OouraFFTProcessor;

// The sums are unscaled and use +sin, so I[k] has the opposite sign to the usual e^(-i...) forward
// transform. Bins above n/2 are left out because real input makes them mirror images of the lower
// ones.
struct Spectrum
{
    std::vector<double> re, im; // R[k] = sum x cos, I[k] = sum x sin, k = 0..n/2
};

// Works straight from the definition with n * (n/2 + 1) terms, so it shares no algorithm with the
// FFT it judges, but is only practical for small n. Sums run in long double and are rounded to
// double once at the end.
Spectrum directDFT(const std::vector<double>& x)
{
    const std::size_t n = x.size();
    Spectrum s{ std::vector<double>(n / 2 + 1), std::vector<double>(n / 2 + 1) };
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        long double r = 0, i = 0;
        for (std::size_t j = 0; j < n; ++j)
        {
            // Reducing j * k modulo n keeps the angle within one turn, where sine and cosine lose
            // no accuracy to a large argument. With n = 8, j = 7, k = 3 the product 21 becomes 5,
            // the same point on the circle.
            const long double angle = 2.0L * static_cast<long double>(Vantor::pi<double>) *
                                      static_cast<long double>((j * k) % n) / static_cast<long double>(n);
            r += static_cast<long double>(x[j]) * std::cos(angle);
            i += static_cast<long double>(x[j]) * std::sin(angle);
        }
        s.re[k] = static_cast<double>(r);
        s.im[k] = static_cast<double>(i);
    }
    return s;
}

// Uniform values in [-1, 1) that repeat from run to run for the same seed. The standard fixes the
// generator's sequence but not the distribution's, so another standard library may give other
// samples; the tests must not depend on particular values.
std::vector<double> randomSignal(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(n);
    for (auto& v : x)
        v = dist(rng);
    return x;
}

// The parameter is the transform length n, supplied by the instantiation further down.
class OouraFFTSizes : public ::testing::TestWithParam<std::size_t>
{
};

// Three forward calls on the same samples are compared bin by bin with the direct sums, then two
// of the spectra go back through their inverses.
TEST_P(OouraFFTSizes, LayoutsMatchTheDirectTransformAndInvertBack)
{
    const std::size_t n = GetParam();
    const auto x = randomSignal(n, static_cast<unsigned>(n));
    const auto ref = directDFT(x);
    // Rounding errors add up over n terms, so the bound grows with n: 2e-12 at n = 2, about 1e-9
    // at n = 1024.
    const double tol = 1e-12 * static_cast<double>(n);
    OouraFFTProcessor fft(n);

    std::vector<double> packed(n + 2), inPlace(n + 2), re(n / 2 + 1), im(n / 2 + 1);
    fft.performRealForward(x.data(), packed.data());
    std::copy(x.begin(), x.end(), inPlace.begin());
    fft.performRealForwardInPlace(inPlace.data());
    fft.performRealForwardSplit(x.data(), re.data(), im.data());

    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        // Packed bins keep the +sin sum, while the split layout holds its negative. Code that
        // moves data between the layouts has to flip the sign of the imaginary part.
        EXPECT_NEAR(packed[2 * k], ref.re[k], tol) << "bin " << k;
        EXPECT_NEAR(packed[2 * k + 1], ref.im[k], tol) << "bin " << k;
        EXPECT_NEAR(re[k], ref.re[k], tol) << "bin " << k;
        EXPECT_NEAR(im[k], -ref.im[k], tol) << "bin " << k;
    }
    // Compared exactly, not within a tolerance: working in place must not alter the arithmetic.
    EXPECT_EQ(packed, inPlace);
    // At bins 0 and n/2 the sine is zero at each sample, so these two imaginary parts have to be
    // exactly zero and not merely small.
    EXPECT_EQ(packed[1], 0.0);
    EXPECT_EQ(packed[n + 1], 0.0);

    // The inverse output is compared with x unscaled, so the processor's inverse includes the
    // division by the transform length.
    std::vector<double> back(n);
    fft.performRealInverseSplit(back.data(), re.data(), im.data());
    for (std::size_t j = 0; j < n; ++j)
        EXPECT_NEAR(back[j], x[j], 1e-14 * (double)n) << "split, sample " << j;

    // inPlace still holds the forward spectrum here. The inverse overwrites it, leaving the
    // samples in the first n values.
    fft.performRealInverseInPlace(inPlace.data());
    for (std::size_t j = 0; j < n; ++j)
        EXPECT_NEAR(inPlace[j], x[j], 1e-14 * (double)n) << "packed, sample " << j;
}

// Accuracy against the direct sums is left to the double test. Here the float layouts have to
// agree with each other exactly, and one round trip is checked against the input.
TEST_P(OouraFFTSizes, FloatLayoutsFollowTheDoubleOnes)
{
    const std::size_t n = GetParam();
    const auto xd = randomSignal(n, 7u);
    const std::vector<float> x(xd.begin(), xd.end());
    OouraFFTProcessor fft(n);

    std::vector<float> packed(n + 2), inPlace(x), re(n / 2 + 1), im(n / 2 + 1);
    // Built from x, the buffer has only n values; it must grow by two before the forward transform
    // writes the last bin there.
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
        // Only this result is compared with the input. The other two must equal it exactly, so the
        // tolerance covers them as well.
        EXPECT_NEAR(fromPacked[j], x[j], 1e-5f) << "sample " << j;
        EXPECT_EQ(fromSplit[j], fromPacked[j]);
        EXPECT_EQ(inPlace[j], fromPacked[j]);
    }
}

// Length 2 is the edge case: it has bins 0 and 1 only, both with a zero imaginary part.
INSTANTIATE_TEST_SUITE_P(PowersOfTwo, OouraFFTSizes, ::testing::Values(2, 4, 8, 16, 32, 64, 256, 1024));

// With a single 1 at sample 0 each bin sums to cos 0 = 1 and sin 0 = 0, whatever its frequency.
TEST(OouraFFTProcessor, ImpulseGivesAFlatRealSpectrum)
{
    const std::size_t n = 16;
    // The output starts at -1, a value no correct bin holds, so a slot that the transform fails to
    // write shows up.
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

// One sine cycle over n samples lands in bin 1, where the sum of sin squared is n/2 = 32. Packed
// index 3 is the imaginary part of bin 1 and reads +32; the split layout reads -32.
TEST(OouraFFTProcessor, SineShowsOppositeImaginarySignsInPackedAndSplitLayouts)
{
    const std::size_t n = 64;
    std::vector<double> x(n), packed(n + 2), re(n / 2 + 1), im(n / 2 + 1);
    for (std::size_t j = 0; j < n; ++j)
        x[j] = std::sin(2.0 * Vantor::pi<double> * static_cast<double>(j) / static_cast<double>(n));
    OouraFFTProcessor fft(n);
    fft.performRealForward(x.data(), packed.data());
    fft.performRealForwardSplit(x.data(), re.data(), im.data());
    EXPECT_NEAR(packed[3], (double)n / 2, 1e-12);
    EXPECT_NEAR(im[1], -(double)n / 2, 1e-12);
}

// The imaginary parts of bins 0 and n/2 carry no information for real output. Nonzero values there
// must leave the inverse bit for bit the same in both layouts.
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

    // Copied before either inverse runs, since the in-place call destroys the spectrum it is
    // given.
    auto dirtyPacked = packed;
    dirtyPacked[1] = 7.0;
    dirtyPacked[n + 1] = -2.0;
    fft.performRealInverseInPlace(packed.data());
    fft.performRealInverseInPlace(dirtyPacked.data());
    // Only the first n values are samples, so the two slots behind them stay out of the
    // comparison.
    EXPECT_EQ(std::vector<double>(packed.begin(), packed.begin() + n),
              std::vector<double>(dirtyPacked.begin(), dirtyPacked.begin() + n));
}

TEST(OouraFFTProcessor, ResizingChangesTheTransformLength)
{
    OouraFFTProcessor fft;
    EXPECT_EQ(fft.getSize(), 0u);
    // Covers setting the same length twice, growing and then shrinking, so tables kept from a
    // previous length would show.
    for (std::size_t n : { 8u, 8u, 128u, 4u })
    {
        fft.setSize(n);
        EXPECT_EQ(fft.getSize(), n);
        const auto x = randomSignal(n, 11u);
        std::vector<double> packed(n + 2), back(n);
        fft.performRealForward(x.data(), packed.data());
        // Bin 0 is just the sum of the samples, a cheap check on the forward scale. The round trip
        // below exercises the other bins.
        EXPECT_NEAR(packed[0], directDFT(x).re[0], 1e-12);
        fft.performRealInverseInPlace(packed.data());
        for (std::size_t j = 0; j < n; ++j)
            EXPECT_NEAR(packed[j], x[j], 1e-13);
    }
}

// The transforms in pieces, each step's pieces cut at random places and run in a shuffled order,
// give the whole transforms' bits.
TEST(OouraRealDFT, PiecesInAnyOrderGiveTheWholeTransform)
{
    std::mt19937 rng(5);
    for (const std::size_t n : { 2u, 4u, 16u, 256u, 8192u })
    {
        const Vantor::OouraRealDFT dft(n);
        const auto x = randomSignal(n, static_cast<unsigned>(n) + 1);
        // Runs one step as six half-open ranges that together cover 0 to items once. With items =
        // 8 and random cuts 2, 2, 5, 6, 8 the ranges are [0,2), [2,2), [2,5), [5,6), [6,8) and
        // [8,8). Empty ranges are thus passed on purpose, and for n = 2 a butterfly step has no
        // items at all.
        auto inPieces = [&](std::size_t items, const std::function<void(std::size_t, std::size_t)>& piece)
        {
            std::vector<std::size_t> cuts{ 0, items };
            for (int i = 0; i < 5; ++i)
                cuts.push_back(std::uniform_int_distribution<std::size_t>(0, items)(rng));
            std::sort(cuts.begin(), cuts.end());
            std::vector<std::pair<std::size_t, std::size_t>> pieces;
            for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
                pieces.emplace_back(cuts[i], cuts[i + 1]);
            std::shuffle(pieces.begin(), pieces.end(), rng);
            for (const auto& p : pieces)
                piece(p.first, p.second);
        };
        // The n real values are handled as m complex points, which sets the item counts: m for
        // reordering, m/2 butterflies per stage, and m/2 + 1 for the split step.
        const std::size_t m = n / 2;

        std::vector<double> whole(x), stepped(x);
        dft.forward(whole.data());
        // Only the pieces within a step may be shuffled. The steps themselves keep their order, as
        // each one reads what the previous one wrote: reorder, the stages from 0 upward, then the
        // split.
        inPieces(m, [&](std::size_t a, std::size_t b) { dft.reorder(stepped.data(), a, b); });
        for (int stage = 0; stage < dft.getStageCount(); ++stage)
            inPieces(m / 2, [&](std::size_t a, std::size_t b) { dft.butterflies(stepped.data(), stage, false, a, b); });
        inPieces(m / 2 + 1, [&](std::size_t a, std::size_t b) { dft.forwardSplit(stepped.data(), a, b); });
        EXPECT_EQ(stepped, whole) << n;

        dft.inverse(whole.data());
        // The inverse undoes the split first and then reorders and runs the stages again, this
        // time with the inverse flag set.
        inPieces(m / 2 + 1, [&](std::size_t a, std::size_t b) { dft.inverseSplit(stepped.data(), a, b); });
        inPieces(m, [&](std::size_t a, std::size_t b) { dft.reorder(stepped.data(), a, b); });
        for (int stage = 0; stage < dft.getStageCount(); ++stage)
            inPieces(m / 2, [&](std::size_t a, std::size_t b) { dft.butterflies(stepped.data(), stage, true, a, b); });
        EXPECT_EQ(stepped, whole) << n;
        // Unlike the processor, this level leaves its inverse unscaled: the result is m times the
        // input, 4096 times for n = 8192.
        for (std::size_t j = 0; j < n; ++j)
            ASSERT_NEAR(whole[j] / (double)m, x[j], 1e-12) << n << " sample " << j;
    }
}

} // namespace

namespace
{
// The spectrum by an iterative radix-2 complex FFT in long double, R[k] and I[k] as directDFT gives them: a
// different algorithm with 11 more bits, for sizes where the direct sums would take too long.
Spectrum longDoubleTransform(const std::vector<double>& x)
{
    const std::size_t n = x.size();
    std::vector<long double> re(x.begin(), x.end()), im(n, 0.0L);
    // Puts the input in bit-reversed order, which requires n to be a power of two. j counts upward
    // with its bits mirrored: for n = 8 it goes 4, 2, 6, 1 as i goes 1, 2, 3, 4. Swapping only
    // when i < j exchanges each pair once; without that test the second visit would undo the
    // first.
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(re[i], re[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1)
        for (std::size_t k = 0; k < length / 2; ++k)
        {
            // e^(+i 2 pi k / length): R[k] sums x cos, I[k] sums x sin.
            const long double c =
                cosl(Vantor::twoPi<long double> * static_cast<long double>(k) / static_cast<long double>(length));
            const long double s =
                sinl(Vantor::twoPi<long double> * static_cast<long double>(k) / static_cast<long double>(length));
            // The twiddle factor depends on k and length only, so it is computed once and used for
            // all blocks of this length.
            for (std::size_t start = 0; start < n; start += length)
            {
                const std::size_t a = start + k, b = a + length / 2;
                const long double tr = re[b] * c - im[b] * s, ti = re[b] * s + im[b] * c;
                // b is written before a because both lines need the old value of a.
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    Spectrum s{ std::vector<double>(n / 2 + 1), std::vector<double>(n / 2 + 1) };
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        s.re[k] = static_cast<double>(re[k]);
        s.im[k] = static_cast<double>(im[k]);
    }
    return s;
}
} // namespace

// The sizes the sample-rate converter and the convolvers use, up to 2^20: every bin within 1e-14 of a long double
// transform, relative to the spectrum's largest magnitude, and back again within 1e-14 of the input (both measure near 1e-15).
TEST(OouraFFTProcessor, LargeSizesMatchALongDoubleTransform)
{
    for (const std::size_t n :
         { static_cast<std::size_t>(4096), static_cast<std::size_t>(65536), static_cast<std::size_t>(1) << 20 })
    {
        SCOPED_TRACE(n);
        const auto x = randomSignal(n, 11u);
        const Spectrum ref = longDoubleTransform(x);
        OouraFFTProcessor fft(n);
        std::vector<double> packed(n + 2);
        fft.performRealForward(x.data(), packed.data());

        // Errors are measured against the largest bin, not bin by bin: rounding from the strong
        // bins spreads over the spectrum and would look huge next to a bin that happens to be near
        // zero.
        double largest = 0.0, worst = 0.0;
        for (std::size_t k = 0; k <= n / 2; ++k)
            largest = std::max(largest, std::hypot(ref.re[k], ref.im[k]));
        for (std::size_t k = 0; k <= n / 2; ++k)
            worst = std::max(worst, std::hypot(packed[2 * k] - ref.re[k], packed[2 * k + 1] - ref.im[k]));
        // Stores the measured error in the test report, so a slow loss of accuracy can be seen
        // before the limit is reached.
        RecordProperty("relativeError" + std::to_string(n), (::testing::Message() << worst / largest).GetString());
        EXPECT_LT(worst / largest, 1e-14);

        fft.performRealInverseInPlace(packed.data());
        double back = 0.0;
        // The input lies within -1 to 1, so this absolute error is already relative to full scale.
        for (std::size_t j = 0; j < n; ++j)
            back = std::max(back, std::abs(packed[j] - x[j]));
        RecordProperty("inverseError" + std::to_string(n), (::testing::Message() << back).GetString());
        EXPECT_LT(back, 1e-14);
    }
}
