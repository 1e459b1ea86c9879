/*
 * Checks triode and diode current laws numerically: slopes against central differences, currents
 * against closed forms and stored numbers, and combined calls against single-value ones. Triode
 * laws of different types are first wrapped in one struct of callables, so that one table of
 * operating points drives plate and grid laws alike. Later tests use the law objects directly for
 * cut-off, exponent guards, two-lane calls and the solve for a grid fed through a resistor. Where
 * a test needs special constants, it builds a local law from a parameter record. Counts of
 * conducting points keep comparisons from passing on zeros alone.
 */
#include "dsp/valves/DiodeCurrentModels.h"
#include "dsp/valves/ValveConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace Vantor;

// Absolute terminal voltages rather than differences from the cathode, so that a test can move the
// cathode on its own and check dIdVk separately.
struct Point
{
    double vg, vk, vp;
};

// Law-agnostic view of one triode law, so plate and grid laws share the checks.
struct TriodeLaw
{
    std::string name;
    std::function<double(double, double, double)> current, dVg, dVk, dVp;
    std::function<void(double, double, double, double&, double&, double&, double&)> fused;
};

// The callables hold the law by reference, so it must outlive the returned view; a temporary
// passed here would leave them dangling.
template <typename Law>
TriodeLaw viewOf(const char* name, const Law& law)
{
    return { name,
             [&law](double g, double k, double p) { return law.current(g, k, p); },
             [&law](double g, double k, double p) { return law.dIdVg(g, k, p); },
             [&law](double g, double k, double p) { return law.dIdVk(g, k, p); },
             [&law](double g, double k, double p) { return law.dIdVp(g, k, p); },
             [&law](double g, double k, double p, double& i, double& a, double& b, double& c)
             { law.currentAndDerivatives(g, k, p, i, a, b, c); } };
}

// The tolerance is relative with an absolute floor of 1e-18. An expected 4e-3 at relative 1e-5
// allows 4e-8, while an expected 0 leaves just the floor, where a purely relative bound would
// demand exact equality.
void expectClose(double actual, double expected, double relative, const std::string& what)
{
    EXPECT_NEAR(actual, expected, relative * std::abs(expected) + 1e-18) << what;
}

