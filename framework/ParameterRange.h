#pragma once

#include "framework/ParameterCurve.h"

#include <cstdint>

namespace Vantor
{

// A parameter's plain range and curve. Values everywhere else are normalised
// (0 to 1); a unit turns them into plain values through its range. The
// inclusive flags matter only when typed text is parsed.
struct ParameterRange
{
    float min = 0.0f;
    float max = 1.0f;
    int32_t curveType = 0;
    float shape = 0.0f;
    float breakValue = 0.0f;
    bool minInclusive = true;
    bool maxInclusive = true;

    // min + (max - min) * curve (normalised); the input is not clamped.
    float toPlain(float normalised) const
    {
        return min + (max - min) * mapThroughCurve(normalised, curveType, shape, breakValue);
    }

    // 1 at or above max, else 0 at or below min, else the inverse curve.
    float toNormalised(float plain) const
    {
        if (plain >= max)
            return 1.0f;
        if (plain <= min)
            return 0.0f;
        return mapThroughCurveInverse((plain - min) / (max - min), curveType, shape, breakValue);
    }

    bool operator==(const ParameterRange& other) const
    {
        return min == other.min && max == other.max && curveType == other.curveType && shape == other.shape &&
               breakValue == other.breakValue && minInclusive == other.minInclusive &&
               maxInclusive == other.maxInclusive;
    }
    bool operator!=(const ParameterRange& other) const { return !operator==(other); }
};

} // namespace Vantor
