#pragma once

#include "foundation/MathConstants.h"

#include <complex>
#include <utility>
#include <vector>

// A linear network solved by nodal analysis at one frequency: the reference for the stage
// filters' closed-form coefficients. Node 0 is the source, driven with 1 V; -1 is ground.
class NodalNetwork
{
public:
    using Complex = std::complex<double>;

    NodalNetwork(int numNodes, double frequency)
        : n(numNodes), s(0.0, 2.0 * Vantor::pi<double> * frequency), y(static_cast<size_t>(n * n), 0.0)
    {
    }

    void resistor(int a, int b, double ohms) { admittance(a, b, 1.0 / ohms); }
    void capacitor(int a, int b, double farads) { admittance(a, b, s * farads); }

    // A current g V(control) through the element from node `from` to node `to`.
    void controlledCurrent(int from, int to, int control, double g)
    {
        if (control < 0)
            return;
        if (from >= 0)
            at(from, control) += g;
        if (to >= 0)
            at(to, control) -= g;
    }

    // A current gm * (V(controlPlus) - V(controlMinus)) flowing from node a through the source to
    // node b: a valve's small-signal plate current, from plate to cathode.
    void transconductance(int a, int b, int controlPlus, int controlMinus, double gm)
    {
        controlledCurrent(a, b, controlPlus, gm);
        controlledCurrent(a, b, controlMinus, -gm);
    }

    // Voltage at node k for 1 V at node 0.
    Complex solve(int k) const
    {
        // Unknowns are nodes 1..n-1; node 0's column moves to the right-hand side.
        const int m = n - 1;
        std::vector<Complex> a(static_cast<size_t>(m * (m + 1)));
        for (int r = 0; r < m; ++r)
        {
            for (int c = 0; c < m; ++c)
                a[static_cast<size_t>(r * (m + 1) + c)] = at(r + 1, c + 1);
            a[static_cast<size_t>(r * (m + 1) + m)] = -at(r + 1, 0);
        }
        for (int p = 0; p < m; ++p)
        {
            int best = p;
            for (int r = p + 1; r < m; ++r)
                if (std::abs(a[static_cast<size_t>(r * (m + 1) + p)]) >
                    std::abs(a[static_cast<size_t>(best * (m + 1) + p)]))
                    best = r;
            for (int c = 0; c <= m; ++c)
                std::swap(a[static_cast<size_t>(p * (m + 1) + c)], a[static_cast<size_t>(best * (m + 1) + c)]);
            for (int r = 0; r < m; ++r)
            {
                if (r == p)
                    continue;
                const Complex f = a[static_cast<size_t>(r * (m + 1) + p)] / a[static_cast<size_t>(p * (m + 1) + p)];
                for (int c = p; c <= m; ++c)
                    a[static_cast<size_t>(r * (m + 1) + c)] -= f * a[static_cast<size_t>(p * (m + 1) + c)];
            }
        }
        return a[static_cast<size_t>((k - 1) * (m + 1) + m)] / a[static_cast<size_t>((k - 1) * (m + 1) + (k - 1))];
    }

private:
    Complex& at(int r, int c) { return y[static_cast<size_t>(r * n + c)]; }
    Complex at(int r, int c) const { return y[static_cast<size_t>(r * n + c)]; }

    void admittance(int a, int b, Complex g)
    {
        if (a >= 0)
            at(a, a) += g;
        if (b >= 0)
            at(b, b) += g;
        if (a >= 0 && b >= 0)
        {
            at(a, b) -= g;
            at(b, a) -= g;
        }
    }

    int n;
    Complex s;
    std::vector<Complex> y;
};
