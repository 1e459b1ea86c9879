#include "dsp/valves/PentodeStage.h"
#include "dsp/valves/PushPullPentodeStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace Vantor;
using Stages = ParametricPushPullPentodeCoupledStages;

// The high-gain amp's power-stage side: 525 V, 510 V, 4.7k, 1.5k, 2.2k, 1 ohm, open loads.
constexpr double uberschall[] = { 525, 510, 4700, 1500, 2200, 1, 1e50, 1e50, 0, 0, 0 };

// A side of the high-gain amp with capacitor-coupled loads and extra grid-plate capacitance.
constexpr double loaded[] = { 525, 510, 4700, 1500, 2200, 1, 100000, 50, 10e-12, 0, 0 };

// Laws linear in the electrode voltages, so that Newton's method must land on the
// root in one step when the Jacobian is exact.
struct LinearPlate final : PentodePlateCurrentModel
{
    double getParameters() const noexcept override { return 10.0; }
    double current(double vg, double vk, double vg2, double vp) const noexcept override
    {
        // Each slope below must repeat its coefficient here, or the Jacobian is no longer exact
        // and the two-iteration test fails. All three voltages are taken against the cathode, so
        // dIdVk is minus the sum of the other slopes.
        return 4e-3 * (vg - vk) + 2e-5 * (vp - vk) + 1e-4 * (vg2 - vk) + 0.01;
    }
    double dIdVp(double, double, double, double) const noexcept override { return 2e-5; }
    double dIdVg2(double, double, double, double) const noexcept override { return 1e-4; }
    double dIdVg(double, double, double, double) const noexcept override { return 4e-3; }
    double dIdVk(double, double, double, double) const noexcept override { return -(4e-3 + 2e-5 + 1e-4); }
};

struct LinearScreen final : PentodeScreenCurrentModel
{
    double current(double vg, double vk, double vg2, double) const noexcept override
    {
        return 5e-4 * (vg - vk) + 2e-5 * (vg2 - vk) + 1e-3;
    }
    double dIdVp(double, double, double, double) const noexcept override { return 0.0; }
    double dIdVg2(double, double, double, double) const noexcept override { return 2e-5; }
    double dIdVk(double, double, double, double) const noexcept override { return -(5e-4 + 2e-5); }
    double dIdVg(double, double, double, double) const noexcept override { return 5e-4; }
};

struct LinearGrid final : PentodeGridCurrentModel
{
    // The conductance is a parameter so that one law serves both a grid that conducts a little
    // (1e-6) and one that never does (0.0).
    explicit LinearGrid(double g) : conductance(g) {}
    double current(double vg, double vk, double, double) const noexcept override { return conductance * (vg - vk); }
    double dIdVp(double, double, double, double) const noexcept override { return 0.0; }
    double dIdVg2(double, double, double, double) const noexcept override { return 0.0; }
    double dIdVg(double, double, double, double) const noexcept override { return conductance; }
    double dIdVk(double, double, double, double) const noexcept override { return -conductance; }
    double conductance;
};

const LinearPlate linearPlate;
const LinearScreen linearScreen;
const LinearGrid linearGrid(1e-6);
// Holds the addresses of the three laws above, in the order grid, screen, plate, so those objects
// must outlive each stage built on it.
const PentodeModel linearPentode{ &linearGrid, &linearScreen, &linearPlate, 5000.0, 1e-12, 1e-12, 1e-12 };

// The selectable output of the unbypassed base, which the push-pull side fixes to the plate.
struct SelectableStage final : BaseUnbypassedCathodePentodeStage
{
    SelectableStage(const PentodeModel* p, const double* c, int selector)
        : BaseUnbypassedCathodePentodeStage(p, c, selector, 44100.0)
    {
        // The tests read gain, resistance and scale straight after construction, so the values are
        // computed here.
        computeSmallSignal(false);
    }
};

