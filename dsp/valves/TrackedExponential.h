#pragma once

#include "dsp/valves/Exponential.h"
#include "foundation/TwoLanes.h"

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

    using Lanes = TwoLanes<double>::Type;
    // a moved to lane 0 of x and b to lane 1, each exactly as its own moveTo would move it; the values in the same
    // lanes, formed in one register where both moves are short.
    static Lanes movePair(TrackedExponential& a, TrackedExponential& b, Lanes x) noexcept
    {
        const Lanes step = x - Lanes{ a.argument, b.argument };
        if (!(std::abs(step[0]) <= smallStep && std::abs(step[1]) <= smallStep && a.shortMoves < refreshInterval &&
              b.shortMoves < refreshInterval))
            return Lanes{ a.moveTo(x[0]), b.moveTo(x[1]) };
        a.argument = x[0];
        b.argument = x[1];
        ++a.shortMoves;
        ++b.shortMoves;
        const Lanes values = Lanes{ a.value, b.value } * taylorSeries(step);
        a.value = values[0];
        b.value = values[1];
        return values;
    }

    double getArgument() const noexcept { return argument; }
    // exp(argument).
    double getValue() const noexcept { return value; }

private:
    // 1 + s + ... + s^7/7!, in Estrin's order: pairs of terms side by side, so that the chain a Newton step waits on
    // is four products deep instead of Horner's seven.
    template <typename Value>
    static Value taylorSeries(Value s) noexcept
    {
        const Value s2 = s * s;
        const Value low = (1.0 + s) + s2 * (1.0 / 2.0 + s * (1.0 / 6.0));
        const Value high = (1.0 / 24.0 + s * (1.0 / 120.0)) + s2 * (1.0 / 720.0 + s * (1.0 / 5040.0));
        return low + (s2 * s2) * high;
    }

    double argument = 0.0, value = 1.0;
    int shortMoves = refreshInterval;
};

} // namespace Vantor
