#pragma once

#include "dsp/valves/CompactCubicInterpolator.h"
#include "dsp/valves/CubicInterpolator.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

namespace Vantor
{

// A static curve tabulated at uniformly spaced inputs: a natural cubic spline inside
// the table, continued below and above it by the lines through its two end points on
// each side. Stages build one once and then only read it. Spline is the form the
// spline is kept in (TransferCurve and HeldTransferCurve below).
template <typename Spline>
class BasicTransferCurve
{
public:
    using Inputs = SharedInputs<double>;

    // Takes the arrays over. Fewer than two points give a constant curve.
    BasicTransferCurve(std::vector<double>&& xValues, std::vector<double>&& yValues);

    // Copies n points.
    BasicTransferCurve(const double* xValues, const double* yValues, int n);

    // Reads as many inputs of a shared table as there are values, and shares the table.
    BasicTransferCurve(Inputs xValues, std::vector<double>&& yValues);

    // Tabulates sampleAt (x) at x = lower, lower + step, ... over the whole steps that
    // span lower..upper. The inputs are accumulated step by step, in order, so a
    // sampler may carry its solver state from one point to the next.
    template <typename Sampler>
    static std::unique_ptr<BasicTransferCurve> tabulate(double lower, double upper, double step, Sampler&& sampleAt)
    {
        const int intervals = static_cast<int>(std::nearbyint(std::abs(upper - lower) / step));
        std::vector<double> xs, ys;
        xs.reserve(static_cast<size_t>(intervals) + 1);
        ys.reserve(static_cast<size_t>(intervals) + 1);

        double x = lower;
        for (int i = 0; i <= intervals; ++i, x += step)
        {
            xs.push_back(x);
            ys.push_back(sampleAt(x));
        }

        return std::make_unique<BasicTransferCurve>(std::move(xs), std::move(ys));
    }

    // What evaluating reads, copied out so that a block loop holds it in locals (the curve must
    // outlive it).
    struct Reader
    {
        double lowSlope, lowIntercept, highSlope, highIntercept, firstX, lastX;
        typename Spline::Reader spline;

        double operator()(double v) const noexcept { return evaluate(*this, v); }
    };

    Reader reader() const noexcept
    {
        return { lowSlope, lowIntercept, highSlope, highIntercept, firstX, lastX, spline.reader() };
    }

    double operator()(double v) const noexcept { return evaluate(*this, v); }

    int getNumPoints() const noexcept { return spline.getNumPoints(); }
    double getX(int i) const noexcept { return spline.getX(i); }
    double getY(int i) const noexcept { return spline.getY(i); }
    double getLowSlope() const noexcept { return lowSlope; }
    double getHighSlope() const noexcept { return highSlope; }
    // The table the inputs are read from, for curves over the same inputs to share.
    const Inputs& getInputs() const noexcept { return spline.getInputs(); }

private:
    // The curve at v from a curve or a reader, which name their fields alike; the spline's fields are
    // read only inside the table.
    template <typename Fields>
    static double evaluate(const Fields& f, double v) noexcept
    {
        if (f.firstX >= v)
            return f.lowSlope * v + f.lowIntercept;
        if (v >= f.lastX)
            return f.highSlope * v + f.highIntercept;
        return f.spline.evaluateInside(v);
    }

    static Spline makeSpline(std::vector<double>&& xValues, std::vector<double>&& yValues);
    static Spline makeSpline(Inputs xValues, std::vector<double>&& yValues);
    void setEndLines();

    double lowSlope, lowIntercept, highSlope, highIntercept;
    Spline spline;
    double firstX, lastX;
};

// The curve the stages read per sample.
using TransferCurve = BasicTransferCurve<CubicInterpolator<double, 2>>;

// The same curve at half the memory of its spline, for curves that are held but not read per
// sample: it gives what a TransferCurve through the same points gives, bit for bit, at the cost
// of rebuilding an interval's cubic at every evaluation.
using HeldTransferCurve = BasicTransferCurve<CompactCubicInterpolator<double, 2>>;

} // namespace Vantor
