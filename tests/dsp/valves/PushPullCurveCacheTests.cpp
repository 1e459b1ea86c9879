/*
 * Checks the tabulated push-pull curves that getTabulatedPushPullCurves hands out for a circuit
 * and a valve type: known output voltages, the grid voltages the tables span, and their sharing. A
 * circuit is a flat array with one side's values followed by the other's, and bothSides builds it
 * from one half. The last test asks for the same curves from several threads and compares
 * addresses, then looks for those pointers in stages filled by installTabulatedPushPullCurves.
 */
#include "dsp/valves/PushPullCurveCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace
{
using namespace Vantor;
using Stages = ParametricPushPullPentodeCoupledStages;

std::vector<double> bothSides(std::initializer_list<double> side)
{
    // The second half is copied from the initializer list, not from c itself, since insert may
    // reallocate c; eleven values in give twenty-two out.
    std::vector<double> c(side);
    c.insert(c.end(), side.begin(), side.end());
    return c;
}

TEST(PushPullCurveCache, EachSideIsTabulatedWithTheOtherSidesConstants)
{
    const auto circuit = bothSides({ 525, 510, 4700, 1500, 2200, 1, 1e50, 1e50, 0, 0, 0 });
    const PushPullTypeCurves& curves = getTabulatedPushPullCurves(circuit.data(), 0);

    // The first side holds the 1.025 laws but carries curves of the 0.975 set, and the
    // other way round.
    EXPECT_NEAR((*curves.first.outputVoltage)(-45.0), 381.63999, 1e-5);
    EXPECT_NEAR((*curves.second.outputVoltage)(-45.0), 410.45107, 1e-5);
}

TEST(PushPullCurveCache, CurveLimitsOfTheAmpCircuits)
{
    // The limits the amp models' curves span (valve type 0); a different rounding path
    // may move the upper limit of a side by one volt.
    const struct
    {
        const char* amp;
        std::vector<double> circuit;
        double firstLow, firstHigh, secondLow, secondHigh;
    } cases[] = {
        { "high gain", bothSides({ 525, 510, 4700, 1500, 2200, 1, 1e50, 1e50, 0, 0, 0 }), -252, 213, -231, 249 },
        { "plexi", bothSides({ 450, 445, 5600, 1000, 2200, 1, 1e50, 1e50, 0, 0, 0 }), -223, 242, -205, 286 },
        { "classic rhythm", bothSides({ 467, 464, 5600, 1000, 2200, 1, 1e50, 1e50, 0, 0, 0 }), -233, 243, -214, 286 },
        { "reverb", bothSides({ 465, 460, 1500, 470, 2200, 1, 1e50, 1e50, 0, 0, 0 }), -231, 109, -212, 119 },
        { "tweed", bothSides({ 432, 430, 100, 470, 2200, 1, 1e50, 1e50, 0, 0, 0 }), -216, 64, -198, 62 },
        { "bass", bothSides({ 463, 460, 47000, 22, 2200, 1, 1e50, 1e50, 0, 0, 0 }), -231, 462, -212, 462 },
    };

    for (const auto& c : cases)
    {
        const PushPullTypeCurves& curves = getTabulatedPushPullCurves(c.circuit.data(), 0);
        const struct
        {
            const PentodeStageCurves& side;
            double low, high, gridStart;
        } sides[] = {
            { curves.first, c.firstLow, c.firstHigh, -2.1 },
            { curves.second, c.secondLow, c.secondHigh, -1.9 },
        };

        for (const auto& s : sides)
        {
            const TransferCurve& out = *s.side.outputVoltage;
            const int n = out.getNumPoints();
            // The lower limit must match exactly while the upper one may differ by a volt, so the
            // point count is worked out from the end actually found: from -252 to 213 V in steps
            // of 0.1 V that is 4650 intervals and 4651 points.
            EXPECT_EQ(out.getX(0), s.low) << c.amp;
            EXPECT_NEAR(out.getX(n - 1), s.high, 1.0 + 1e-9) << c.amp;
            EXPECT_EQ(n, static_cast<int>(std::lrint((out.getX(n - 1) - s.low) / 0.1)) + 1) << c.amp;
            // Both halves of the circuit are the same, so its first value serves as the expected
            // starting voltage of either side: 525 V in the first row.
            EXPECT_NEAR(out.getY(0), c.circuit[0], 1e-6) << c.amp;
            EXPECT_EQ(s.side.screenCurrent->getNumPoints(), n) << c.amp;

            ASSERT_NE(s.side.gridCurrent, nullptr) << c.amp;
            EXPECT_NEAR(s.side.gridCurrent->getX(0), s.gridStart, 1e-9) << c.amp;
            EXPECT_EQ(s.side.gridCurrent->getY(0), 0.0) << c.amp;
        }
    }
}

TEST(PushPullCurveCache, CurvesAreTabulatedOncePerCircuitAndTypeAndShared)
{
    const auto circuit = bothSides({ 432, 430, 100, 470, 2200, 1, 1e50, 1e50, 0, 0, 0 });
    auto other = circuit;
    other[0] = 431.0;

    // The vector has its full size before the threads start, so each writes its own element and
    // nothing reallocates; they are joined before the elements are read.
    std::vector<const PushPullTypeCurves*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &getTabulatedPushPullCurves(circuit.data(), 1); });
    for (auto& t : threads)
        t.join();

    for (const auto* s : seen)
        EXPECT_EQ(s, seen[0]);
    EXPECT_NE(&getTabulatedPushPullCurves(other.data(), 1), seen[0]);
    EXPECT_NE(&getTabulatedPushPullCurves(circuit.data(), 2), seen[0]);
    // Type 9 is clamped to 6 and so finds the same entry.
    EXPECT_EQ(&getTabulatedPushPullCurves(circuit.data(), 9), &getTabulatedPushPullCurves(circuit.data(), 6));

    // Installation shares the curves instead of copying them, for types 0..2 only.
    Stages a(circuit.data(), 1, -45.0, -1.06, 176400.0, false), b(circuit.data(), 0, -45.0, -1.06, 44100.0, false);
    installTabulatedPushPullCurves(a);
    installTabulatedPushPullCurves(b);
    EXPECT_EQ(a.getStages(1)->getFirstSide().getCurves().outputVoltage, seen[0]->first.outputVoltage);
    EXPECT_EQ(b.getStages(1)->getSecondSide().getCurves().gridCurrent, seen[0]->second.gridCurrent);
    EXPECT_NE(a.getStages(2)->getFirstSide().getCurves().outputVoltage, nullptr);
    EXPECT_EQ(a.getStages(3)->getFirstSide().getCurves().outputVoltage, nullptr);
}

} // namespace
