/*
 * Checks the plate, screen and grid current laws at file scope through one common view: viewOf
 * wraps each model's five single slots in a Law, and the cases then run over slots and voltages by
 * pointer to member. Analytic slopes are compared with central differences of the current, and
 * closed-form values and exact zeros pin down the limits. The gathered calls are held bit for bit
 * to the single slots, so the two paths through a model cannot drift apart.
 */
#include "dsp/valves/PentodeCurrentModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
using namespace Vantor;

// Valve type 0 of the power stage at its nominal values.
constexpr double plateRecord[] = { 11.0, 1.35, 650.0, 4200.0, 60.0, 24.0, 0.0 };
// Repeats the plate record's 11.0, 1.35 and 4200.0, so both laws describe the same valve; change
// them together.
constexpr double screenRecord[] = { 11.0, 1.35, 4200.0 };
constexpr double gridRecord[] = { 3.263e-4, 11.99, 1.156, 0.0 };

const KorenPentodePlateCurrentModel plate(plateRecord);
const KorenPentodeScreenCurrentModel screen(screenRecord);
const ZoelzerPentodeGridCurrentModel grid(gridRecord);

struct Voltages
{
    // The order matters: the cases fill this by position, and it matches the argument order of the
    // single slots, with the screen before the plate.
    double vg, vk, vg2, vp;
};

using Slot = std::function<double(const Voltages&)>;

// One law seen through its single slots, in the argument order every law shares.
struct Law
{
    std::string name;
    Slot current, dVg, dVk, dVg2, dVp;
};

template <typename Model>
Law viewOf(const char* name, const Model& m)
{
    // The lambdas hold m by reference, so a Law must not outlive its model; the models here are
    // file-scope constants. The initialisers follow the member order of Law, and since all five
    // slots have the same type, a swapped pair would still compile.
    return { name,
             [&m](const Voltages& v) { return m.current(v.vg, v.vk, v.vg2, v.vp); },
             [&m](const Voltages& v) { return m.dIdVg(v.vg, v.vk, v.vg2, v.vp); },
             [&m](const Voltages& v) { return m.dIdVk(v.vg, v.vk, v.vg2, v.vp); },
             [&m](const Voltages& v) { return m.dIdVg2(v.vg, v.vk, v.vg2, v.vp); },
             [&m](const Voltages& v) { return m.dIdVp(v.vg, v.vk, v.vg2, v.vp); } };
}

double centralDifference(const Slot& f, Voltages v, double Voltages::*axis)
{
    // The step grows with the voltage to stay well above its rounding: 500 V gives 5e-3. The floor
    // of 1.0 keeps it at 1e-5 for a voltage of 0, where a purely relative step would divide by
    // zero.
    const double h = 1e-5 * std::max(1.0, std::abs(v.*axis));
    Voltages up = v, down = v;
    up.*axis += h;
    down.*axis -= h;
    return (f(up) - f(down)) / (2.0 * h);
}

TEST(PentodeCurrentModels, DerivativesMatchFiniteDifferences)
{
    // Covers normal conduction, a positive grid and a negative plate voltage. In the overflow case
    // the exponent is 60 * (1/11 + 30/1), about 1805, far beyond the 709 or so at which exp leaves
    // the range of a double.
    const struct
    {
        Law law;
        Voltages v;
    } cases[] = {
        { viewOf("plate", plate), { -45.0, 0.0, 500.0, 380.0 } },
        { viewOf("plate", plate), { -10.0, 0.5, 450.0, 60.0 } },
        { viewOf("plate", plate), { 1.0, 0.2, 300.0, 12.0 } },
        { viewOf("plate", plate), { -5.0, 0.0, 200.0, -20.0 } },
        // Far into the overflow of the soft-plus: the asymptote must carry the slopes.
        { viewOf("plate", plate), { 30.0, 0.0, 1.0, 50.0 } },
        { viewOf("screen", screen), { -45.0, 0.0, 500.0, 380.0 } },
        { viewOf("screen", screen), { -2.0, 1.0, 100.0, 80.0 } },
        { viewOf("grid", grid), { 0.5, 0.0, 500.0, 380.0 } },
        { viewOf("grid", grid), { -0.3, 0.2, 500.0, 380.0 } },
        { viewOf("grid", grid), { 40.0, 0.0, 500.0, 380.0 } },
    };

    // Pairs each analytic slot with the voltage it differentiates by, so a slope wired to the
    // wrong electrode shows up as a mismatch.
    const struct
    {
        const char* name;
        Slot Law::*slot;
        double Voltages::*axis;
    } axes[] = {
        { "Vg", &Law::dVg, &Voltages::vg },
        { "Vk", &Law::dVk, &Voltages::vk },
        { "Vg2", &Law::dVg2, &Voltages::vg2 },
        { "Vp", &Law::dVp, &Voltages::vp },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE(std::isfinite(c.law.current(c.v))) << c.law.name;
        for (const auto& a : axes)
        {
            const double analytic = (c.law.*a.slot)(c.v);
            const double numeric = centralDifference(c.law.current, c.v, a.axis);
            // The absolute 1e-12 is needed where a slope is zero, as for the grid law against Vp:
            // the relative part of the tolerance vanishes there.
            EXPECT_NEAR(analytic, numeric, 1e-5 * std::abs(numeric) + 1e-12)
                << c.law.name << " d/d" << a.name << " at Vg " << c.v.vg << " Vk " << c.v.vk << " Vg2 " << c.v.vg2;
        }
    }
}

