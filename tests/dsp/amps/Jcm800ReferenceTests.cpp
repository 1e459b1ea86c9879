#include "dsp/amps/Jcm800.h"
#include "tests/dsp/amps/AmpModelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Vantor;

namespace
{
constexpr char slotName[] = "Classic Rhythm";
using Jcm800Reference = AmpModelFixture<Jcm800, slotName>;
} // namespace

// The power stage's 18 curves against the circuit's table: each type's tubes, grid current from its first
// conducting point, screen current and output voltage over the whole walk, in 0.1 V steps; the currents rise from
// 0 A to their largest value at the top, the output falls from the 467 V supply to a few volts (the table's figures
// are rounded to two places). The walk's upper end may lie a volt off, as its floating-point path rounds.
TEST_F(Jcm800Reference, PowerStageCurvesSpanTheirTables)
{
    const struct
    {
        int type;
        bool second;
        int gridPoints;
        double gridFrom;
        int points;
        double from, to;
        double topGrid, topScreenLow, topScreenHigh;
    } sides[] = {
        { 0, false, 2452, -2.1, 4761, -233.0, 243.0, 0.0325, 0.098, 0.108 },
        { 0, true, 2880, -1.9, 5001, -214.0, 286.0, 0.0407, 0.115, 0.127 },
        { 1, false, 2452, -2.1, 5291, -286.0, 243.0, 0.0325, 0.098, 0.108 },
        { 1, true, 2880, -1.9, 5491, -263.0, 286.0, 0.0407, 0.115, 0.127 },
        { 2, false, 2452, -2.1, 6541, -411.0, 243.0, 0.0325, 0.098, 0.108 },
        { 2, true, 2880, -1.9, 6621, -376.0, 286.0, 0.0407, 0.115, 0.127 },
    };
    for (const auto& side : sides)
    {
        const auto& pair = *amp().getPowerStage().getStages(side.type);
        const auto& curves = (side.second ? pair.getSecondSide() : pair.getFirstSide()).getCurves();
        SCOPED_TRACE("type " + std::to_string(side.type) + (side.second ? ", second tube" : ", first tube"));
        const TransferCurve& grid = *curves.gridCurrent;
        const TransferCurve& screen = *curves.screenCurrent;
        const TransferCurve& output = *curves.outputVoltage;

        const double to = grid.getX(grid.getNumPoints() - 1);
        EXPECT_NEAR(to, side.to, 1.0 + 1e-6);
        EXPECT_NEAR(to, std::round(to), 1e-6);
        EXPECT_EQ(grid.getNumPoints(), side.gridPoints + (int)std::lround(10.0 * (to - side.to)));
        EXPECT_NEAR(grid.getX(0), side.gridFrom, 1e-9);
        EXPECT_EQ(grid.getY(0), 0.0);
        EXPECT_NEAR(grid.getY(grid.getNumPoints() - 1), side.topGrid, 0.0015);
        for (const TransferCurve* curve : { &screen, &output })
        {
            EXPECT_EQ(curve->getNumPoints(), side.points + (int)std::lround(10.0 * (to - side.to)));
            EXPECT_EQ(curve->getX(0), side.from);
            EXPECT_NEAR(curve->getX(curve->getNumPoints() - 1), to, 1e-6);
        }
        EXPECT_EQ(screen.getY(0), 0.0);
        EXPECT_GE(screen.getY(screen.getNumPoints() - 1), side.topScreenLow - 0.0005);
        EXPECT_LE(screen.getY(screen.getNumPoints() - 1), side.topScreenHigh + 0.0005);
        EXPECT_NEAR(output.getY(0), 467.0, 1e-6);
        EXPECT_GE(output.getY(output.getNumPoints() - 1), 2.75);
        EXPECT_LE(output.getY(output.getNumPoints() - 1), 4.45);
    }
}
