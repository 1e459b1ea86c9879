#pragma once

#include "dsp/valves/TriodeCurrentModels.h"

#include <algorithm>
#include <cmath>
#include <utility>

// A gain triode directly coupled to a cathode follower, solved here from its circuit record (two ten-field triode
// records: supply, grid resistor, plate resistor, cathode resistor, -, cathode load, ...): its operating point and
// its small-signal gain at rest with the follower's load attached, for the models' reference tests.
namespace CoupledStageReference
{
struct Point
{
    double vg1, vk1, vp1, vk2;
};

// Newton on the four node equations at input x, from start, with the follower's load held at loadedAt (the load is
// left off when loadedAt is not a number). Forward differences give the Jacobian: the laws' own derivatives are not
// what is checked here.
inline Point solve(const Vantor::TriodeModel& triode, const double* c, double x, Point start, double loadedAt)
{
    const double B1 = c[0], Rg = c[1], Rp1 = c[2], Rk1 = c[3], B2 = c[10], Rk2 = c[13], RL = c[15];
    const auto residuals = [&](const double(&v)[4], double(&f)[4])
    {
        const auto current = [](const auto& law, double g, double k, double p)
        {
            double i, dG, dK, dP;
            law.currentAndDerivatives(g, k, p, i, dG, dK, dP);
            return i;
        };
        const double ig1 = current(*triode.gridCurrentModel, v[0], v[1], v[2]);
        const double ip1 = current(*triode.plateCurrentModel, v[0], v[1], v[2]);
        const double ig2 = current(*triode.gridCurrentModel, v[2], v[3], B2);
        const double ip2 = current(*triode.plateCurrentModel, v[2], v[3], B2);
        f[0] = (x - v[0]) / Rg - ig1;
        f[1] = v[1] / Rk1 - ig1 - ip1;
        f[2] = (B1 - v[2]) / Rp1 - ip1 - ig2;
        f[3] = v[3] / Rk2 - ip2 - ig2 + (std::isnan(loadedAt) ? 0.0 : (v[3] - loadedAt) / RL);
    };
    double v[4] = { start.vg1, start.vk1, start.vp1, start.vk2 };
    for (int iteration = 0; iteration < 200; ++iteration)
    {
        double f[4], j[4][5];
        residuals(v, f);
        for (int k = 0; k < 4; ++k)
        {
            double moved[4] = { v[0], v[1], v[2], v[3] }, g[4];
            const double h = 1e-7 * std::max(1.0, std::abs(v[k]));
            moved[k] += h;
            residuals(moved, g);
            for (int r = 0; r < 4; ++r)
                j[r][k] = (g[r] - f[r]) / h;
        }
        for (int r = 0; r < 4; ++r)
            j[r][4] = f[r];
        for (int p = 0; p < 4; ++p)
        {
            int best = p;
            for (int r = p + 1; r < 4; ++r)
                if (std::abs(j[r][p]) > std::abs(j[best][p]))
                    best = r;
            for (int k = 0; k < 5; ++k)
                std::swap(j[p][k], j[best][k]);
            for (int r = 0; r < 4; ++r)
                if (r != p)
                {
                    const double factor = j[r][p] / j[p][p];
                    for (int k = p; k < 5; ++k)
                        j[r][k] -= factor * j[p][k];
                }
        }
        for (int k = 0; k < 4; ++k)
            v[k] -= j[k][4] / j[k][k];
    }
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
} // namespace CoupledStageReference