TEST(TriodeCurrentModels, DerivativesMatchFiniteDifferencesAndFusedCallMatchesSlots)
{
    const struct
    {
        TriodeLaw law;
        Point point;
    } cases[] = {
        { viewOf("koren", korenTriodePlate), { -1.0, 0.0, 200.0 } },
        { viewOf("koren", korenTriodePlate), { 0.0, 1.5, 150.0 } },
        { viewOf("koren", korenTriodePlate), { -3.5, 0.0, 80.0 } },
        { viewOf("cohen plate", cohenTriodePlate), { -1.0, 0.0, 200.0 } },
        { viewOf("cohen plate", cohenTriodePlate), { -0.3, 1.0, 60.0 } },
        { viewOf("3/2-power", vantorTriodePlate), { -1.0, 0.0, 200.0 } },
        { viewOf("3/2-power", vantorTriodePlate), { 0.5, 1.0, 120.0 } },
        { viewOf("zoelzer grid", zoelzerTriodeGrid), { 0.5, 0.0, 100.0 } },
        { viewOf("zoelzer grid", zoelzerTriodeGrid), { 1.2, 0.2, 100.0 } },
        { viewOf("cohen grid", cohenTriodeGrid), { 0.3, 0.0, 10.0 } },
        { viewOf("cohen grid", cohenTriodeGrid), { 0.1, 0.0, 0.05 } },
        { viewOf("quadratic grid", quadraticToLinearTriodeGrid), { 2.0, 0.0, 100.0 } },
        { viewOf("quadratic grid", quadraticToLinearTriodeGrid), { 8.0, 1.0, 100.0 } },
    };

    for (const auto& c : cases)
    {
        const auto& f = c.law.current;
        const Point p = c.point;
        const std::string where = c.law.name + " at (" + std::to_string(p.vg) + ", " + std::to_string(p.vk) + ", " +
                                  std::to_string(p.vp) + ")";
        // A central difference has a truncation error that shrinks with h squared and a rounding
        // error that grows as h shrinks, so this step is a compromise between the two. It also has
        // to stay clear of kinks: the quadratic grid points sit at Vgk 2 and 7, far from the piece
        // limits at 0 and 5.
        const double h = 1e-5;

        // One terminal moves while the other two stay fixed, which makes each quotient a partial
        // derivative. If a law's current does not change with that terminal, the quotient is
        // exactly 0 and the slope must vanish to within the 1e-18 floor.
        const double numericVg = (f(p.vg + h, p.vk, p.vp) - f(p.vg - h, p.vk, p.vp)) / (2 * h);
        const double numericVk = (f(p.vg, p.vk + h, p.vp) - f(p.vg, p.vk - h, p.vp)) / (2 * h);
        const double numericVp = (f(p.vg, p.vk, p.vp + h) - f(p.vg, p.vk, p.vp - h)) / (2 * h);

        // A point in cut-off would compare zero slopes with zero differences and prove nothing, so
        // each table point must conduct before its slopes count.
        ASSERT_GT(f(p.vg, p.vk, p.vp), 0.0) << where;
        expectClose(c.law.dVg(p.vg, p.vk, p.vp), numericVg, 1e-5, where + " dIdVg");
        expectClose(c.law.dVk(p.vg, p.vk, p.vp), numericVk, 1e-5, where + " dIdVk");
        expectClose(c.law.dVp(p.vg, p.vk, p.vp), numericVp, 1e-5, where + " dIdVp");

        double i, dg, dk, dp;
        // The four outputs are passed in uninitialised, so the fused call has to write all of
        // them. Its results may differ from the single calls by rounding, hence 1e-12 here against
        // 1e-5 for the finite differences.
        c.law.fused(p.vg, p.vk, p.vp, i, dg, dk, dp);
        expectClose(i, f(p.vg, p.vk, p.vp), 1e-12, where + " fused current");
        expectClose(dg, c.law.dVg(p.vg, p.vk, p.vp), 1e-12, where + " fused dIdVg");
        expectClose(dk, c.law.dVk(p.vg, p.vk, p.vp), 1e-12, where + " fused dIdVk");
        expectClose(dp, c.law.dVp(p.vg, p.vk, p.vp), 1e-12, where + " fused dIdVp");
    }
}

TEST(TriodeCurrentModels, ReferenceValues)
{
    // Quadratic coefficient of the grid law up to its knee at 5 V. The other numbers follow from
    // it: knee current c2 * 25 = 0.00538037, knee slope 2 * c2 * 5 = 0.00215215, and at 7 V the
    // tangent gives 0.00538037 + 2 * 0.00215215 = 0.00968466.
    const double c2 = 0.0002152147111422227;
    // A relative tolerance of 0 leaves the 1e-18 floor, which is far below the spacing of doubles
    // near 90, so the mu rows demand exact equality. The row just below the knee takes the largest
    // double under 5 and expects the knee current again, which shows that the quadratic and linear
    // pieces join without a jump.
    const struct
    {
        const char* what;
        double actual, expected, relative;
    } cases[] = {
        { "3/2-power at Vgk 0, Vpk 200", vantorTriodePlate.current(0.0, 0.0, 200.0),
          200.0 / 204.2 * 1.09433e-6 * std::pow(250.5, 1.5), 1e-12 },
        { "3/2-power at Vgk 0, Vpk 200 (printed)", vantorTriodePlate.current(0.0, 0.0, 200.0), 4.249464e-3, 1e-6 },
        { "zoelzer grid at 1 V", zoelzerTriodeGrid.current(1.0, 0.0, 0.0), 3.263e-4, 1e-5 },
        { "quadratic grid at 0 V", quadraticToLinearTriodeGrid.current(0.0, 0.0, 0.0), 0.0, 0.0 },
        { "quadratic grid at -3 V", quadraticToLinearTriodeGrid.current(-3.0, 0.0, 0.0), 0.0, 0.0 },
        { "quadratic grid at 3 V", quadraticToLinearTriodeGrid.current(3.0, 0.0, 0.0), c2 * 9.0, 1e-15 },
        { "quadratic grid at the knee", quadraticToLinearTriodeGrid.current(5.0, 0.0, 0.0), 0.005380367778555568,
          1e-15 },
        { "quadratic grid just below the knee", quadraticToLinearTriodeGrid.current(std::nextafter(5.0, 0.0), 0.0, 0.0),
          0.005380367778555568, 1e-14 },
        { "quadratic grid at 7 V", quadraticToLinearTriodeGrid.current(7.0, 0.0, 0.0),
          0.005380367778555568 + 0.002152147111422227 * 2.0, 1e-15 },
        { "knee slope", quadraticToLinearTriodeGrid.getKneeSlope(), 0.002152147111422227, 1e-15 },
        { "knee current", quadraticToLinearTriodeGrid.getKneeCurrent(), 0.005380367778555568, 1e-15 },
        { "mu of the tabulated stages' triode", zoelzerKorenTriodeModel.plateCurrentModel->getParameters()[0], 94.08,
          0.0 },
        { "mu of the solvers' triode", quadraticVantorTriodeModel.getMu(), 89.5544, 0.0 },
        { "mu of the solvers' bare triode", quadraticVantorTriodeModelNoCapacitance.getMu(), 89.5544, 0.0 },
    };

    for (const auto& c : cases)
        expectClose(c.actual, c.expected, c.relative, c.what);
}

