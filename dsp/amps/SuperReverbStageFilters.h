#pragma once

#include "dsp/filters/ParametricIIRFilter.h"

namespace Vantor
{

using SuperReverbTonestackBase = ParametricIIRFilter<double, 6, 5, TDFII, 0>;
using SuperReverbPowerAmpBase = ParametricIIRFilter<double, 4, 2, TDFII, 0>;

// The input jack's network into the first triode's grid: 68k in series, 68k + 1M to ground, and the
// triode's small-signal input loading. The amp builds it but runs its first stage from the input
// directly (that stage's record already holds the 68k grid resistor).
class SuperReverbInputFilter final : public IIRFilter<double, 2, TDFII, 0>
{
public:
    SuperReverbInputFilter(double sourceResistance, float sampleRate);
    double getSeriesResistance() const noexcept { return seriesResistance; }

private:
    double seriesResistance;
};

// The treble-bass-middle tone stack, the channel volume with its bright capacitor, and the second
// triode's small-signal input (grid-plate capacitance seen through the stage's gain) at the volume
// wiper, which is the output. Knobs: 0 "Bass" (250k log rheostat), 1 "Mids" (10k linear rheostat),
// 2 "Treble" (250k linear), 3 "Gain" (1M log volume), 4 the bright switch (off below 0.5).
class SuperReverbTonestackNormal final : public SuperReverbTonestackBase
{
public:
    SuperReverbTonestackNormal(double sourceResistance, float sampleRate);
    void computeCoefficients() override;

    // The bright capacitor for a switch value: 0.5 % or 99.5 % of 120 pF, like a pot at its ends.
    static double brightCapacitance(float value) noexcept;

private:
    double sourceResistance;
};

// The linearised power amp: knob 0 "Volume" (220k log, its upper part in series with the source
// resistance) into the phase inverter and output stage, knob 1 "Presence" (1k linear) in the
// feedback. Inverting; blocks DC.
class SuperReverbLinearizedPowerAmpWithPresence final : public SuperReverbPowerAmpBase
{
public:
    SuperReverbLinearizedPowerAmpWithPresence(double sourceResistance, float sampleRate);
    void computeCoefficients() override;

private:
    double sourceResistance;
};

} // namespace Vantor