// Node residuals of a solved state: the currents into grid, screen, plate and cathode.
std::vector<double> residuals(const PentodeModel& p, const double* c, const PentodeStageState& s)
{
    // The laws are evaluated afresh from the voltages; the currents stored in the state are not
    // used, so a wrong stored current cannot hide a wrong root.
    const double ig = p.gridCurrentModel->current(s.gridVoltage, s.cathodeVoltage, s.screenVoltage, s.plateVoltage);
    const double is = p.screenCurrentModel->current(s.gridVoltage, s.cathodeVoltage, s.screenVoltage, s.plateVoltage);
    const double ip = p.plateCurrentModel->current(s.gridVoltage, s.cathodeVoltage, s.screenVoltage, s.plateVoltage);
    // In c, 0 and 1 are the plate and screen supplies, and 2 to 5 the grid, screen, plate and
    // cathode resistors. The load entries 6 and 7 are left out, so this balance holds for an
    // operating point or an unloaded solve, but not for a loaded one.
    return { (s.driveVoltage - s.gridVoltage) / c[2] - ig, (c[1] - s.screenVoltage) / c[3] - is,
             (c[0] - s.plateVoltage) / c[4] - ip, s.cathodeVoltage / c[5] - ip - ig - is };
}

TEST(PentodeStage, OperatingPointsOfTheScaledPowerValves)
{
    const struct
    {
        int type;
        // A screenCurrent of 0.0 means there is no reference value for that row, not that no
        // current is expected; the check below skips it.
        double scale, plateVoltage, screenCurrent;
    } cases[] = {
        { 0, Stages::secondSideScale, 381.63999, 7.61950e-4 },
        { 0, Stages::firstSideScale, 410.45107, 0.0 },
    };

    for (const auto& c : cases)
    {
        // The stage is given a pointer to this object's model, so the valve is declared first and
        // outlives the stage.
        const ScaledPushPullPentode pentode(Stages::valveConstants[c.type], c.scale);
        const PushPullPentodeStage stage(pentode.getModel(), uberschall, 44100.0, false);
        const PentodeStageState& op = stage.getOperatingPoint();

        EXPECT_EQ(op.driveVoltage, -45.0);
        EXPECT_NEAR(op.plateVoltage, c.plateVoltage, 1e-5) << "scale " << c.scale;
        if (c.screenCurrent > 0.0)
        {
            EXPECT_NEAR(op.screenCurrent, c.screenCurrent, 1e-9);
        }
        // The stored currents must be the ones through the supply resistors. In the first case
        // 7.6195e-4 A across 1500 ohms drops 1.14 V, which puts the screen near 508.86 V.
        EXPECT_DOUBLE_EQ(op.screenCurrent, (510.0 - op.screenVoltage) / 1500.0);
        EXPECT_DOUBLE_EQ(op.plateCurrent, (525.0 - op.plateVoltage) / 2200.0);

        // Closes the loop: the resistor currents above must also be what the valve laws give at
        // these voltages.
        for (double r : residuals(*pentode.getModel(), uberschall, op))
            EXPECT_NEAR(r, 0.0, 1e-12) << "scale " << c.scale;
    }
}

TEST(PentodeStage, ExactJacobianSolvesLinearLawsInOneStepAndStopsAfterTheSecond)
{
    const PushPullPentodeStage stage(&linearPentode, loaded, 44100.0, false);

    const double drives[] = { -45.0, -10.0, 3.0 };
    for (double vin : drives)
    {
        PentodeStageState unloaded, withLoads; // both start far from the root
        const NewtonOutcome a = stage.solveUnloaded(vin, unloaded);
        const NewtonOutcome b = stage.solveLoaded(vin, withLoads);
        // The first iteration lands on the root; the second finds a step within the tolerance and
        // stops. A third would point to a wrong slope or a missing load term in the Jacobian.
        EXPECT_EQ(a.iterations, 2) << vin;
        EXPECT_EQ(b.iterations, 2) << vin;
        EXPECT_TRUE(a.converged && b.converged);

        for (double r : residuals(linearPentode, loaded, unloaded))
            EXPECT_NEAR(r, 0.0, 1e-12) << vin;

        // The loads pull the plate and cathode toward their operating-point voltages.
        const PentodeStageState& op = stage.getOperatingPoint();
        // At a drive of -45 both solves sit on the operating point and both distances are about
        // zero, so the small allowance keeps rounding from deciding the comparison.
        EXPECT_LT(std::abs(withLoads.plateVoltage - op.plateVoltage),
                  std::abs(unloaded.plateVoltage - op.plateVoltage) + 1e-12);
        // The capacitor-coupled load draws current only for a departure from the operating point,
        // so it is subtracted from the supply resistor's current: 10 V above that point sends 0.1
        // mA into 100000 ohms.
        EXPECT_NEAR(withLoads.plateCurrent,
                    (525.0 - withLoads.plateVoltage) / 2200.0 - (withLoads.plateVoltage - op.plateVoltage) / 100000.0,
                    1e-15);
        EXPECT_DOUBLE_EQ(withLoads.gridCurrent, (vin - withLoads.gridVoltage) / 4700.0);
    }
}

