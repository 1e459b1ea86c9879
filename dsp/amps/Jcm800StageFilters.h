#pragma once

#include "dsp/filters/ParametricIIRFilter.h"

namespace Vantor
{

using Jcm800GainNetworkBase = ParametricIIRFilter<double, 4, 1, TDFII, 0>;
using Jcm800TonestackBase = ParametricIIRFilter<double, 3, 3, TDFII, 0>;
using Jcm800PowerAmpBase = ParametricIIRFilter<double, 4, 2, TDFII, 0>;

// The gain network between the first and second triode: coupling capacitor, 470k || 470p into the
// top of the 1M "Gain" pot (log, 1 nF across its upper part), and the next grid's input load on the
// wiper. Knob 0 is "Gain". Blocks DC.
class Jcm800Interstage12 final : public Jcm800GainNetworkBase
{
public:
    Jcm800Interstage12(double sourceResistance, float sampleRate);
    void computeCoefficients() override;
    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    double sourceResistance;
};

// The fixed coupling network after the second triode into the cathode-follower pair's grid.
class Jcm800Interstage23 final : public IIRFilter<double, 3, TDFII, 0>
{
public:
    Jcm800Interstage23(double sourceResistance, float sampleRate);
};

// The passive treble-bass-middle tone stack into a 1M load. Knobs: 0 "Bass" (1M log, as a
// variable resistor), 1 "Mids" (22k linear), 2 "Treble" (220k log).
class Jcm800Tonestack final : public Jcm800TonestackBase
{
public:
    Jcm800Tonestack(double sourceResistance, float sampleRate);
    void computeCoefficients() override;

private:
    double sourceResistance;
};

// Linearised power amp with its negative feedback: knob 0 "Volume" (1M log) scales the whole
// response, knob 1 "Presence" (22k linear) shapes the feedback at high frequencies. The source
// resistance is kept but the network is driven from a stiff source.
class Jcm800LinearizedPowerAmp final : public Jcm800PowerAmpBase
{
public:
    Jcm800LinearizedPowerAmp(double sourceResistance, float sampleRate);
    void computeCoefficients() override;

private:
    double sourceResistance;
};

} // namespace Vantor
