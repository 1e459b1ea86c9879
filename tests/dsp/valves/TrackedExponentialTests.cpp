#include "dsp/valves/TrackedExponential.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using Vantor::TrackedExponential;

namespace
{
double relativeError(double value, double exact)
{
    return std::abs(value - exact) / exact;
}
} // namespace

// A long walk of short steps, as Newton iterates and neighbouring samples move a diode's exponent, keeps both
// exponentials at double precision however many steps build on one another; long jumps are taken exactly.
TEST(TrackedExponential, WalksOfShortAndLongStepsStayAtDoublePrecision)
{
    struct Walk
    {
        double largestStep;
        int moves;
    };
    for (const Walk& walk :
         { Walk{ TrackedExponential::smallStep, 20000 }, Walk{ 1.0e-3, 20000 }, Walk{ 0.5, 2000 }, Walk{ 3.0, 2000 } })
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> step(-walk.largestStep, walk.largestStep);
        TrackedExponential exponential;
        double x = 0.0, worst = 0.0;
        for (int n = 0; n < walk.moves; ++n)
        {
            // Held between -20 and 20, the range of the laws' exponents in use.
            x = std::clamp(x + step(random), -20.0, 20.0);
            exponential.moveTo(x);
            ASSERT_EQ(exponential.getArgument(), x);
            worst = std::max(worst, relativeError(exponential.getValue(), std::exp(x)));
        }
        EXPECT_LT(worst, 1e-13) << "steps up to " << walk.largestStep;
    }
}

TEST(TrackedExponential, TheFirstMoveAndOneAfterForgettingAreTakenAfresh)
{
    TrackedExponential exponential;
    EXPECT_EQ(exponential.moveTo(0.01), Vantor::exponential(0.01));
    exponential.moveTo(0.02);
    exponential.forget();
    EXPECT_EQ(exponential.moveTo(0.025), Vantor::exponential(0.025));
    EXPECT_EQ(exponential.getValue(), Vantor::exponential(0.025));
}
