#pragma once

#include "dsp/valves/PushPullPentodeStages.h"

#include <algorithm>

// The push-pull power stage's resting point and slope as the circuit description sets them, for the models'
// reference tests: the grid bias from "Bias Main", the valve type from "Pentodes Type", the bias correction each type
// adds and the second side's drive, typed here from it; the slope is read off the stage's own installed curves
// (whose spans the models' curve tests check).
namespace PowerStageReference
{
constexpr double biasCorrections[] = { 0.0, 0.0, -12.0, 8.0, 0.0, 0.0, 0.0 };
constexpr double secondDrive = -1.06;

// v 30 - 60: -60 V to -30 V.
inline double gridBias(float biasMain)
{
    return (double)biasMain * 30.0 - 60.0;
}

// min(trunc(3 v), 2): the three types the models install.
inline int valveType(float pentodesType)
{
    return std::min((int)(3.0f * pentodesType), 2);
}

// d output / d input at rest, with both offsets at 0: the first side's curve slope at bias + correction less the
// second drive times the second side's (the second side is subtracted).
inline double restingSlope(const Vantor::ParametricPushPullPentodeCoupledStages& power, int type, double bias)
{
    const auto& pair = *power.getStages(type);
    const double g = bias + biasCorrections[type], h = 1e-4;
    const auto slopeOf = [&](const Vantor::PushPullPentodeStage& side)
    { return (side.outputVoltage(g + h) - side.outputVoltage(g - h)) / (2.0 * h); };
    return slopeOf(pair.getFirstSide()) - secondDrive * slopeOf(pair.getSecondSide());
}
} // namespace PowerStageReference
