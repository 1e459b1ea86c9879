#pragma once

#include <cmath>
#include <cstdint>

namespace Vantor
{

// Curves between a normalised value and a plain fraction, selected by type:
//   0 (and any type outside 1..7) linear
//   1 slow then fast, A(x) = x / (s - (s - 1) x); s = 9 puts the midpoint at 0.1
//   2 fast then slow, B(x) = s x / ((s - 1) x + 1), the inverse of A
//   3 steep around the middle, flat at the ends; 4 the opposite
//   5, 6 broken lines through (0, 0), (p, c), (1, 1) and its mirror, where
//        p = s for s < 1, else 0.5, and c is the break value
//   7 quantised into round(s) steps, each mapped to its centre
// Pure and allocation-free: the crossfaders call them once per sample on the
// audio thread. The arithmetic is done in T.
namespace CurveDetail
{

template <typename T>
T slowThenFast(T x, T s)
{
    return x / (s - (s - static_cast<T>(1)) * x);
}

template <typename T>
T fastThenSlow(T x, T s)
{
    return s * x / ((s - static_cast<T>(1)) * x + static_cast<T>(1));
}

template <typename T>
T breakPoint(T shape)
{
    return shape < static_cast<T>(1) ? shape : static_cast<T>(0.5);
}

// Broken line through (0, 0), (p, c), (1, 1).
template <typename T>
T throughBreak(T x, T p, T c)
{
    if (x <= p)
        return x / p * c;
    return (x - p) * ((c - static_cast<T>(1)) / (p - static_cast<T>(1))) + c;
}

// Broken line through (0, 0), (c, p), (1, 1).
template <typename T>
T backThroughBreak(T y, T p, T c)
{
    if (y <= c)
        return p * y / c;
    return ((p - static_cast<T>(1)) * y + c - p) / (c - static_cast<T>(1));
}

template <typename T>
bool breakIsDegenerate(T p, T c)
{
    return c == static_cast<T>(1) || c == static_cast<T>(0) || p == static_cast<T>(0);
}

template <typename T>
T steps(T x, T shape)
{
    const T numSteps = std::nearbyint(shape);
    const T product = x * numSteps;
    // Undefined for fewer than one step; also keep the conversion below defined.
    if (!(numSteps >= static_cast<T>(1)) || !(std::fabs(product) < static_cast<T>(1 << 30)))
        return x;
    int step = static_cast<int>(product);
    if (step >= static_cast<int>(numSteps))
        --step;
    const T width = static_cast<T>(1) / numSteps;
    return static_cast<T>(0.5) * width + static_cast<T>(step) * width;
}

template <typename T>
T forward(T x, int32_t curveType, T shape, T breakValue)
{
    switch (curveType)
    {
        case 1:
            return slowThenFast(x, shape);
        case 2:
            return fastThenSlow(x, shape);
        case 3:
            return x < static_cast<T>(0.5)
                       ? static_cast<T>(0.5) * slowThenFast(static_cast<T>(2) * x, shape)
                       : static_cast<T>(0.5) *
                             (static_cast<T>(1) + fastThenSlow(static_cast<T>(2) * x - static_cast<T>(1), shape));
        case 4:
            return x < static_cast<T>(0.5)
                       ? static_cast<T>(0.5) * fastThenSlow(static_cast<T>(2) * x, shape)
                       : static_cast<T>(0.5) *
                             (static_cast<T>(1) + slowThenFast(static_cast<T>(2) * x - static_cast<T>(1), shape));
        case 5:
        case 6:
        {
            const T p = breakPoint(shape);
            if (breakIsDegenerate(p, breakValue))
                return x;
            return curveType == 5 ? throughBreak(x, p, breakValue) : backThroughBreak(x, p, breakValue);
        }
        case 7:
            return steps(x, shape);
        default:
            return x;
    }
}

template <typename T>
T inverse(T y, int32_t curveType, T shape, T breakValue)
{
    switch (curveType)
    {
        case 1:
            return fastThenSlow(y, shape);
        case 2:
            return slowThenFast(y, shape);
        case 3:
            return y < static_cast<T>(0.5)
                       ? static_cast<T>(0.5) * fastThenSlow(static_cast<T>(2) * y, shape)
                       : static_cast<T>(0.5) *
                             (static_cast<T>(1) + slowThenFast(static_cast<T>(2) * y - static_cast<T>(1), shape));
        case 4:
            return y < static_cast<T>(0.5)
                       ? static_cast<T>(0.5) * slowThenFast(static_cast<T>(2) * y, shape)
                       : static_cast<T>(0.5) *
                             (static_cast<T>(1) + fastThenSlow(static_cast<T>(2) * y - static_cast<T>(1), shape));
        case 5:
        case 6:
        {
            const T p = breakPoint(shape);
            if (breakIsDegenerate(p, breakValue))
                return y;
            return curveType == 5 ? backThroughBreak(y, p, breakValue) : throughBreak(y, p, breakValue);
        }
        default:
            return y; // a step centre lies in its own step, so type 7 inverts to itself
    }
}

} // namespace CurveDetail

inline float mapThroughCurve(float x, int32_t curveType, float shape, float breakValue)
{
    return CurveDetail::forward<float>(x, curveType, shape, breakValue);
}

inline double mapThroughCurve(double x, int32_t curveType, double shape, double breakValue)
{
    return CurveDetail::forward<double>(x, curveType, shape, breakValue);
}

inline float mapThroughCurveInverse(float y, int32_t curveType, float shape, float breakValue)
{
    return CurveDetail::inverse<float>(y, curveType, shape, breakValue);
}

inline double mapThroughCurveInverse(double y, int32_t curveType, double shape, double breakValue)
{
    return CurveDetail::inverse<double>(y, curveType, shape, breakValue);
}

} // namespace Vantor
