#pragma once

#include <cmath>
#include <utility>

namespace Vantor
{

// Solves a·x = b for a small dense system by Gaussian elimination with partial
// pivoting; a is destroyed and b becomes x. False when a is singular.
template <int N>
bool solveLinearSystem(double (&a)[N][N], double (&b)[N]) noexcept
{
    for (int column = 0; column < N; ++column)
    {
        int pivot = column;
        for (int row = column + 1; row < N; ++row)
            if (std::abs(a[row][column]) > std::abs(a[pivot][column]))
                pivot = row;

        if (!(a[pivot][column] != 0.0))
            return false;

        if (pivot != column)
        {
            for (int k = column; k < N; ++k)
                std::swap(a[pivot][k], a[column][k]);
            std::swap(b[pivot], b[column]);
        }

        for (int row = column + 1; row < N; ++row)
        {
            const double factor = a[row][column] / a[column][column];
            if (factor == 0.0)
                continue;
            for (int k = column + 1; k < N; ++k)
                a[row][k] -= factor * a[column][k];
            b[row] -= factor * b[column];
        }
    }

    for (int row = N - 1; row >= 0; --row)
    {
        double sum = b[row];
        for (int k = row + 1; k < N; ++k)
            sum -= a[row][k] * b[k];
        b[row] = sum / a[row][row];
    }

    return true;
}

// How a Newton solve ended.
struct NewtonOutcome
{
    int iterations;
    bool converged; // every update of the last iteration was within the tolerance
    bool finite;    // false when a step was refused for being singular or non-finite
};

// Newton-Raphson on N unknowns, each iteration's update from step (x, d), which fills the update d
// and returns false when the iteration's linear system is singular; x := x - d. The solve stops once
// every |d| is within the tolerance or after maxIterations. A step that is singular or would leave x
// non-finite is not taken, so x always holds the last finite iterate.
template <int N, typename Step>
NewtonOutcome iterateNewton(double (&x)[N], int maxIterations, Step&& step, double tolerance = 1e-6) noexcept
{
    for (int iteration = 1; iteration <= maxIterations; ++iteration)
    {
        double d[N];
        if (!step(x, d))
            return { iteration, false, false };

        // Unrolled: a per-sample solve runs these few unknowns two or three times a sample.
        double next[N];
        bool withinTolerance = true;
#pragma GCC unroll 8
        for (int k = 0; k < N; ++k)
        {
            next[k] = x[k] - d[k];
            if (!std::isfinite(next[k]))
                return { iteration, false, false };
            withinTolerance = withinTolerance && std::abs(d[k]) <= tolerance;
        }

#pragma GCC unroll 8
        for (int k = 0; k < N; ++k)
            x[k] = next[k];

        if (withinTolerance)
            return { iteration, true, true };
    }

    return { maxIterations, false, true };
}

// iterateNewton with the update from a Jacobian: evaluate (x, f, j) fills the residuals f(x) and
// their Jacobian j, and solve (j, f) solves j·d = f exactly, leaving d in f, false when j is singular.
template <int N, typename Evaluate, typename Solve>
NewtonOutcome solveNewtonWith(double (&x)[N], int maxIterations, Evaluate&& evaluate, Solve&& solve,
                              double tolerance = 1e-6) noexcept
{
    return iterateNewton(
        x, maxIterations,
        [&](const double(&at)[N], double(&d)[N])
        {
            double j[N][N];
            evaluate(at, d, j);
            return solve(j, d);
        },
        tolerance);
}

// solveNewtonWith and Gaussian elimination for any Jacobian.
template <int N, typename Evaluate>
NewtonOutcome solveNewton(double (&x)[N], int maxIterations, Evaluate&& evaluate, double tolerance = 1e-6) noexcept
{
    return solveNewtonWith(
        x, maxIterations, evaluate, [](double(&j)[N][N], double(&f)[N]) { return solveLinearSystem(j, f); }, tolerance);
}

// Bound on the 0.1 V steps of any walk that searches a stage's input range, so that a
// circuit whose output never settles cannot keep a constructor busy for ever. It lies
// far beyond the span of every shipped circuit.
constexpr int maxWalkSteps = 20000;

} // namespace Vantor