TEST(TriodeCurrentModels, NonConductionGivesZeroCurrentAndDerivatives)
{
    // Starting from 1 makes an output that the first call leaves unwritten show up as non-zero.
    double i = 1, dg = 1, dk = 1, dp = 1;

    korenTriodePlate.currentAndDerivatives(-1.0, 0.0, 0.0, i, dg, dk, dp); // Vpk = 0
    // Absolute values keep slopes of opposite sign, such as those for grid and cathode, from
    // cancelling to a false zero.
    EXPECT_EQ(0.0, i + std::abs(dg) + std::abs(dk) + std::abs(dp));
    EXPECT_EQ(0.0, korenTriodePlate.current(-1.0, 0.0, 0.0));
    EXPECT_EQ(0.0, korenTriodePlate.dIdVp(-1.0, 0.0, 0.0));

    // Deep cut-off takes the tiny substitute for the exponential: no current to speak of.
    korenTriodePlate.currentAndDerivatives(-1e6, 0.0, 300.0, i, dg, dk, dp);
    EXPECT_GE(i, 0.0);
    EXPECT_LT(i, 1e-100);

    // Far above the guard the tangent line keeps everything finite and rising.
    korenTriodePlate.currentAndDerivatives(1e4, 0.0, 300.0, i, dg, dk, dp);
    EXPECT_TRUE(std::isfinite(i) && std::isfinite(dg) && std::isfinite(dk) && std::isfinite(dp));
    EXPECT_GT(dg, 0.0);

    // 3/2-power law with B > 0 but a negative plate: the single slot goes negative, the fused call reports nothing,
    // also at the knee factor's pole (Vpk = -Vn = -4.2) and below it, where that factor turns positive again.
    EXPECT_LT(vantorTriodePlate.current(0.0, 0.0, -1.0), 0.0);
    // At -4.2 the factor's denominator is zero, and at -8 the factor is -8 / -3.8 = 2.1. The sign
    // of the computed current therefore cannot reveal a reversed plate, and the fused call has to
    // decide from the plate voltage itself.
    for (const double plate : { -1.0, -4.2, -8.0, -30.0 })
    {
        vantorTriodePlate.currentAndDerivatives(0.0, 0.0, plate, i, dg, dk, dp);
        EXPECT_EQ(0.0, i + std::abs(dg) + std::abs(dk) + std::abs(dp)) << "plate at " << plate << " V";
    }

    vantorTriodePlate.currentAndDerivatives(-20.0, 0.0, 10.0, i, dg, dk, dp); // B <= 0
    EXPECT_EQ(0.0, i + std::abs(dg) + std::abs(dk) + std::abs(dp));
}

