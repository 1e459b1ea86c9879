#pragma once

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
