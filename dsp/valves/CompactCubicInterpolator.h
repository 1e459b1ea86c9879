#pragma once

#include "dsp/valves/CubicInterpolator.h"

#include <utility>
#include <vector>

namespace Vantor
{

// The spline of CubicInterpolator kept in its smallest exact form: the values and the second
// derivatives at the points, half of what the interval coefficients take. Evaluating rebuilds
// one interval's cubic with CubicInterpolator's own arithmetic, so both give the same value bit
// for bit; the rebuild costs three divisions, so this form is for curves that are held rather
// than read per sample.
template <typename FloatType, int ZeroEndDerivative>
class CompactCubicInterpolator
{
    using Spline = CubicInterpolator<FloatType, ZeroEndDerivative>;

public:
    using Inputs = SharedInputs<FloatType>;

    // Reads as many inputs as there are values (at least two).
    CompactCubicInterpolator(Inputs xValues, std::vector<FloatType> yValues)
        : x(std::move(xValues)), y(std::move(yValues)),
          m(Spline::secondDerivatives(x.data(), y.data(), static_cast<int>(y.size()))),
          inverseSpacing(static_cast<FloatType>(1) / (x.data()[1] - x.data()[0]))
    {
    }

    int getNumPoints() const noexcept { return static_cast<int>(y.size()); }
    FloatType getX(int i) const noexcept { return x.data()[i]; }
    FloatType getY(int i) const noexcept { return y[static_cast<size_t>(i)]; }
    const Inputs& getInputs() const noexcept { return x; }

    // As CubicInterpolator::evaluateInside.
    FloatType evaluateInside(FloatType v) const noexcept
    {
        const FloatType* xs = x.data();
        const int k = Spline::intervalAt((v - xs[0]) * inverseSpacing, getNumPoints() - 2);
        const size_t i = static_cast<size_t>(k);
        FloatType c[4];
        Spline::intervalCoefficients(xs[k], xs[k + 1], y[i], y[i + 1], m[i], m[i + 1], c);
        return Spline::cubicAt(c, (v - xs[k]) * inverseSpacing);
    }

private:
    Inputs x;
    std::vector<FloatType> y, m;
    FloatType inverseSpacing;
};

} // namespace Vantor