// The two-lane calls of the solvers' laws are the fused calls in each lane, bit for bit, whatever the other lane holds:
// the 3/2-power law through conduction, B <= 0, a plate below its cathode (at the knee factor's pole and beyond it) and
// a negative perveance.
TEST(TriodeCurrentModels, TwoLaneCallIsTheFusedCallInEachLane)
{
    const double gridCathode[] = { -400.0, -60.0, -20.0, -5.0, -1.0, 0.0, 0.7, 3.0 };
    const double plateCathode[] = { -30.0, -4.2, -1.0, 0.0, 5.0, 120.0, 300.0 };
    std::vector<std::pair<double, double>> points;
    for (const double gk : gridCathode)
        for (const double pk : plateCathode)
            points.emplace_back(gk, pk);

    // Counts lanes rather than points: 56 pairs give 112 lane visits, and a point is visited once
    // in each lane.
    int conducting = 0;
    for (size_t a = 0; a < points.size(); ++a)
    {
        const auto [gk0, pk0] = points[a];
        // The factor 5 shares no divisor with the 56 points, so the second lane also runs through
        // all of them once, in another order. No point meets itself, since 4a + 3 is never a
        // multiple of 56. Conducting and cut-off lanes thus get mixed, which would expose a branch
        // taken for both lanes together.
        const auto [gk1, pk1] = points[(a * 5 + 3) % points.size()];
        const VantorTriodePlateCurrentModel::Lanes vgk{ gk0, gk1 }, vpk{ pk0, pk1 };
        VantorTriodePlateCurrentModel::Lanes i, dg, dp, iAfterRoot, dgAfterRoot, dpAfterRoot;
        vantorTriodePlate.currentAndDerivatives(vgk, vpk, i, dg, dp);
        vantorTriodePlate.currentAndSlopesAfterRoot(vgk, vpk, iAfterRoot, dgAfterRoot, dpAfterRoot);
        const double lanes[2][2] = { { gk0, pk0 }, { gk1, pk1 } };
        for (int lane = 0; lane < 2; ++lane)
        {
            double current, slopeG, slopeK, slopeP, currentAfterRoot, slopeGAfterRoot, slopePAfterRoot;
            // With the cathode at 0 the grid and plate arguments equal Vgk and Vpk exactly, so the
            // subtraction adds no rounding that the two-lane call, which receives the differences,
            // would lack.
            vantorTriodePlate.currentAndDerivatives(lanes[lane][0], 0.0, lanes[lane][1], current, slopeG, slopeK,
                                                    slopeP);
            vantorTriodePlate.currentAndSlopesAfterRoot(lanes[lane][0], lanes[lane][1], currentAfterRoot,
                                                        slopeGAfterRoot, slopePAfterRoot);
            const std::string where = "lane " + std::to_string(lane) + " at Vgk " + std::to_string(lanes[lane][0]) +
                                      ", Vpk " + std::to_string(lanes[lane][1]);
            // These comparisons have no tolerance: a single differing bit in a non-zero result
            // fails, and so does a NaN.
            EXPECT_EQ(current, i[lane]) << where;
            EXPECT_EQ(slopeG, dg[lane]) << where;
            EXPECT_EQ(slopeP, dp[lane]) << where;
            EXPECT_EQ(currentAfterRoot, iAfterRoot[lane]) << where;
            EXPECT_EQ(slopeGAfterRoot, dgAfterRoot[lane]) << where;
            EXPECT_EQ(slopePAfterRoot, dpAfterRoot[lane]) << where;
            conducting += current > 0.0;
        }
    }
    // More than 16 conducting visits means more than 8 distinct points, so a law that returned
    // zero everywhere could not pass.
    EXPECT_GT(conducting, 16);

    // The quadratic-to-linear grid law's two-lane call, on each side of 0 V and of its knee.
    const double knee = 5.0;
    // Both zeros and both sides of the knee are included because the choice of piece happens
    // there, and a lane mask must choose as the scalar comparison does.
    const double gridPoints[] = { -3.0, -0.0, 0.0, 1e-9, 2.5, std::nextafter(knee, 0.0), knee, 7.0, 40.0 };
    const size_t numGridPoints = sizeof(gridPoints) / sizeof(gridPoints[0]);
    for (size_t a = 0; a < numGridPoints; ++a)
    {
        // The factor 2 shares no divisor with 9, so each voltage also appears once in the second
        // lane. Index 0 pairs with 5, for example, which puts -3 V beside the double just below
        // the knee.
        const double pair[2] = { gridPoints[a], gridPoints[(a * 2 + 5) % numGridPoints] };
        QuadraticToLinearTriodeGridCurrentModel::Lanes i, dg;
        quadraticToLinearTriodeGrid.currentAndDerivatives(
            QuadraticToLinearTriodeGridCurrentModel::Lanes{ pair[0], pair[1] }, i, dg);
        for (int lane = 0; lane < 2; ++lane)
        {
            double current, slopeG, slopeK, slopeP;
            // The two-lane call takes no plate voltage, so the 100 V given here must leave the
            // scalar result unaffected.
            quadraticToLinearTriodeGrid.currentAndDerivatives(pair[lane], 0.0, 100.0, current, slopeG, slopeK, slopeP);
            EXPECT_EQ(current, i[lane]) << "grid law at " << pair[lane];
            EXPECT_EQ(slopeG, dg[lane]) << "grid law at " << pair[lane];
        }
    }
}

