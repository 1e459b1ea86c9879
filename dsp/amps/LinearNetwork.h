#pragma once

#include "foundation/MathConstants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <utility>

namespace Vantor
{

// A small linear circuit of resistors, capacitors and voltage-controlled current sources, driven by
// one 1 V source behind a resistance, whose node voltages are ratios of polynomials in s.
//
// The polynomials come from the nodal equations Y(s) v = i: the denominator is det Y(s) and the
// numerator of a node's voltage is that voltage times det Y(s) (Cramer's rule). Both are evaluated at
// evenly spaced points on circles in the s plane and turned into coefficients by a discrete Fourier
// transform, so no symbolic expansion is needed when a knob moves. On a circle of radius r the error
// of the coefficient of s^k is about the rounding of the largest value on the circle divided by r^k;
// each coefficient is taken from the circle where that is smallest, which keeps every one of them to
// nearly full precision for corners anywhere from below 1 Hz to above 1 MHz. Fixed-size storage:
// nothing allocates.
template <int numNodes>
class LinearNetwork
{
public:
    static constexpr int ground = -1;

    void resistor(int a, int b, double ohms) { stamp(conductances, a, b, 1.0 / ohms); }
    void capacitor(int a, int b, double farads) { stamp(capacitances, a, b, farads); }

    // A current gm (V(plus) - V(minus)) through the element from node `from` to node `to`.
    void transconductance(int from, int to, int plus, int minus, double gm)
    {
        add(conductances, from, plus, gm);
        add(conductances, from, minus, -gm);
        add(conductances, to, plus, -gm);
        add(conductances, to, minus, gm);
    }

    // The 1 V source, behind `ohms`, feeds node.
    void source(int node, double ohms)
    {
        resistor(node, ground, ohms);
        injection[static_cast<size_t>(node)] = 1.0 / ohms;
    }

    // V(node) as numerator / denominator in ascending powers of s with degree below size; the network
    // must have fewer than size capacitors, and every node a resistive path to ground (so that the
    // denominator's constant term, to which both are scaled as 1, is not 0).
    template <std::size_t size>
    void transferFunction(int node, std::array<double, size>& numerator, std::array<double, size>& denominator) const
    {
        std::array<double, size> numeratorError, denominatorError;
        numeratorError.fill(HUGE_VAL);
        denominatorError.fill(HUGE_VAL);

        for (double radius : radii)
        {
            std::array<double, size> num, den;
            double numPeak, denPeak;
            coefficientsOnCircle(node, radius, num, den, numPeak, denPeak);
            double power = 1.0;
            for (std::size_t k = 0; k < size; ++k)
            {
                if (numPeak / power < numeratorError[k])
                {
                    numeratorError[k] = numPeak / power;
                    numerator[k] = num[k];
                }
                if (denPeak / power < denominatorError[k])
                {
                    denominatorError[k] = denPeak / power;
                    denominator[k] = den[k];
                }
                power *= radius;
            }
        }

        const double scale = 1.0 / denominator[0];
        for (std::size_t k = 0; k < size; ++k)
        {
            numerator[k] *= scale;
            denominator[k] *= scale;
        }
    }

private:
    using Matrix = std::array<std::array<double, numNodes>, numNodes>;

    static void add(Matrix& m, int row, int column, double value)
    {
        if (row != ground && column != ground)
            m[static_cast<size_t>(row)][static_cast<size_t>(column)] += value;
    }

    static void stamp(Matrix& m, int a, int b, double value)
    {
        add(m, a, a, value);
        add(m, b, b, value);
        add(m, a, b, -value);
        add(m, b, a, -value);
    }

    // Angular frequencies of 1 Hz to 1 MHz, a factor of 10^1.5 apart.
    static constexpr double radii[] = { 6.283185307179586, 198.69176531592203, 6283.185307179586, 198691.76531592203,
                                        6283185.307179586 };

    // The coefficients found from evenly spaced points on one circle, with the largest magnitude of
    // each polynomial there.
    template <std::size_t size>
    void coefficientsOnCircle(int node, double radius, std::array<double, size>& numerator,
                              std::array<double, size>& denominator, double& numeratorPeak,
                              double& denominatorPeak) const
    {
        constexpr int points = 2 * static_cast<int>(size);
        using Complex = std::complex<double>;
        std::array<Complex, size> num{}, den{};
        numeratorPeak = denominatorPeak = 0.0;

        for (int m = 0; m < points; ++m)
        {
            const double angle = 2.0 * pi<double> * m / points;
            const Complex unit(std::cos(angle), std::sin(angle));
            Complex determinant;
            const Complex value = solveAt(radius * unit, node, determinant) * determinant;
            numeratorPeak = std::max(numeratorPeak, std::abs(value));
            denominatorPeak = std::max(denominatorPeak, std::abs(determinant));

            // The inverse transform: coefficient k gathers value * unit^-k.
            Complex rotation = 1.0;
            for (std::size_t k = 0; k < size; ++k)
            {
                den[k] += determinant * rotation;
                num[k] += value * rotation;
                rotation *= std::conj(unit);
            }
        }

        double power = static_cast<double>(points);
        for (std::size_t k = 0; k < size; ++k)
        {
            denominator[k] = den[k].real() / power;
            numerator[k] = num[k].real() / power;
            power *= radius;
        }
    }