TEST(PentodeStage, SmallSignalValues)
{
    const ScaledPushPullPentode pentode(Stages::valveConstants[0], Stages::secondSideScale);

    const struct
    {
        int selector;
        // The two columns are tied by scale = 1 + resistance / load. For the plate that is 1 +
        // 1487.63 / 100000 = 1.0148763, for the cathode 1 + 0.99827 / 50 = 1.0199655.
        double outputResistance, outputScale;
    } cases[] = {
        { 0, 1487.6303036770198, 1.0148763030367702 },
        { 1, 0.9982742696922754, 1.0199654853938456 },
        { 5, 0.9982742696922754, 1.0199654853938456 },  // clamped to the cathode
        { -3, 1487.6303036770198, 1.0148763030367702 }, // clamped to the plate
    };

    for (const auto& c : cases)
    {
        const SelectableStage stage(pentode.getModel(), loaded, c.selector);
        // Gain and input capacitance are the same in each row: the selector changes only the
        // output resistance and scale.
        EXPECT_NEAR(stage.getGain(), 3.472802269574528, 1e-12);
        EXPECT_NEAR(stage.getInputCapacitance(), 5.743688000654967e-11, 1e-24);
        EXPECT_NEAR(stage.getOutputResistance(), c.outputResistance, 1e-9) << c.selector;
        EXPECT_NEAR(stage.getOutputScale(), c.outputScale, 1e-13) << c.selector;
    }

    // Open loads leave the output unscaled.
    const PushPullPentodeStage open(pentode.getModel(), uberschall, 44100.0, false);
    // Exact equality holds because the resistance divided by 1e50 is far too small to change 1.0
    // in a double.
    EXPECT_EQ(open.getOutputScale(), 1.0);
}

TEST(PentodeStage, TabulatedCurvesSpanTheRangeInWhichThePlateMoves)
{
    const ScaledPushPullPentode pentode(Stages::valveConstants[0], Stages::secondSideScale);
    const PushPullPentodeStage stage(pentode.getModel(), uberschall, 44100.0, true);
    const PentodeStageCurves& curves = stage.getCurves();

    // Must be an assertion that ends the test, since the pointers are dereferenced right below.
    ASSERT_TRUE(curves.outputVoltage && curves.screenCurrent && curves.gridCurrent);
    const TransferCurve& out = *curves.outputVoltage;
    const HeldTransferCurve& screen = *curves.screenCurrent;
    const HeldTransferCurve& grid = *curves.gridCurrent;

    // From -252 to 213 V in steps of 0.1 V makes 4650 intervals, hence 4651 points; the output and
    // screen curves share that grid.
    EXPECT_EQ(out.getNumPoints(), 4651);
    EXPECT_EQ(screen.getNumPoints(), 4651);
    EXPECT_EQ(out.getX(0), -252.0);
    EXPECT_NEAR(out.getX(4650), 213.0, 1e-9);
    EXPECT_NEAR(out.getY(0), 525.0, 1e-6);
    // Ties the table to the solver: the same plate voltage as the operating point of this valve
    // and scale at the -45 V bias.
    EXPECT_NEAR(out(-45.0), 381.63999, 1e-5);
    EXPECT_GT(out.getY(4650), 3.2);
    EXPECT_LT(out.getY(4650), 5.0);
    EXPECT_NEAR(screen.getY(0), 0.0, 1e-12);

    // Grid current from one zero point before the first conducting step.
    EXPECT_EQ(grid.getNumPoints(), 2152);
    // The grid table shares the upper end of 213 V: 215.1 V in 0.1 V steps gives the 2152 points
    // expected above.
    EXPECT_NEAR(grid.getX(0), -2.1, 1e-9);
    EXPECT_EQ(grid.getY(0), 0.0);
    EXPECT_NEAR(grid.getX(1), -2.0, 1e-9);
    EXPECT_NEAR(grid.getY(1), 2.17320e-18, 1e-23);
    EXPECT_NEAR(grid.getX(grid.getNumPoints() - 1), out.getX(4650), 1e-12);
    // A loose plausibility check: 0.032 A through the 4700 ohm grid resistor drops about 150 V of
    // the 213 V drive.
    EXPECT_NEAR(grid.getY(grid.getNumPoints() - 1), 0.032, 0.001);
    EXPECT_TRUE(stage.hasGridCurrentCurve());

    // Below the table the low line holds the supply; every point is finite.
    EXPECT_NEAR(stage.outputVoltage(-400.0), 525.0, 1e-3);
    for (int i = 0; i < out.getNumPoints(); ++i)
        ASSERT_TRUE(std::isfinite(out.getY(i)) && std::isfinite(screen.getY(i))) << i;
}

