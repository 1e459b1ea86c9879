/*
 * Checks the transfer curve, a spline through tabulated points that continues as a straight line
 * beyond either end. The evaluated form is compared with known functions, and then serves as the
 * reference for the held form, which must return the same bits, whether it owns its inputs or
 * reads them from the tail of a shared table. Tables of no points, one point or two points and NaN
 * inputs are covered last.
 */
#include "dsp/valves/TransferCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using Vantor::HeldTransferCurve;
using Vantor::TransferCurve;

// Inputs as the stages make them: repeated addition of 0.1 from a start value.
std::vector<double> accumulatedInputs(double start, int n)
{
    std::vector<double> x;
    double v = start;
    // Each value carries the rounding of the additions before it, so the spacing is only nearly
    // even and an input need not equal start + 0.1 * i exactly.
    for (int i = 0; i < n; ++i, v += 0.1)
        x.push_back(v);
    return x;
}

TEST(TransferCurve, PassesThroughEveryPointAndContinuesAlongItsEndLines)
{
    auto x = accumulatedInputs(-3.0, 61);
    std::vector<double> y;
    for (double v : x)
        y.push_back(std::tanh(v) + 0.1 * v * v);
    const TransferCurve curve{ std::vector<double>(x), std::vector<double>(y) };

    ASSERT_EQ(61, curve.getNumPoints());
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(curve(x[i]), y[i], 1e-12) << i;

    EXPECT_EQ(y.front(), curve(x.front()));
    EXPECT_NEAR(y.back(), curve(x.back()), 1e-12);

    // Outside the table the curve goes on with the slope of the chord between the last two points
    // at that end, not with the spline's own slope there.
    const double lowSlope = (y[0] - y[1]) / (x[0] - x[1]);
    const double highSlope = (y[59] - y[60]) / (x[59] - x[60]);
    EXPECT_NEAR(curve(x.front() - 50.0), y.front() - 50.0 * lowSlope, 1e-9);
    EXPECT_NEAR(curve(x.back() + 50.0), y.back() + 50.0 * highSlope, 1e-9);

    // Between points the spline follows a smooth function closely.
    for (double v = -2.95; v < 2.9; v += 0.37)
        EXPECT_NEAR(curve(v), std::tanh(v) + 0.1 * v * v, 2e-4) << v;

    // Just below the last point the index rounds up to n - 1: the last interval is used.
    const double justBelow = std::nextafter(x.back(), 0.0);
    EXPECT_NEAR(curve(justBelow), y.back(), 1e-9);
}

TEST(TransferCurve, LinearDataAndShortTablesAreStraightLines)
{
    const struct
    {
        int points;
        double slope, intercept;
    } cases[] = { { 2, 3.0, -1.0 }, { 3, -0.5, 2.0 }, { 40, 1e-3, 0.25 } };

    for (const auto& c : cases)
    {
        auto x = accumulatedInputs(-1.0, c.points);
        std::vector<double> y;
        for (double v : x)
            y.push_back(c.slope * v + c.intercept);
        const TransferCurve curve(x.data(), y.data(), c.points);

        for (double v : { -100.0, -1.0, -0.93, -0.5, 0.0, 0.77, 1.9, 250.0 })
            EXPECT_NEAR(curve(v), c.slope * v + c.intercept, 1e-12 * (1.0 + std::abs(v))) << c.points << " at " << v;
    }
}

bool sameBits(double a, double b)
{
    // Comparing the bytes tells 0.0 from -0.0, which == would treat as equal.
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

// The held form, on its own inputs or on the tail of a shared table, keeps the points and gives the
// evaluated form's value bit for bit everywhere.
TEST(TransferCurve, TheHeldFormGivesTheSameValuesBitForBit)
{
    const auto table = std::make_shared<const std::vector<double>>(accumulatedInputs(-7.0, 141));
    // Skipping 40 of the 141 inputs leaves 101 points, beginning near -3.
    const size_t first = 40;
    const std::vector<double> x(table->begin() + first, table->end());
    std::vector<double> y;
    for (double v : x)
        y.push_back(400.0 * std::exp(-0.3 * v) / (1.0 + std::exp(-2.0 * v)));

    const TransferCurve evaluated{ std::vector<double>(x), std::vector<double>(y) };
    const HeldTransferCurve held{ std::vector<double>(x), std::vector<double>(y) };
    const HeldTransferCurve shared(TransferCurve::Inputs{ table, first }, std::vector<double>(y));
    const TransferCurve sharedEvaluated(TransferCurve::Inputs{ table, first }, std::vector<double>(y));

    // The list takes in both table ends and points beyond them, where the curve changes between
    // spline and end line, and the loop adds four places within each interval.
    std::vector<double> inputs = { x.front() - 3.0, x.front(), std::nextafter(x.back(), 0.0), x.back(),
                                   x.back() + 2.0 };
    for (size_t i = 0; i + 1 < x.size(); ++i)
        for (double t : { 0.0, 0.013, 0.5, 0.999 })
            inputs.push_back(x[i] + t * (x[i + 1] - x[i]));

    for (const auto* curve : { &held, &shared })
    {
        ASSERT_EQ(curve->getNumPoints(), (int)x.size());
        EXPECT_TRUE(sameBits(curve->getLowSlope(), evaluated.getLowSlope()));
        EXPECT_TRUE(sameBits(curve->getHighSlope(), evaluated.getHighSlope()));
        for (double v : inputs)
            ASSERT_TRUE(sameBits((*curve)(v), evaluated(v))) << v;
        // NaN is checked apart because its bit pattern need not agree between the two forms.
        EXPECT_TRUE(std::isnan((*curve)(std::numeric_limits<double>::quiet_NaN())));
    }
    for (double v : inputs)
        ASSERT_TRUE(sameBits(sharedEvaluated(v), evaluated(v))) << v;

    for (int i = 0; i < static_cast<int>(x.size()); ++i)
        for (const double point : { evaluated.getY(i), held.getY(i), shared.getY(i), sharedEvaluated.getY(i) })
            ASSERT_TRUE(sameBits(point, y[(size_t)i]) && sameBits(shared.getX(i), x[(size_t)i])) << i;
}

TEST(TransferCurve, DegenerateInputsStayFinite)
{
    const double x[] = { 1.0, 1.1 }, y[] = { 5.0, 6.0 };
    // One point defines no slope, so the curve is constant at its value; with no points at all it
    // is zero.
    const TransferCurve single(x, y, 1);
    EXPECT_EQ(5.0, single(-4.0));
    EXPECT_EQ(5.0, single(40.0));

    const TransferCurve empty(x, y, 0);
    EXPECT_EQ(0.0, empty(3.0));

    const TransferCurve line(x, y, 2);
    EXPECT_TRUE(std::isnan(line(std::numeric_limits<double>::quiet_NaN())));

    const auto table = std::make_shared<const std::vector<double>>(std::vector<double>{ 0.5, 1.0 });
    // Starting at index 1 of two inputs leaves a single point, which the held form treats as a
    // constant too.
    const HeldTransferCurve lone(TransferCurve::Inputs{ table, 1 }, std::vector<double>{ 6.0 });
    EXPECT_EQ(6.0, lone(-4.0));
    EXPECT_EQ(6.0, lone(40.0));
}

} // namespace
