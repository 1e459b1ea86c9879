/*
 * Checks a one-pole high-pass whose behaviour follows y = a * (previous y + x - previous x), with
 * a set by cutoff and sample rate. The tests set the two remembered values directly, so each
 * expected output can be worked out by hand. Saved state is a separate copy, written by
 * saveState() or by setState() with a true flag and brought back by restoreState().
 */
#include "dsp/filters/RCHighPassFilter.h"
#include "foundation/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using Vantor::RCHighPassFilter;

TEST(RCHighPassFilter, CoefficientFollowsTimeConstant)
{
    struct Case
    {
        double cutoff, rate, expected;
    };
    // With t = rate / (2 pi cutoff), the coefficient is t / (1 + t). In the third case t = 48000 /
    // 100 = 480, giving 480/481; a rate of 0 gives 0.
    const Case cases[] = {
        { 10.0, 176400.0, 2807.5 / 2808.5 },
        { 10.0, 44100.0, (44100.0 / (20.0 * Vantor::pi<double>)) / (1.0 + 44100.0 / (20.0 * Vantor::pi<double>)) },
        { 100.0 / (2.0 * Vantor::pi<double>), 48000.0, 480.0 / 481.0 },
        { 1.0, 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        RCHighPassFilter filter(c.cutoff, c.rate);
        EXPECT_NEAR(filter.getCoefficient(), c.expected, 1e-6) << c.cutoff << " Hz at " << c.rate;
    }
}

TEST(RCHighPassFilter, PresetOperatingPointGivesSilence)
{
    RCHighPassFilter filter(10.0, 44100.0);
    // Previous input equal to the coming input and previous output 0 make the recurrence yield
    // exactly 0.
    filter.setState(187.25, 0.0, true);
    for (int n = 0; n < 100; ++n)
        ASSERT_EQ(filter.processSample(187.25), 0.0) << n;
}

TEST(RCHighPassFilter, StepResponseDecaysGeometrically)
{
    RCHighPassFilter filter(10.0, 176400.0);
    const double a = filter.getCoefficient();
    // From zero state the first output is a * (0 + 1 - 0) = a; afterwards the input difference is
    // 0 and each output is a times the last.
    double expected = a;
    for (int n = 0; n < 1000; ++n)
    {
        ASSERT_DOUBLE_EQ(filter.processSample(1.0), expected) << n;
        expected *= a;
    }
}

TEST(RCHighPassFilter, RestoreReturnsToSavedStateOnly)
{
    RCHighPassFilter reference(10.0, 44100.0);
    reference.setState(2.0, 0.5, true);
    const double first = reference.processSample(1.0);

    RCHighPassFilter filter(10.0, 44100.0);
    filter.setState(2.0, 0.5, true);
    filter.processSample(3.0);
    // The false flag changes the running state but not the saved one, so the restore goes back to
    // 2.0 and 0.5.
    filter.setState(7.0, -1.0, false);
    filter.restoreState();
    EXPECT_EQ(filter.processSample(1.0), first);

    filter.processSample(4.0);
    filter.saveState();
    const double afterSave = filter.processSample(1.0);
    filter.restoreState();
    EXPECT_EQ(filter.processSample(1.0), afterSave);
}

TEST(RCHighPassFilter, RetuningKeepsState)
{
    RCHighPassFilter filter(1.0, 44100.0);
    filter.setState(1.0, 0.25, false);
    filter.setCutoffFrequency(10.0);
    filter.setSampleRate(88200.0);
    const RCHighPassFilter fresh(10.0, 88200.0);
    EXPECT_EQ(filter.getCoefficient(), fresh.getCoefficient());
    // The input does not change, so only the old output 0.25 remains, scaled by the new
    // coefficient.
    EXPECT_EQ(filter.processSample(1.0), 0.25 * fresh.getCoefficient());
}

} // namespace
