#pragma once

#include "dsp/valves/NewtonSolver.h"

#include <cmath>

namespace Vantor
{

// Steps a stage's source voltage from 0 by step, solving rec at each point with
// solveAt (x, rec), until outputOf (rec) settles exactly (cut-off or saturation) or
// turns NaN, the plate rises past the supply, or the input passes the supply either
// way; returns the input reached. A supply below 0 or below the plate gives 0.
// rec carries the solution from one step to the next, so the stages' transfer curves
// can start their own walk from it.
template <typename State, typename SolveAt, typename OutputOf>
double walkToSettledOutput(double supplyVoltage, State& rec, double step, SolveAt&& solveAt, OutputOf&& outputOf)
{
    if (!(supplyVoltage >= 0.0 && supplyVoltage >= rec.plateVoltage))
        return 0.0;

    double x = 0.0, previous = 0.0;
    for (int steps = 0; steps < maxWalkSteps; ++steps)
    {
        solveAt(x, rec);
        const double out = outputOf(rec);
        if (out == previous)
            break;
        previous = out;
        x += step;
        if (std::isnan(out) || !(x <= supplyVoltage) || !(x >= -supplyVoltage) || !(rec.plateVoltage <= supplyVoltage))
            break;
    }
    return x;
}

} // namespace Vantor
