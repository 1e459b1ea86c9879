#pragma once

#include "dsp/valves/Exponential.h"

#include <cmath>

namespace Vantor
{

// exp(x) of an argument that a Newton solve moves in small steps, from iterate to iterate and from sample to sample.
// A step of at most 1/32 multiplies the last value by a seventh-order Taylor series of the step, which is exact to
// double precision there (the first term left out is below 3e-17 of the result); a longer step, the first move and
// every refreshInterval-th short one take it afresh, so that rounding cannot pile up.
class TrackedExponential
{
public:
    static constexpr double smallStep = 1.0 / 32.0;
    static constexpr int refreshInterval = 4096;

    // The next move computes from scratch.
    void forget() noexcept { shortMoves = refreshInterval; }

    double moveTo(double x) noexcept
    {
        const double step = x - argument;
        argument = x;
        if (std::abs(step) <= smallStep && shortMoves < refreshInterval)
        {
            ++shortMoves;
            value *= taylorSeries(step);
            return value;
        }
        shortMoves = 0;
        value = exponential(x);
        return value;
    }

    double getArgument() const noexcept { return argument; }
    // exp(argument).
    double getValue() const noexcept { return value; }

private:
    // 1 + s + ... + s^7/7!, in Estrin's order: pairs of terms side by side, so that the chain a Newton step waits on
    // is four products deep instead of Horner's seven.
    static double taylorSeries(double s) noexcept
    {
        const double s2 = s * s;
        const double low = (1.0 + s) + s2 * (1.0 / 2.0 + s * (1.0 / 6.0));
        const double high = (1.0 / 24.0 + s * (1.0 / 120.0)) + s2 * (1.0 / 720.0 + s * (1.0 / 5040.0));
        return low + (s2 * s2) * high;
    }

    double argument = 0.0, value = 1.0;
    int shortMoves = refreshInterval;
};

} // namespace Vantor
