#pragma once

#include "dsp/valves/TriodeCurrentModels.h"
#include "tests/dsp/amps/DcNewton.h"

#include <gtest/gtest.h>

#include <cmath>

// A gain triode directly coupled to a cathode follower, solved here from its circuit record (two ten-field triode
// records: supply, grid resistor, plate resistor, cathode resistor, -, cathode load, ...): its operating point and
// its small-signal gain at rest with the follower's load attached, for the models' reference tests.
namespace CoupledStageReference
{
struct Point
{
    double vg1, vk1, vp1, vk2;
};

// The four node equations at input x, from start, with the follower's load held at loadedAt (the load is left off
// when loadedAt is not a number).
inline Point solve(const Vantor::TriodeModel& triode, const double* c, double x, Point start, double loadedAt)
{
    const double B1 = c[0], Rg = c[1], Rp1 = c[2], Rk1 = c[3], B2 = c[10], Rk2 = c[13], RL = c[15];
    double v[4] = { start.vg1, start.vk1, start.vp1, start.vk2 };
    solveByNewton(v,
                  [&](const double(&u)[4], double(&f)[4])
                  {
                      const double ig1 = lawCurrent(*triode.gridCurrentModel, u[0], u[1], u[2]);
                      const double ip1 = lawCurrent(*triode.plateCurrentModel, u[0], u[1], u[2]);
                      const double ig2 = lawCurrent(*triode.gridCurrentModel, u[2], u[3], B2);
                      const double ip2 = lawCurrent(*triode.plateCurrentModel, u[2], u[3], B2);
                      f[0] = (x - u[0]) / Rg - ig1;
                      f[1] = u[1] / Rk1 - ig1 - ip1;
                      f[2] = (B1 - u[2]) / Rp1 - ip1 - ig2;
                      f[3] = u[3] / Rk2 - ip2 - ig2 + (std::isnan(loadedAt) ? 0.0 : (u[3] - loadedAt) / RL);
                  });
    return { v[0], v[1], v[2], v[3] };
}

// The stage at rest: input 0, no load (its coupling capacitor carries no DC).
inline Point operatingPoint(const Vantor::TriodeModel& triode, const double* c)
{
    const double vp1 = 0.5 * c[0];
    return solve(triode, c, 0.0, { 0.0, (c[0] - vp1) / c[2] * c[3], vp1, 0.5 * c[0] }, NAN);
}

// d Vk2 / dx at rest with the load on the follower's cathode, times the output scale (Rout + RL) / RL, Rout the
// follower's output resistance (rp + Rp1) / (mu + 1) beside Rk2.
inline double gainAtRest(const Vantor::TriodeModel& triode, const double* c, double mu, double rp)
{
    const Point rest = operatingPoint(triode, c);
    const double h = 1e-3;
    const double rise = solve(triode, c, h, rest, rest.vk2).vk2 - solve(triode, c, -h, rest, rest.vk2).vk2;
    const double rf = (rp + c[2]) / (mu + 1.0), rout = rf * c[13] / (rf + c[13]);
    return rise / (2.0 * h) * (rout + c[15]) / c[15];
}

// A tabulated stage built from the circuit (with the Koren law's mu 94.08 and rp 62.5 kOhm): at rest where the node
// equations put it, and its curve's slope there times its output scale the loaded circuit's gain.
template <typename Stage>
void expectStageIsItsCircuitAtRest(const Stage& stage, const Vantor::TriodeModel& triode, const double* c)
{
    const Point rest = operatingPoint(triode, c);
    const auto& op = stage.getOperatingPoint();
    EXPECT_NEAR(op.first.cathodeVoltage, rest.vk1, 1e-6) << "gain triode's cathode";
    EXPECT_NEAR(op.first.plateVoltage, rest.vp1, 1e-4) << "gain triode's plate";
    EXPECT_NEAR(op.second.cathodeVoltage, rest.vk2, 1e-4) << "follower's cathode";

    const double h = 1e-3;
    const auto& curve = *stage.getOutputCurve();
    const double gain = (curve(h) - curve(-h)) / (2.0 * h) * stage.getOutputScale();
    const double expected = gainAtRest(triode, c, 94.08, 62500.0);
    EXPECT_NEAR(gain, expected, 1e-4 * std::abs(expected)) << "cathode-follower stage's gain at rest";
}
} // namespace CoupledStageReference