    static bool isZero(std::complex<double> z) { return z.real() == 0.0 && z.imag() == 0.0; }

    // target -= x * y with the product's own arithmetic, without its check for an infinite part (every entry here is
    // finite, where that check never changes a bit).
    static void subtractProduct(std::complex<double>& target, std::complex<double> x, std::complex<double> y)
    {
        const double re = x.real() * y.real() - x.imag() * y.imag();
        const double im = x.real() * y.imag() + x.imag() * y.real();
        target = { target.real() - re, target.imag() - im };
    }

    // Solves Y(s) v = i by elimination with partial pivoting; returns v[node] and det Y(s).
    std::complex<double> solveAt(std::complex<double> s, int node, std::complex<double>& determinant) const
    {
        using Complex = std::complex<double>;
        std::array<std::array<Complex, numNodes + 1>, numNodes> a;
        for (int r = 0; r < numNodes; ++r)
        {
            for (int c = 0; c < numNodes; ++c)
                a[static_cast<size_t>(r)][static_cast<size_t>(c)] =
                    conductances[static_cast<size_t>(r)][static_cast<size_t>(c)] +
                    s * capacitances[static_cast<size_t>(r)][static_cast<size_t>(c)];
            a[static_cast<size_t>(r)][numNodes] = injection[static_cast<size_t>(r)];
        }

        // A nodal matrix is mostly exact zeros: an entry that is 0 can neither win the pivot search (every magnitude is
        // 0 or more) nor change a nonzero entry when it is eliminated or multiplied in, so each such step is left out.
        determinant = 1.0;
        for (int p = 0; p < numNodes; ++p)
        {
            int best = p;
            double bestMagnitude = std::abs(a[static_cast<size_t>(p)][static_cast<size_t>(p)]);
            for (int r = p + 1; r < numNodes; ++r)
                if (!isZero(a[static_cast<size_t>(r)][static_cast<size_t>(p)]))
                    if (const double magnitude = std::abs(a[static_cast<size_t>(r)][static_cast<size_t>(p)]);
                        magnitude > bestMagnitude)
                    {
                        best = r;
                        bestMagnitude = magnitude;
                    }
            if (best != p)
            {
                std::swap(a[static_cast<size_t>(best)], a[static_cast<size_t>(p)]);
                determinant = -determinant;
            }
            const Complex pivot = a[static_cast<size_t>(p)][static_cast<size_t>(p)];
            determinant *= pivot;

            int columns[numNodes + 1];
            int numColumns = 0;
            for (int c = p; c <= numNodes; ++c)
                if (!isZero(a[static_cast<size_t>(p)][static_cast<size_t>(c)]))
                    columns[numColumns++] = c;
            for (int r = p + 1; r < numNodes; ++r)
            {
                if (isZero(a[static_cast<size_t>(r)][static_cast<size_t>(p)]))
                    continue;
                const Complex f = a[static_cast<size_t>(r)][static_cast<size_t>(p)] / pivot;
                for (int k = 0; k < numColumns; ++k)
                    subtractProduct(a[static_cast<size_t>(r)][static_cast<size_t>(columns[k])], f,
                                    a[static_cast<size_t>(p)][static_cast<size_t>(columns[k])]);
            }
        }

        std::array<Complex, numNodes> v;
        for (int r = numNodes - 1; r >= 0; --r)
        {
            Complex sum = a[static_cast<size_t>(r)][numNodes];
            for (int c = r + 1; c < numNodes; ++c)
                if (!isZero(a[static_cast<size_t>(r)][static_cast<size_t>(c)]))
                    subtractProduct(sum, a[static_cast<size_t>(r)][static_cast<size_t>(c)], v[static_cast<size_t>(c)]);
            v[static_cast<size_t>(r)] = sum / a[static_cast<size_t>(r)][static_cast<size_t>(r)];
        }
        return v[static_cast<size_t>(node)];
    }

    Matrix conductances{}, capacitances{};
    std::array<double, numNodes> injection{};
};

} // namespace Vantor