TEST(PentodeCurrentModels, PlateLawAtAndBelowZeroPlateVoltage)
{
    const Voltages atCathode{ -20.0, 0.0, 400.0, 0.0 };
    EXPECT_EQ(plate.current(atCathode.vg, atCathode.vk, atCathode.vg2, atCathode.vp), 0.0);

    // With the atan factor at 0 only its slope 1/Kvb is left: dI/dVp = 2 E1^Ex/(Kg1 Kvb).
    const double e1 = (400.0 / 60.0) * std::log(1.0 + std::exp(60.0 * (1.0 / 11.0 - 20.0 / 400.0)));
    // In numbers: the exponent is 2.4545, E1 about 16.9 and E1^1.35 about 45.5, which gives a
    // slope near 5.8e-3 A/V.
    EXPECT_NEAR(plate.dIdVp(-20.0, 0.0, 400.0, 0.0), 2.0 * std::pow(e1, 1.35) / (650.0 * 24.0), 1e-15);

    // The law is odd in the plate voltage and is not clamped.
    EXPECT_LT(plate.current(-20.0, 0.0, 400.0, -30.0), 0.0);
    EXPECT_DOUBLE_EQ(plate.current(-20.0, 0.0, 400.0, -30.0), -plate.current(-20.0, 0.0, 400.0, 30.0));
}

TEST(PentodeCurrentModels, NoCurrentAndNoSlopeWithoutScreenOrScreenDrive)
{
    // The cases below refer to these two by reference, so they have to be declared first and live
    // as long as the array.
    const Law plateLaw = viewOf("plate", plate), screenLaw = viewOf("screen", screen);
    const struct
    {
        const Law& law;
        const char* what;
        Voltages v;
    } cases[] = {
        { plateLaw, "screen at the cathode, grid at the cathode", { 0.0, 0.0, 0.0, 300.0 } },
        { plateLaw, "screen at the cathode, grid below", { -10.0, 0.0, 0.0, 300.0 } },
        { plateLaw, "screen at the cathode, grid above", { 2.0, 0.0, 0.0, 300.0 } },
        { plateLaw, "screen below the cathode", { 3.0, 5.0, 2.0, 300.0 } },
        { plateLaw, "grid far below cut-off", { -400.0, 0.0, 300.0, 300.0 } },
        { screenLaw, "screen and grid at the cathode", { 0.0, 0.0, 0.0, 300.0 } },
        { screenLaw, "screen below the cathode", { -1.0, 5.0, 2.0, 300.0 } },
        { screenLaw, "screen drive exactly zero", { -10.0, 0.0, 110.0, 300.0 } }, // Vg2k/mu + Vgk = 0
    };

    // The slopes must be exactly 0 too, not merely small. For the grid far below cut-off the
    // exponent is 60 * (1/11 - 400/300), about -74.5, and its exponential of 4e-33 is lost when
    // added to 1, leaving a logarithm of 0.
    for (const auto& c : cases)
        for (const Slot* slot : { &c.law.current, &c.law.dVg, &c.law.dVk, &c.law.dVg2, &c.law.dVp })
            EXPECT_EQ((*slot)(c.v), 0.0) << c.law.name << ": " << c.what;
}

