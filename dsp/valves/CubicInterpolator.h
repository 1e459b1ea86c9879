#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Vantor
{

// Inputs a spline reads from a table that other curves may share: the table's values from first on.
template <typename FloatType>
struct SharedInputs
{
    std::shared_ptr<const std::vector<FloatType>> table;
    size_t first = 0;

    const FloatType* data() const noexcept { return table->data() + first; }
};

// Cubic spline through points of uniform input spacing. ZeroEndDerivative names the
// derivative that vanishes at both ends; 2 gives the natural spline. Every interval
// keeps its cubic in the normalised position t = (x - x[k]) / h, and the index of an
// input is found from the first spacing alone.
//
// The inputs are a table that other curves over the same inputs may share; the values
// are held once, as each interval's constant coefficient, and the last value beside them.
template <typename FloatType, int ZeroEndDerivative>
class CubicInterpolator
{
    static_assert(ZeroEndDerivative == 2, "only natural end conditions are implemented");

public:
    using Inputs = SharedInputs<FloatType>;

    // The spline's second derivative at every point of (x, y), n >= 2 points.
    static std::vector<FloatType> secondDerivatives(const FloatType* x, const FloatType* y, int n)
    {
        std::vector<FloatType> m(static_cast<size_t>(n), static_cast<FloatType>(0)),
            u(static_cast<size_t>(n), static_cast<FloatType>(0));

        for (int i = 1; i < n - 1; ++i)
        {
            const FloatType sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
            const FloatType p = sig * m[i - 1] + static_cast<FloatType>(2);
            m[i] = (sig - static_cast<FloatType>(1)) / p;
            const FloatType d = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
            u[i] = (static_cast<FloatType>(6) * d / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
        }

        for (int i = n - 2; i >= 0; --i)
            m[i] = m[i] * m[i + 1] + u[i];
        return m;
    }

    // The cubic of the interval from point k to point k + 1, given both points and their
    // second derivatives m: c[0] + c[1] t + c[2] t^2 + c[3] t^3.
    static void intervalCoefficients(FloatType xk, FloatType xk1, FloatType yk, FloatType yk1, FloatType mk,
                                     FloatType mk1, FloatType* c) noexcept
    {
        const FloatType h = xk1 - xk;
        const FloatType h2 = h * h;
        c[0] = yk;
        c[1] = -h2 * mk / static_cast<FloatType>(3) - yk + yk1 - h2 * mk1 / static_cast<FloatType>(6);
        c[2] = h2 * mk / static_cast<FloatType>(2);
        c[3] = h2 * (mk1 - mk) / static_cast<FloatType>(6);
    }

    // The interval of a normalised position (v - x[0]) / h: clamped to 0 .. lastInterval, and 0
    // for a position that is not a number.
    static int intervalAt(FloatType position, int lastInterval) noexcept
    {
        int k = 0;
        if (position >= static_cast<FloatType>(lastInterval))
            k = lastInterval;
        else if (position > static_cast<FloatType>(0))
            k = static_cast<int>(position);
        return k;
    }

    static FloatType cubicAt(const FloatType* c, FloatType t) noexcept
    {
        return ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
    }

    // Reads as many inputs as there are values (at least two).
    CubicInterpolator(Inputs xValues, const std::vector<FloatType>& yValues)
        : x(std::move(xValues)), xs(x.data()), lastInterval(static_cast<int>(yValues.size()) - 2)
    {
        const int n = static_cast<int>(yValues.size());
        const FloatType* ys = yValues.data();
        inverseSpacing = static_cast<FloatType>(1) / (xs[1] - xs[0]);
        lastY = ys[n - 1];
        coefficients.resize(4 * static_cast<size_t>(n - 1));

        const std::vector<FloatType> m = secondDerivatives(xs, ys, n);
        for (int k = 0; k < n - 1; ++k)
            intervalCoefficients(xs[k], xs[k + 1], ys[k], ys[k + 1], m[k], m[k + 1],
                                 &coefficients[4 * static_cast<size_t>(k)]);
    }

    int getNumPoints() const noexcept { return lastInterval + 2; }
    FloatType getX(int i) const noexcept { return xs[i]; }
    FloatType getY(int i) const noexcept
    {
        return i < getNumPoints() - 1 ? coefficients[4 * static_cast<size_t>(i)] : lastY;
    }
    const Inputs& getInputs() const noexcept { return x; }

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
            const int k = intervalAt((v - firstX) * inverseSpacing, lastInterval);
            const FloatType t = (v - x[k]) * inverseSpacing;
            return cubicAt(coefficients + 4 * static_cast<size_t>(k), t);
        }
    };

    Reader reader() const noexcept { return { xs, coefficients.data(), xs[0], inverseSpacing, lastInterval }; }

    // The spline at v for x[0] < v < x[n-1]; the interval index is clamped to the table,
    // and an input that is not a number reads the first interval.
    FloatType evaluateInside(FloatType v) const noexcept { return reader().evaluateInside(v); }

private:
    // x.data() kept at hand for the per-sample path: the table is shared and never changes, so a
    // copy of the spline may keep it too.
    Inputs x;
    const FloatType* xs;
    int lastInterval;
    std::vector<FloatType> coefficients;
    FloatType inverseSpacing, lastY;
};

} // namespace Vantor