TEST(PentodeStage, NoGridCurrentCurveWhenTheGridNeverConducts)
{
    const LinearGrid noGrid(0.0);
    const ScaledPushPullPentode pentode(Stages::valveConstants[0], Stages::secondSideScale);
    // A copy of the record with only the grid law replaced; it still points at the screen and
    // plate laws owned elsewhere, so pentode and noGrid must both outlive the stage.
    PentodeModel model = *pentode.getModel();
    model.gridCurrentModel = &noGrid;

    const PushPullPentodeStage stage(&model, uberschall, 44100.0, true);
    EXPECT_FALSE(stage.hasGridCurrentCurve());
    EXPECT_NE(stage.getCurves().outputVoltage, nullptr);
    EXPECT_NE(stage.getCurves().screenCurrent, nullptr);
}

TEST(PentodeStage, WalkOfAnOutputThatNeverSettlesIsBounded)
{
    // The linear plate never cuts off, so only the step bound ends the downward walk.
    const PushPullPentodeStage stage(&linearPentode, uberschall, 44100.0, true);
    const TransferCurve& out = *stage.getCurves().outputVoltage;

    // The walk goes down from the -45 V bias in 0.1 V steps, so its lower end follows from
    // maxWalkSteps alone.
    EXPECT_NEAR(out.getX(0), -45.0 - 0.1 * maxWalkSteps, 1.0);
    EXPECT_LE(out.getX(out.getNumPoints() - 1), 525.0);
    // A stride of 97 samples the long table instead of checking each point.
    for (int i = 0; i < out.getNumPoints(); i += 97)
        ASSERT_TRUE(std::isfinite(out.getY(i))) << i;
}

TEST(PentodeStage, InstalledTablesReplaceTheCurves)
{
    const ScaledPushPullPentode pentode(Stages::valveConstants[1], Stages::firstSideScale);
    PushPullPentodeStage stage(pentode.getModel(), uberschall, 44100.0, false);
    EXPECT_EQ(stage.getCurves().outputVoltage, nullptr);
    EXPECT_FALSE(stage.hasGridCurrentCurve());
    EXPECT_EQ(stage.outputVoltage(-45.0), 0.0); // no curve: silent rather than a crash

    std::vector<double> x{ -1.0, 0.0, 1.0 }, y{ 10.0, 20.0, 40.0 };
    stage.setOutputVoltageTable(x.data(), y.data(), 3);
    // A count of 2 takes only (-1, 10) and (0, 20). The line through them gives 30 at 1.0, where
    // the unused third point would have given 40.
    stage.setScreenCurrentTable(x.data(), y.data(), 2);
    stage.setGridCurrentTable(x.data(), y.data(), 3);
    x[1] = y[1] = 1e9; // the stage keeps its own copies

    EXPECT_TRUE(stage.hasGridCurrentCurve());
    EXPECT_EQ(stage.outputVoltage(0.0), 20.0);
    EXPECT_EQ(stage.outputVoltage(2.0), 60.0);                // high line through the last two points
    EXPECT_EQ((*stage.getCurves().screenCurrent)(1.0), 30.0); // two points: one straight line

    const double x2[] = { 0.0, 1.0 }, y2[] = { 5.0, 6.0 };
    // A second installation replaces the first table outright, even with fewer points: 5.5 lies on
    // the new line, well below the former values of 10 to 40.
    stage.setOutputVoltageTable(x2, y2, 2);
    EXPECT_EQ(stage.outputVoltage(0.5), 5.5);
}

} // namespace