// The nearly linear estimate errs by e^-11.99/11.99, about 5e-7 relative; raised to 1.156 and
// times Gg that is 2e-10 A, inside the 1e-9 allowed.
TEST(PentodeCurrentModels, GridLawFollowsOnlyTheGridCathodeVoltage)
{
    // At Vgk = 1 V the soft-plus is nearly linear: about Gg ((1/Cg) ln(1 + e^Cg))^Xi = Gg.
    EXPECT_NEAR(grid.current(1.0, 0.0, 400.0, 300.0), 3.263e-4, 1e-9);
    // Both calls have Vgk = 1 V, and 1.5 - 0.5 is exact in binary, so equality can be demanded
    // although screen and plate differ widely.
    EXPECT_EQ(grid.current(1.5, 0.5, 400.0, 300.0), grid.current(1.0, 0.0, 10.0, -5.0));
    EXPECT_EQ(grid.dIdVk(1.0, 0.0, 400.0, 300.0), -grid.dIdVg(1.0, 0.0, 400.0, 300.0));
    EXPECT_EQ(grid.dIdVg2(1.0, 0.0, 400.0, 300.0), 0.0);
    EXPECT_EQ(grid.dIdVp(1.0, 0.0, 400.0, 300.0), 0.0);
    EXPECT_EQ(screen.dIdVp(-1.0, 0.0, 400.0, 300.0), 0.0);

    // Far below the cathode the current is Ig0.
    EXPECT_EQ(grid.current(-100.0, 0.0, 400.0, 300.0), 0.0);
}

TEST(PentodeCurrentModels, GatheredCallsMatchTheSingleSlots)
{
    const Voltages v{ -12.0, 0.3, 420.0, 250.0 };

    double i, dg, dk, dp, dg2;
    // The plate's gathered call takes Vp before Vg2 and returns dp before dg2, the reverse of the
    // screen and grid calls below. All arguments are doubles, so the compiler cannot catch a
    // mix-up; this test does.
    plate.currentAndDerivatives(v.vg, v.vk, v.vp, v.vg2, i, dg, dk, dp, dg2); // plate before screen
    EXPECT_EQ(i, plate.current(v.vg, v.vk, v.vg2, v.vp));
    EXPECT_EQ(dg, plate.dIdVg(v.vg, v.vk, v.vg2, v.vp));
    EXPECT_EQ(dk, plate.dIdVk(v.vg, v.vk, v.vg2, v.vp));
    EXPECT_EQ(dp, plate.dIdVp(v.vg, v.vk, v.vg2, v.vp));
    EXPECT_EQ(dg2, plate.dIdVg2(v.vg, v.vk, v.vg2, v.vp));

    screen.currentAndDerivatives(v.vg, v.vk, v.vg2, v.vp, i, dg, dk, dg2, dp);
    EXPECT_EQ(i, screen.current(v.vg, v.vk, v.vg2, v.vp));
    EXPECT_EQ(dg, screen.dIdVg(v.vg, v.vk, v.vg2, v.vp));
    EXPECT_EQ(dk, screen.dIdVk(v.vg, v.vk, v.vg2, v.vp));
    EXPECT_EQ(dg2, screen.dIdVg2(v.vg, v.vk, v.vg2, v.vp));

    // Uses Vgk = 1 V instead of the -12.3 V in v, where the grid current is practically nil and
    // the comparison would prove little.
    grid.currentAndDerivatives(1.0, 0.0, v.vg2, v.vp, i, dg, dk, dg2, dp);
    EXPECT_EQ(i, grid.current(1.0, 0.0, v.vg2, v.vp));
    EXPECT_EQ(dg, grid.dIdVg(1.0, 0.0, v.vg2, v.vp));
    EXPECT_EQ(dk, -dg);
}

TEST(PentodeCurrentModels, ModelRecordReadsMuFromThePlateLaw)
{
    const PentodeModel model{ &grid, &screen, &plate, 4700.0, 2.3e-12, 2.4e-12, 9e-13 };
    EXPECT_EQ(model.getMu(), 11.0);
}

} // namespace
