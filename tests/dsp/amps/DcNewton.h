#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

// Newton on N node equations, residuals (x, f) filling f(x), with a forward-difference Jacobian: the references'
// own solve of a circuit at rest, independent of the stages' solvers and of the laws' derivative calls. 200
// iterations from a start near the solution reach the rounding of the residuals.
template <int N, typename Residuals>
void solveByNewton(double (&x)[N], Residuals&& residuals)
{
    for (int iteration = 0; iteration < 200; ++iteration)
    {
        double f[N], j[N][N + 1];
        residuals(x, f);
        for (int k = 0; k < N; ++k)
        {
            double moved[N], g[N];
            std::copy(x, x + N, moved);
            const double h = 1e-7 * std::max(1.0, std::abs(x[k]));
            moved[k] += h;
            residuals(moved, g);
            for (int r = 0; r < N; ++r)
                j[r][k] = (g[r] - f[r]) / h;
        }
        for (int r = 0; r < N; ++r)
            j[r][N] = f[r];
        for (int p = 0; p < N; ++p)
        {
            int best = p;
            for (int r = p + 1; r < N; ++r)
                if (std::abs(j[r][p]) > std::abs(j[best][p]))
                    best = r;
            for (int k = 0; k <= N; ++k)
                std::swap(j[p][k], j[best][k]);
            for (int r = 0; r < N; ++r)
                if (r != p)
                {
                    const double factor = j[r][p] / j[p][p];
                    for (int k = p; k <= N; ++k)
                        j[r][k] -= factor * j[p][k];
                }
        }
        for (int k = 0; k < N; ++k)
            x[k] -= j[k][N] / j[k][k];
    }
}

// A triode law's current at (grid, cathode, plate).
template <typename Law>
double lawCurrent(const Law& law, double grid, double cathode, double plate)
{
    double i, dG, dK, dP;
    law.currentAndDerivatives(grid, cathode, plate, i, dG, dK, dP);
    return i;
}

// A per-sample triode solver's circuit at rest (record: supply, grid resistor, plate resistor, cathode resistor,
// ...): its capacitors carry no current and its grid returns to 0 V through its resistor, so grid (0 - Vg) / R1 =
// Ig, plate (B - Vp) / Rp = Ip, cathode Ip + Ig = Vk / Rk.
struct TriodeRest
{
    double grid, plate, cathode;
};

template <typename Triode>
TriodeRest triodeAtRest(const Triode& triode, const double* record)
{
    const double B = record[0], R1 = record[1], Rp = record[2], Rk = record[3];
    double v[3] = { 0.0, 0.6 * B, 1.5 }; // grid, plate, cathode
    solveByNewton(v,
                  [&](const double(&u)[3], double(&f)[3])
                  {
                      const double ig = lawCurrent(*triode.gridCurrentModel, u[0], u[2], u[1]);
                      const double ip = lawCurrent(*triode.plateCurrentModel, u[0], u[2], u[1]);
                      f[0] = -u[0] / R1 - ig;
                      f[1] = (B - u[1]) / Rp - ip;
                      f[2] = ip + ig - u[2] / Rk;
                  });
    return { v[0], v[1], v[2] };
}

// Where a settled solver's voltages (grid, plate, cathode, output) should be; failures name the stage.
template <typename Solver>
void expectRestsAt(const Solver& solver, const TriodeRest& rest, const char* stage)
{
    const double* v = solver.getVoltages();
    EXPECT_NEAR(v[0], rest.grid, 1e-6) << stage << "'s grid";
    EXPECT_NEAR(v[1], rest.plate, 1e-4) << stage << "'s plate";
    EXPECT_NEAR(v[2], rest.cathode, 1e-6) << stage << "'s cathode";
    EXPECT_NEAR(v[3], 0.0, 1e-6) << stage << "'s output";
}
