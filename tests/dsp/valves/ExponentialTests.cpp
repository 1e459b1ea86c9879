#include "dsp/valves/Exponential.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using Vantor::exponential;
using Vantor::exponentialPair;

namespace
{
double relativeError(double value, double exact)
{
    return std::abs(value - exact) / exact;
}
} // namespace

// Both exponentials within a few ulp of std::exp over the laws' exponents and the whole double range: random
// arguments at several scales, and ones that put the reduced argument at the ends of its interval, where a
// dropped series term or a wrong table entry shows most.
TEST(Exponential, PairAndSingleAgreeWithTheLibraryToAFewUlp)
{
    std::vector<double> arguments = {
        0.0, 1e-300, -1e-300, 1e-9, -0.5, 1.0, 25.0, -25.0, 707.9, -707.9, 708.0, -708.0
    };
    const double step = std::log(2.0) / 32.0;
    for (int n = -70; n <= 70; ++n)
        for (double offset : { -0.4999, 0.4999 })
            arguments.push_back((n + offset) * step);
    std::mt19937 random(3);
    for (double span : { 0.05, 2.0, 40.0, 708.0 })
    {
        std::uniform_real_distribution<double> argument(-span, span);
        for (int i = 0; i < 2000; ++i)
            arguments.push_back(argument(random));
    }

    double worst = 0.0;
    for (const double x : arguments)
    {
        const Vantor::ExponentialPair pair = exponentialPair(x);
        ASSERT_EQ(exponential(x), pair.value) << x;
        worst = std::max({ worst, relativeError(pair.value, std::exp(x)), relativeError(pair.inverse, std::exp(-x)) });
    }
    EXPECT_LE(worst, 1e-15);
}

TEST(Exponential, BeyondTheReducedRangeTheLibraryAnswers)
{
    const double infinity = std::numeric_limits<double>::infinity();
    for (const double x : { 709.5, -709.5, 745.2, -745.2, 1e6, infinity, -infinity })
    {
        EXPECT_EQ(exponential(x), std::exp(x)) << x;
        EXPECT_EQ(exponentialPair(x).value, std::exp(x)) << x;
        EXPECT_EQ(exponentialPair(x).inverse, std::exp(-x)) << x;
    }
    EXPECT_TRUE(std::isnan(exponential(std::nan(""))));
    EXPECT_TRUE(std::isnan(exponentialPair(std::nan("")).inverse));
}

// A step of up to 1/32 from a neighbouring pair, as Newton's iterates make, lands within a few ulp of the pair taken
// afresh; a longer one is taken afresh.
TEST(Exponential, PairSteppedFromANeighbourAgreesWithTheLibrary)
{
    double worst = 0.0;
    for (const double x : { -20.0, -3.3, 0.0, 0.7, 12.5 })
        for (const double step : { 1.0 / 32.0, -1.0 / 32.0, 0.02, -0.011, 1e-4, -3e-9, 0.0, 0.5, -2.0 })
        {
            const Vantor::ExponentialPair pair = Vantor::exponentialPairStepped(exponentialPair(x - step), step, x);
            worst =
                std::max({ worst, relativeError(pair.value, std::exp(x)), relativeError(pair.inverse, std::exp(-x)) });
        }
    EXPECT_LE(worst, 2e-15);
}

TEST(Exponential, RoughLogarithmIsWithinItsBound)
{
    double worst = 0.0;
    for (double y = 1.0; y < 1e12; y *= 1.0137)
        worst = std::max(worst, std::abs(Vantor::roughLogarithm(y) - std::log(y)));
    EXPECT_LE(worst, 1.5e-4);
    EXPECT_EQ(Vantor::roughLogarithm(1.0), 0.0);
}
