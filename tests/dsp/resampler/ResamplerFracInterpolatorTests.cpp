/*
 * Checks the fractional-step interpolator against signals whose resampled values are known
 * beforehand, and against itself when the same input arrives in different pieces. Two kinds of
 * rate pair recur: 88200 to 48000, which reduces to small whole steps, and 88200 to 44101, which
 * does not and gets a different filter bank. The interpolators keep history between calls, so a
 * comparison needs a new or cleared one. Banks are shared between interpolators, and the last test
 * counts how often one is built.
 */
#include "dsp/resampler/CDSPFracInterpolator.h"
#include "foundation/MathConstants.h"
#include "tests/dsp/resampler/ResamplerTestSignals.h"
#include "tests/SignalHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace Vantor::r8b;
using resamplertest::run;

struct SteppingCase
{
    double a, b;
    bool whole;
    int inputStep, outputStep;
};

TEST(ResamplerFracInterpolator, WholeSteppingNeedsASmallCommonStep)
{
    // Dividing both rates by their greatest common divisor gives the steps: 600 turns 88200 and
    // 48000 into 147 and 80. 88200 and 32768 share a divisor of 8, but the resulting 11025 and
    // 4096 are refused, as is 0.5 to 0.25 although its ratio is 2 to 1.
    const SteppingCase cases[] = {
        { 88200, 48000, true, 147, 80 }, { 44100, 48000, true, 147, 160 }, { 96000, 44100, true, 320, 147 },
        { 88200, 44101, false, 0, 0 },   { 88200, 32768, false, 0, 0 },    { 48000, 48000, true, 1, 1 },
        { 0.5, 0.25, false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto steps = wholeStepping(c.a, c.b);
        // Ends the test on a mismatch, because steps is dereferenced below and must not be empty
        // there.
        ASSERT_EQ(steps.has_value(), c.whole) << c.a << " -> " << c.b;
        if (c.whole)
        {
            EXPECT_EQ(steps->inputStep, c.inputStep) << c.a << " -> " << c.b;
            EXPECT_EQ(steps->outputStep, c.outputStep) << c.a << " -> " << c.b;
        }
    }
}

struct BankCase
{
    double a, b;
    bool thirdBand;
    bool whole;
    // A phases value below one leaves the bank's phase count unchecked.
    int length, phases;
};

TEST(ResamplerFracInterpolator, AttenuationPicksTheBankRow)
{
    const BankCase cases[] = {
        { 88200, 44101, false, false, 24, 772 },
        { 88200, 44101, true, false, 18, -1 },
        { 88200, 48000, false, true, 24, 80 },
    };
    for (const auto& c : cases)
    {
        CDSPFracInterpolator interpolator(c.a, c.b, 180.15, c.thirdBand, 0.0);
        EXPECT_EQ(interpolator.isWholeStepping(), c.whole);
        EXPECT_EQ(interpolator.getFilterLength(), c.length);
        if (c.phases > 0)
        {
            EXPECT_EQ(interpolator.getFilterBank().phaseCount, c.phases);
        }
    }
}

std::vector<double> noise(std::size_t n)
{
    return resamplertest::noise(n, 5u);
}

TEST(ResamplerFracInterpolator, FirstOutputLiesOnTheFirstInputSample)
{
    auto x = noise(400);
    // The noise that follows would leak into y[0] if the first output were displaced by even part
    // of a sample.
    x[0] = 0.7;
    for (double destination : { 48000.0, 44101.0 })
    {
        CDSPFracInterpolator interpolator(88200, destination, 180.15, false, 0.0);
        EXPECT_EQ(interpolator.getFractionalLatency(), 0.0);
        const auto y = run(interpolator, x, { 400 });
        ASSERT_FALSE(y.empty());
        EXPECT_NEAR(y[0], 0.7, 1e-9) << destination;
    }
}

TEST(ResamplerFracInterpolator, OutputsSampleASmoothSignalAtTheirPositions)
{
    const auto x = sineWave(1.0, 0.05, 1.0, 3000);
    for (double destination : { 48000.0, 44101.0, 150000.0 })
    {
        CDSPFracInterpolator interpolator(88200, destination, 180.15, false, 0.0);
        const auto y = run(interpolator, x, { 3000 });
        // Output k lies at input position k * 88200 / destination; at 48000, output 160 falls on
        // input 294. Written as k + 100, the bound cannot wrap below zero in unsigned arithmetic
        // when y is short.
        for (std::size_t k = 100; k + 100 < y.size(); ++k)
            ASSERT_NEAR(y[k], std::sin(2 * Vantor::pi<double> * 0.05 * (double)k * 88200 / destination), 1e-8)
                << destination << ", output " << k;
    }
}

TEST(ResamplerFracInterpolator, PiecesGiveTheSameOutputAsOneCall)
{
    const auto x = noise(5000);
    for (double destination : { 48000.0, 44101.0 })
    {
        CDSPFracInterpolator whole(88200, destination, 150, false, 0.0), pieces(88200, destination, 150, false, 0.0);
        const auto expected = run(whole, x, { 5000 });
        const auto actual = run(pieces, x, { 1, 300, 7, 1100, 64 });
        ASSERT_GT(expected.size(), 2000u); // across the counter restart after a thousand outputs
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k)
            ASSERT_NEAR(actual[k], expected[k], 1e-12) << destination << ", output " << k;

        // Clearing has to restore the initial state exactly: the comparison after it allows no
        // tolerance, unlike the 1e-12 above.
        pieces.clear();
        EXPECT_EQ(run(pieces, x, { 5000 }), expected) << "after clear";
    }
}

TEST(ResamplerFracInterpolator, PreviousLatencyIsConsumedAndPassedOn)
{
    auto x = noise(400);
    CDSPFracInterpolator exact(88200, 48000, 120, false, 2.0);
    EXPECT_EQ(exact.getFractionalLatency(), 0.0);
    const auto y = run(exact, x, { 400 });
    EXPECT_NEAR(y[0], x[2], 1e-9); // whole samples of latency are dropped from the input

    CDSPFracInterpolator fractional(88200, 48000, 120, false, 0.51); // starts at phase 40 of 80
    // 0.51 of a sample is 40.8 of the 80 phases. Starting at phase 40 takes up 0.5, and 0.01
    // remains to be reported.
    EXPECT_NEAR(fractional.getFractionalLatency(), 0.01, 1e-12);
    CDSPFracInterpolator interpolating(88200, 44101, 120, false, 0.3);
    EXPECT_EQ(interpolating.getFractionalLatency(), 0.0);
}

TEST(ResamplerFracInterpolator, WholeSteppingBankIsBuiltOncePerRatio)
{
    // Both pairs reduce to 33 to 16, so at equal attenuation they share one bank. The count is
    // compared with its earlier value because other tests build banks too; a test that already
    // held this ratio at 170 dB would break the expected increase.
    const int before = getFilterBankBuildCount(false);
    CDSPFracInterpolator a(99000, 48000, 170, false, 0.0);
    CDSPFracInterpolator b(198000, 96000, 170, false, 0.0);
    EXPECT_EQ(&a.getFilterBank(), &b.getFilterBank());
    EXPECT_EQ(a.getFilterBank().referenceCount, 2);
    EXPECT_EQ(getFilterBankBuildCount(false), before + 1);
}

} // namespace
