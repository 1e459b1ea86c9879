#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace Vantor
{

// Cubic spline through points of uniform input spacing. ZeroEndDerivative names the
// derivative that vanishes at both ends; 2 gives the natural spline. Every interval
// keeps its cubic in the normalised position t = (x - x[k]) / h, and the index of an
// input is found from the first spacing alone.
template <typename FloatType, int ZeroEndDerivative>
class CubicInterpolator
{
    static_assert(ZeroEndDerivative == 2, "only natural end conditions are implemented");

public:
    // Takes both arrays over; they must have the same length of at least two.
    CubicInterpolator(std::vector<FloatType>&& xValues, std::vector<FloatType>&& yValues)
        : x(std::move(xValues)), y(std::move(yValues))
    {
        const int n = getNumPoints();
        inverseSpacing = FloatType(1) / (x[1] - x[0]);
        coefficients.resize(4 * static_cast<size_t>(n - 1));

        std::vector<FloatType> m(static_cast<size_t>(n), FloatType(0)), u(static_cast<size_t>(n), FloatType(0));

        for (int i = 1; i < n - 1; ++i)
        {
            const FloatType sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
            const FloatType p = sig * m[i - 1] + FloatType(2);
            m[i] = (sig - FloatType(1)) / p;
            const FloatType d = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
            u[i] = (FloatType(6) * d / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
        }

        for (int i = n - 2; i >= 0; --i)
            m[i] = m[i] * m[i + 1] + u[i];

        for (int k = 0; k < n - 1; ++k)
        {
            const FloatType h = x[k + 1] - x[k];
            const FloatType h2 = h * h;
            FloatType* c = &coefficients[4 * static_cast<size_t>(k)];
            c[0] = y[k];
            c[1] = -h2 * m[k] / FloatType(3) - y[k] + y[k + 1] - h2 * m[k + 1] / FloatType(6);
            c[2] = h2 * m[k] / FloatType(2);
            c[3] = h2 * (m[k + 1] - m[k]) / FloatType(6);
        }
    }

    int getNumPoints() const noexcept { return static_cast<int>(x.size()); }
    FloatType getX(int i) const noexcept { return x[static_cast<size_t>(i)]; }
    FloatType getY(int i) const noexcept { return y[static_cast<size_t>(i)]; }

    // What evaluating reads, copied out so that a block loop holds it in locals (the spline must
    // outlive it).
    struct Reader
    {
        const FloatType* x;
        const FloatType* coefficients;
        FloatType firstX, inverseSpacing;
        int lastInterval;

        FloatType evaluateInside(FloatType v) const noexcept
        {
            const FloatType position = (v - firstX) * inverseSpacing;

            int k = 0;
            if (position >= FloatType(lastInterval))
                k = lastInterval;
            else if (position > FloatType(0))
                k = static_cast<int>(position);

            const FloatType t = (v - x[k]) * inverseSpacing;
            const FloatType* c = coefficients + 4 * static_cast<size_t>(k);
            return ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
        }
    };

    Reader reader() const noexcept
    {
        return { x.data(), coefficients.data(), x[0], inverseSpacing, getNumPoints() - 2 };
    }

    // The spline at v for x[0] < v < x[n-1]; the interval index is clamped to the table,
    // and an input that is not a number reads the first interval.
    FloatType evaluateInside(FloatType v) const noexcept { return reader().evaluateInside(v); }

private:
    std::vector<FloatType> x, y;
    std::vector<FloatType> coefficients;
    FloatType inverseSpacing;
};

} // namespace Vantor
