#pragma once

#include "dsp/filters/ParametricIIRFilter.h"

namespace Vantor
{

using Plexi1987NormalInputBase = ParametricIIRFilter<double, 4, 1, TDFII, 0>;
using Plexi1987BrightInputBase = ParametricIIRFilter<double, 5, 1, TDFII, 0>;
using Plexi1987TonestackBase = ParametricIIRFilter<double, 4, 4, TDFII, 0>;
using Plexi1987PowerAmpBase = ParametricIIRFilter<double, 4, 1, TDFII, 0>;

// The Normal input's coupling into the second stage: 22 nF into the top of the 1M "Gain" pot
// (log), 470k from the wiper to the grid, the grid's 470k || 500p + 1M divider to ground, and the
// gain triode's small-signal input (mu 100, rp 62.5k, 2.4 pF grid to plate, 820 || 0.68 uF in the
// cathode). Knob 0 is "Gain". The numerator is the knob fraction times a fixed polynomial, so the
// zeros stay put while the knob turns. Blocks DC.
class Plexi1987Interstage12Normal final : public Plexi1987NormalInputBase
{
public:
    Plexi1987Interstage12Normal(double sourceResistance, float sampleRate);
    void computeCoefficients() override;
    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    double sourceResistance;
};

// The Bright input's coupling: 2.2 nF into the 1M "Gain" pot (log) whose upper part carries a
// 5 nF bright capacitor, the wiper as the grid, the grid's 470k || 500p + 470k + 1M to ground and
// the same small-signal triode. Knob 0 is "Gain". Blocks DC.
class Plexi1987Interstage12Bright final : public Plexi1987BrightInputBase
{
public:
    Plexi1987Interstage12Bright(double sourceResistance, float sampleRate);
    void computeCoefficients() override;
    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    double sourceResistance;
};

// The passive tone stack (500 pF treble cap, 250k linear treble pot, 33k slope resistor, two 22 nF
// caps, 1M log bass pot as a variable resistor, 25k linear mid pot), then 22 nF into the 1M log
// volume pot whose unloaded wiper is the output. Knobs: 0 "Bass", 1 "Mids", 2 "Treble",
// 3 "Volume". Volume scales the numerator only; the stack blocks DC and rises as s^2.
class Plexi1987Tonestack final : public Plexi1987TonestackBase
{
public:
    Plexi1987Tonestack(double sourceResistance, float sampleRate);
    void computeCoefficients() override;

private:
    double sourceResistance;
};

// Linearised power amp with its negative feedback and the presence control (knob 0, linear).
// Inverting, with a DC gain of -15.38 at any presence for a 50k source.
class Plexi1987LinearizedPowerAmp final : public Plexi1987PowerAmpBase
{
public:
    Plexi1987LinearizedPowerAmp(double sourceResistance, float sampleRate);
    void computeCoefficients() override;

private:
    double sourceResistance;
};

} // namespace Vantor