// The call with the slopes one product from the square root is the fused call to rounding, and off where it is off:
// through conduction, B <= 0, a plate below its cathode and a negative perveance.
TEST(TriodeCurrentModels, SlopesAfterTheRootAreTheFusedCallsToRounding)
{
    int conducting = 0;
    for (const double gk : { -400.0, -60.0, -20.0, -5.0, -1.0, -0.3, 0.0, 0.7, 3.0 })
        for (const double pk : { -30.0, -4.2, -1.0, 0.0, 5.0, 37.0, 120.0, 300.0 })
        {
            double i, dg, dk, dp, current, slopeG, slopeP;
            vantorTriodePlate.currentAndDerivatives(gk, 0.0, pk, i, dg, dk, dp);
            vantorTriodePlate.currentAndSlopesAfterRoot(gk, pk, current, slopeG, slopeP);
            const std::string where = "Vgk " + std::to_string(gk) + ", Vpk " + std::to_string(pk);
            // The tolerance scales with the fused value, so where that value is 0 the tolerance is
            // 0 as well and the other call must return exactly 0.
            EXPECT_NEAR(i, current, 1e-13 * std::abs(i)) << where;
            EXPECT_NEAR(dg, slopeG, 1e-13 * std::abs(dg)) << where;
            EXPECT_NEAR(dp, slopeP, 1e-13 * std::abs(dp)) << where;
            conducting += current > 0.0;
        }
    EXPECT_GT(conducting, 15);
}

