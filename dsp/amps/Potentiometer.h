#pragma once

namespace Vantor
{

// Knob positions as the stage-filter formulas see them: single-precision arithmetic throughout,
// so that a knob value maps to the same potentiometer split on every path.
struct Potentiometer
{
    // Wiper fraction of a logarithmic (audio) taper pot for knob value v in 0..1.
    static float logTaper(float v) noexcept { return v / (5.5f - 4.5f * v); }

    // Keeps both pot parts away from 0 ohm: the upper bound first, then the lower.
    static float clampFraction(float x) noexcept
    {
        if (x >= 0.995f)
            x = 0.995f;
        if (x <= 0.005f)
            x = 0.005f;
        return x;
    }

    static float logFraction(float v) noexcept { return clampFraction(logTaper(v)); }
    static float linearFraction(float v) noexcept { return clampFraction(v); }
};

} // namespace Vantor
