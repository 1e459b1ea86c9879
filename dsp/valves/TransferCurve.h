#pragma once

#include "dsp/valves/CubicInterpolator.h"

#include <vector>

namespace Vantor
{

/** A static curve tabulated at uniformly spaced inputs: a natural cubic spline inside
    the table, continued below and above it by the lines through its two end points on
    each side. Stages build one once and then only read it.
*/
class TransferCurve
{
public:
    /** Takes the arrays over. Fewer than two points give a constant curve. */
    TransferCurve (std::vector<double>&& xValues, std::vector<double>&& yValues);

    /** Copies n points. */
    TransferCurve (const double* xValues, const double* yValues, int n);

    double operator() (double v) const noexcept
    {
        if (firstX >= v)
            return lowSlope * v + lowIntercept;
        if (v >= lastX)
            return highSlope * v + highIntercept;
        return spline.evaluateInside (v);
    }

    int getNumPoints() const noexcept { return spline.getNumPoints(); }
    double getX (int i) const noexcept { return spline.getX (i); }
    double getY (int i) const noexcept { return spline.getY (i); }
    double getLowSlope() const noexcept { return lowSlope; }
    double getHighSlope() const noexcept { return highSlope; }

private:
    static CubicInterpolator<double, 2> makeSpline (std::vector<double>&& xValues, std::vector<double>&& yValues);

    double lowSlope, lowIntercept, highSlope, highIntercept;
    CubicInterpolator<double, 2> spline;
    double firstX, lastX;
};

} // namespace Vantor