TEST(TriodeCurrentModels, KorenGuardMeetsTheExponentialAt400)
{
    // Kp 1, Kvb 0, Vct 0, Vpk 1 and a vanishing 1/mu make the exponent h equal to Vgk.
    const double record[] = { 1e300, 1.4, 1.0, 1.0, 0.0, 0.0 };
    const KorenTriodePlateCurrentModel law(record);
    const auto fusedCurrent = [&law](double h)
    {
        double i, dg, dk, dp;
        law.currentAndDerivatives(h, 0.0, 1.0, i, dg, dk, dp);
        return i;
    };
    // Takes the logarithm ready-made so that the table can state it analytically. The factor 2 and
    // the power 1.4 are what remains of the Koren law at these constants.
    const auto expected = [](double logOnePlusE) { return 2.0 * std::pow(logOnePlusE, 1.4); };

    // Beyond 400 the tangent replaces the exponential, and the logarithm grows far more slowly. At
    // h = 450 the substitute is 51 exp(400), whose logarithm is 400 + ln 51 = 403.93 instead of
    // 450; the added 1 is lost beside exp(400).
    const struct
    {
        double h, logOnePlusE;
    } cases[] = {
        { 400.0, 400.0 },                 // plain exponential
        { 401.0, 400.0 + std::log(2.0) }, // tangent line: exp(400) (1 + (h - 400))
        { 450.0, 400.0 + std::log(51.0) },
        { 10.0, std::log(1.0 + std::exp(10.0)) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(fusedCurrent(c.h), expected(c.logOnePlusE), 1e-12 * expected(c.logOnePlusE)) << c.h;

    EXPECT_DOUBLE_EQ(law.current(400.0, 0.0, 1.0), fusedCurrent(400.0));
    // exp(-400) is about 2e-174 and its 1.4th power about 1e-243, so the bound has ample room on
    // both sides of the lower guard.
    EXPECT_LT(fusedCurrent(-400.0), 1e-100);
    EXPECT_LT(fusedCurrent(-401.0), 1e-100);
    EXPECT_GE(fusedCurrent(-401.0), 0.0);
}

TEST(TriodeCurrentModels, SoftplusGridLawsStayFiniteFarIntoConduction)
{
    for (double vgk : { 50.0, 100.0, 250.0 })
    {
        double i, dg, dk, dp;
        zoelzerTriodeGrid.currentAndDerivatives(vgk, 0.0, 0.0, i, dg, dk, dp);
        EXPECT_TRUE(std::isfinite(i) && std::isfinite(dg)) << vgk;
        // Far above 0 V a softplus equals its argument to rounding, leaving the plain power law:
        // at 100 V, 0.0003263 * 100^1.156 = 0.0669. A direct exponential would overflow once its
        // exponent passed about 709.
        EXPECT_NEAR(i, 0.0003263 * std::pow(vgk, 1.156), 1e-9 * i) << vgk;
        EXPECT_TRUE(std::isfinite(cohenTriodeGrid.current(vgk, 0.0, 100.0))) << vgk;
        EXPECT_TRUE(std::isfinite(cohenTriodeGrid.dIdVg(vgk, 0.0, 100.0))) << vgk;
    }
}

TEST(TriodeCurrentModels, SolveGridNode)
{
    const TriodeGridCurrentModel* softplusLaws[] = { &zoelzerTriodeGrid, &cohenTriodeGrid };

    for (auto* law : softplusLaws)
    {
        const double r = 33000.0;
        // The first argument works both ways: it enters as the open-circuit voltage and leaves as
        // the solved grid voltage. The expected pair obeys Ohm's law, (4.5 - 1.716467) / 33000 =
        // 8.43495e-5, and both laws must reach it.
        double v = 4.5;
        const double ig = law->solveGridNode(v, 1.5, r, 1.0 / r);
        EXPECT_NEAR(v, 1.716467, 1e-6);
        EXPECT_NEAR(ig, 8.43495e-5, 1e-9);

        // At v = Vk the grid sits at the cathode (to rounding: one law multiplies by 1/7693).
        v = 1.5;
        EXPECT_NEAR(0.0, law->solveGridNode(v, 1.5, r, 1.0 / r), 1e-18);
        EXPECT_NEAR(1.5, v, 1e-14);

        // Below the cathode no grid current flows, so nothing drops across the resistor and the
        // voltage must come back unchanged to the last bit.
        v = 1.0;
        EXPECT_EQ(0.0, law->solveGridNode(v, 1.5, r, 1.0 / r));
        EXPECT_EQ(1.0, v);
    }

    // The quadratic-to-linear solve balances the resistor current against its own law in every piece.
    const double records[][4] = { { 0.0002152147111422227, 0.0, 0.0, 5.0 },
                                  { 1e-4, 2e-5, 1e-7, 3.0 },
                                  { 0.0, 1e-4, 0.0, 5.0 } }; // degenerate quadratic
    // The first entry is the quadratic coefficient and the last the knee. A zero first entry would
    // break a root formula that divides by it, so that case needs its own route through the solve.
    for (const auto& record : records)
    {
        const QuadraticToLinearTriodeGridCurrentModel law(record);
        // Open-circuit voltages relative to the cathode. They reach all three pieces, and 4 V
        // falls in the quadratic piece for a knee at 5 but in the linear one for a knee at 3.
        for (double d : { -2.0, 0.0, 1.0, 4.0, 12.0, 60.0 })
        {
            const double r = 47000.0, vk = 1.0;
            double v = vk + d;
            const double ig = law.solveGridNode(v, vk, r, 1.0 / r);
            EXPECT_NEAR(ig, (vk + d - v) / r, 1e-15) << d;
            // The piece is chosen from the open-circuit difference, so the balance against the
            // law holds whenever the solved grid lies in that same piece.
            const double x = v - vk, knee = record[3];
            // With the first record and d = 12 the linear piece is solved, but its line meets the
            // resistor's at about 2.59 V above the cathode, under the knee, so the comparison is
            // skipped. With the third record and d = 60 the result is 60 / 5.7 = 10.5 V, past the
            // knee, and the comparison runs.
            const bool samePiece = d <= 0.0 ? x <= 0.0 : (d >= knee ? x >= knee : (x > 0.0 && x < knee));
            if (samePiece)
            {
                EXPECT_NEAR(ig, law.current(v, vk, 0.0), 1e-12) << d;
            }
        }
    }
}

TEST(DiodeCurrentModels, SlopesSymmetryAndFusedCalls)
{
    const double record[] = { 2.52e-9, 1.0 / (1.752 * 0.02585), 1e-6 };
    const ShockleySymmetricAntiparallelDiodesCurrentModel symmetric(record);
    const ShockleyAsymmetricAntiparallelDiodesCurrentModel asymmetric(record);
    const ShockleyAntiparallelDiodesCurrentModel pair(record);
    const double is = record[0], k = record[1], g = record[2];

    EXPECT_EQ(0.0, symmetric.current(0.3, 0.3));
    EXPECT_EQ(0.0, asymmetric.current(0.3, 0.3));
    // At 0 V both branches add their slope is * k + g, hence the factor 2.
    EXPECT_NEAR(symmetric.dIdV2(0.0, 0.0), 2.0 * (is * k + g), 1e-18);
    EXPECT_NEAR(asymmetric.dIdV2(0.0, 0.0), 1.5 * is * k + 1.5 * g, 1e-18);
    // With v = V2 - V1, the expected values fit is * (exp(k v) - exp(-k v / 2)) + 1.5 g v. Putting
    // v = -2 / k gives the exponents -2 and 1 and the ohmic part -3 g / k, and the derivative at 0
    // gives the factor 1.5 above.
    EXPECT_NEAR(asymmetric.current(0.0, -2.0 / k), is * (std::exp(-2.0) - std::exp(1.0)) - 3.0 * g / k, 1e-18);
    EXPECT_EQ(record[1], pair.getParameters()[1]);

    const DiodeCurrentModel* laws[] = { &symmetric, &asymmetric };
    for (double vd : { -0.7, -0.2, 0.05, 0.4, 0.9 })
    {
        // Odd symmetry is asked of the symmetric law alone, because the other one has different
        // exponents in its two directions.
        EXPECT_NEAR(symmetric.current(0.0, -vd), -symmetric.current(0.0, vd), 1e-15);

        for (auto* law : laws)
        {
            const double h = 1e-6;
            // Both terminals are raised by 0.1 V, so a law that read V2 alone instead of the
            // difference would fail.
            const double numeric = (law->current(0.1, 0.1 + vd + h) - law->current(0.1, 0.1 + vd - h)) / (2 * h);
            EXPECT_NEAR(law->dIdV2(0.1, 0.1 + vd), numeric, 1e-5 * std::abs(numeric));
            // Current depends on V2 - V1, so one slope must be the exact negative of the other,
            // not merely close to it.
            EXPECT_EQ(law->dIdV1(0.1, 0.1 + vd), -law->dIdV2(0.1, 0.1 + vd));

            double i, d1, d2;
            law->currentAndDerivatives(0.1, 0.1 + vd, i, d1, d2);
            EXPECT_NEAR(i, law->current(0.1, 0.1 + vd), 1e-12 * std::abs(i) + 1e-20);
            EXPECT_NEAR(d2, law->dIdV2(0.1, 0.1 + vd), 1e-12 * std::abs(d2));
            EXPECT_EQ(d1, -d2);
        }

        double i1, a1, b1, i2, a2, b2;
        // The pair object serves both laws from a single record, and exact equality requires it to
        // reach the same results as the dedicated classes.
        pair.symmetricCurrentAndDerivatives(0.0, vd, i1, a1, b1);
        symmetric.currentAndDerivatives(0.0, vd, i2, a2, b2);
        EXPECT_EQ(i1, i2);
        pair.asymmetricCurrentAndDerivatives(0.0, vd, i1, a1, b1);
        asymmetric.currentAndDerivatives(0.0, vd, i2, a2, b2);
        EXPECT_EQ(i1, i2);
        EXPECT_EQ(b1, b2);
    }
}

} // namespace
