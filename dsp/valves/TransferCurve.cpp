/*
 * Turns a set of points into a curve: it settles how many points count, hands them to the spline,
 * then derives the lines that continue the curve beyond the table. The lines are read back from
 * the finished spline, so setEndLines must run after makeSpline.
 */
#include "dsp/valves/TransferCurve.h"

#include <algorithm>
#include <utility>

namespace Vantor
{

template <typename Spline>
Spline BasicTransferCurve<Spline>::makeSpline(std::vector<double>&& xValues, std::vector<double>&& yValues)
{
    // Surplus entries of the longer array are dropped: 5 inputs with 3 values make a 3-point
    // curve.
    const size_t n = std::min(xValues.size(), yValues.size());
    xValues.resize(n);
    yValues.resize(n);

    // A spline needs two points: a lone point becomes a flat segment of unit width.
    if (n == 0)
    {
        xValues.push_back(0.0);
        yValues.push_back(0.0);
    }
    // An empty table arrives here as (0, 0) and gains (1, 0), so the curve is 0 everywhere; a lone
    // (2, 5) gains (3, 5).
    if (xValues.size() == 1)
    {
        xValues.push_back(xValues[0] + 1.0);
        yValues.push_back(yValues[0]);
    }

    return Spline(Inputs{ std::make_shared<const std::vector<double>>(std::move(xValues)) }, std::move(yValues));
}

template <typename Spline>
Spline BasicTransferCurve<Spline>::makeSpline(Inputs xValues, std::vector<double>&& yValues)
{
    if (yValues.size() >= 2)
        return Spline(std::move(xValues), std::move(yValues));

    // The shared table is const, so the inputs in use are copied and the vector form pads the
    // copy. The table must hold at least as many inputs as there are values.
    const double* xs = xValues.data();
    return makeSpline(std::vector<double>(xs, xs + yValues.size()), std::move(yValues));
}

template <typename Spline>
void BasicTransferCurve<Spline>::setEndLines()
{
    const int n = spline.getNumPoints();
    const double x0 = spline.getX(0), x1 = spline.getX(1), y0 = spline.getY(0), y1 = spline.getY(1);
    const double xm = spline.getX(n - 2), xn = spline.getX(n - 1), ym = spline.getY(n - 2), yn = spline.getY(n - 1);

    // Points (1, 3) and (2, 5) give slope 2 and intercept 1. The two inputs at either end must
    // differ, or these divisions are by zero. With just two points both lines coincide.
    lowSlope = (y0 - y1) / (x0 - x1);
    lowIntercept = -(y0 * x1 - y1 * x0) / (x0 - x1);
    highSlope = (ym - yn) / (xm - xn);
    highIntercept = -(ym * xn - yn * xm) / (xm - xn);
    firstX = x0;
    lastX = xn;
}

template <typename Spline>
BasicTransferCurve<Spline>::BasicTransferCurve(std::vector<double>&& xValues, std::vector<double>&& yValues)
    : spline(makeSpline(std::move(xValues), std::move(yValues)))
{
    setEndLines();
}

// A negative n counts as 0 and gives the constant zero curve.
template <typename Spline>
BasicTransferCurve<Spline>::BasicTransferCurve(const double* xValues, const double* yValues, int n)
    : BasicTransferCurve(std::vector<double>(xValues, xValues + std::max(n, 0)),
                         std::vector<double>(yValues, yValues + std::max(n, 0)))
{
}

template <typename Spline>
BasicTransferCurve<Spline>::BasicTransferCurve(Inputs xValues, std::vector<double>&& yValues)
    : spline(makeSpline(std::move(xValues), std::move(yValues)))
{
    setEndLines();
}

// The constructors of both forms; everything else is in the header.
using Evaluated = CubicInterpolator<double, 2>;
using Compact = CompactCubicInterpolator<double, 2>;
// The constructors are defined in this file, so a further spline form needs its own instantiations
// here to link.
template BasicTransferCurve<Evaluated>::BasicTransferCurve(std::vector<double>&&, std::vector<double>&&);
template BasicTransferCurve<Evaluated>::BasicTransferCurve(const double*, const double*, int);
template BasicTransferCurve<Evaluated>::BasicTransferCurve(Inputs, std::vector<double>&&);
template BasicTransferCurve<Compact>::BasicTransferCurve(std::vector<double>&&, std::vector<double>&&);
template BasicTransferCurve<Compact>::BasicTransferCurve(const double*, const double*, int);
template BasicTransferCurve<Compact>::BasicTransferCurve(Inputs, std::vector<double>&&);

} // namespace Vantor
