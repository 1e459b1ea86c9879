#include "dsp/valves/TransferCurve.h"

#include <algorithm>
#include <utility>

namespace Vantor
{

CubicInterpolator<double, 2> TransferCurve::makeSpline(std::vector<double>&& xValues, std::vector<double>&& yValues)
{
    const size_t n = std::min(xValues.size(), yValues.size());
    xValues.resize(n);
    yValues.resize(n);

    // A spline needs two points: a lone point becomes a flat segment of unit width.
    if (n == 0)
    {
        xValues.push_back(0.0);
        yValues.push_back(0.0);
    }
    if (xValues.size() == 1)
    {
        xValues.push_back(xValues[0] + 1.0);
        yValues.push_back(yValues[0]);
    }

    return CubicInterpolator<double, 2>(std::move(xValues), std::move(yValues));
}

TransferCurve::TransferCurve(std::vector<double>&& xValues, std::vector<double>&& yValues)
    : spline(makeSpline(std::move(xValues), std::move(yValues)))
{
    const int n = spline.getNumPoints();
    const double x0 = spline.getX(0), x1 = spline.getX(1), y0 = spline.getY(0), y1 = spline.getY(1);
    const double xm = spline.getX(n - 2), xn = spline.getX(n - 1), ym = spline.getY(n - 2), yn = spline.getY(n - 1);

    lowSlope = (y0 - y1) / (x0 - x1);
    lowIntercept = -(y0 * x1 - y1 * x0) / (x0 - x1);
    highSlope = (ym - yn) / (xm - xn);
    highIntercept = -(ym * xn - yn * xm) / (xm - xn);
    firstX = x0;
    lastX = xn;
}

TransferCurve::TransferCurve(const double* xValues, const double* yValues, int n)
    : TransferCurve(std::vector<double>(xValues, xValues + std::max(n, 0)),
                    std::vector<double>(yValues, yValues + std::max(n, 0)))
{
}

} // namespace Vantor
