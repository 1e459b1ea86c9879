#pragma once

#include "dsp/filters/ParametricIIRFilter.h"

namespace Vantor
{

using TS999ToneLevelBase = ParametricIIRFilter<double, 4, 2, TDFII, 0>;

// The overdrive's tone control (20k pot around a non-inverting op-amp with a 220 ohm / 0.22 uF
// wiper leg) and its level pot into the output coupling network. Knob 0 "Tone" (S-shaped taper),
// knob 1 "Level" (linear). Ground is the signal ground: the pedal adds its bias afterwards.
class TS999ToneLevelCircuit final : public TS999ToneLevelBase
{
public:
    TS999ToneLevelCircuit(double sourceResistance, float sampleRate);
    void computeCoefficients() override;

    // Tone pot wiper fraction for knob value x, before the pot-range clamp.
    static float toneTaper(float x) noexcept;

private:
    double sourceResistance;
};

} // namespace Vantor
