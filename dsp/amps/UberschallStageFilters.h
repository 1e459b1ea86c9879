#pragma once

#include "dsp/filters/ParametricIIRFilter.h"

namespace Vantor
{

// The fixed input network shared by both channels. Passes DC with 1M / (1M + R).
class UberschallInputFilter final : public IIRFilter<double, 3, TDFII, 0>
{
public:
    UberschallInputFilter(double sourceResistance, float sampleRate);
};

// The fixed coupling network between the lead channel's second and third stage.
class UberschallInterstage23Lead final : public IIRFilter<double, 4, TDFII, 0>
{
public:
    UberschallInterstage23Lead(double sourceResistance, float sampleRate);
};

// The fixed coupling network between the lead channel's third stage and the cathode follower.
class UberschallInterstage34Lead final : public IIRFilter<double, 3, TDFII, 0>
{
public:
    UberschallInterstage34Lead(double sourceResistance, float sampleRate);
};

// The lead channel's gain network after the first stage: knob 0 "Lead Gain" (500k log).
class UberschallInterstage12Lead final : public ParametricIIRFilter<double, 6, 1, TDFII, 0>
{
public:
    UberschallInterstage12Lead(double sourceResistance, float sampleRate);
    void computeCoefficients() override;

private:
    double sourceResistance;
};

// The clean channel's gain network after the first stage: knob 0 "Clean Bass" (200k log), knob 1
// "Clean Gain" (1M log). It passes DC scaled by the gain knob. The model runs it directly, its knob
// changes handed over as whole sets (DirectKnobNetwork).
class UberschallInterstage12Clean final : public ParametricIIRFilter<double, 7, 2, TDFII, 0>
{
public:
    UberschallInterstage12Clean(double sourceResistance, float sampleRate);
    void computeCoefficients() override;

private:
    double sourceResistance;
};

// The lead tone stack into the volume pot and the next stage's load (the netlist is in
// tools/tonestackformulas/generate.py). Knobs: 0 "Lead Bass" (log), 1 "Lead Mids" (25k linear),
// 2 "Lead Treble" (500k log, 270k across its lower part), 3 "Lead Volume" (500k log, 1M across its
// lower part), 4 "Lead Shape" (linear, the shape capacitor from 270 to 540 pF). Order 4 in a
// fifth-order filter.
class UberschallTonestackLead final : public ParametricIIRFilter<double, 5, 5, TDFII, 0>
{
public:
    UberschallTonestackLead(double sourceResistance, float sampleRate);
    void computeCoefficients() override;

private:
    double sourceResistance;
};

// The clean tone stack into the volume pot and the next stage's load (the netlist is in
// tools/tonestackformulas/generate.py). Knobs: 0 "Clean Mids" (25k linear rheostat), 1 "Clean Treble"
// (220k log), 2 "Clean Presence" (220k log rheostat after 22k), 3 "Clean Volume" (1M log, 1M across
// its lower part).
class UberschallTonestackClean final : public ParametricIIRFilter<double, 6, 4, TDFII, 0>
{
public:
    UberschallTonestackClean(double sourceResistance, float sampleRate);
    void computeCoefficients() override;

private:
    double sourceResistance;
};

// The linearized power amp with its feedback, one table of polynomial terms per channel. Knob 0
// "Lead Presence" (2.5k linear, 4.7k across it), knob 1 the 220k log pot that stays at 0.5.
class UberschallLinearizedPowerAmp : public ParametricIIRFilter<double, 7, 2, TDFII, 0>
{
public:
    // Per power of s: Dk = a (R + F) + b P (R + F) + c R F + e R P F, Nk = n F + m P F.
    struct Terms
    {
        double a, b, c, e, n, m;
    };

    void computeCoefficients() override;

    // The presence part P for a knob value (ohms).
    static double presenceResistance(float knob);

protected:
    UberschallLinearizedPowerAmp(const Terms (&terms)[8], double sourceResistance, float sampleRate);

private:
    const Terms (&terms)[8];
    double sourceResistance;
};

class UberschallLinearizedPowerAmpClean final : public UberschallLinearizedPowerAmp
{
public:
    UberschallLinearizedPowerAmpClean(double sourceResistance, float sampleRate);
};

class UberschallLinearizedPowerAmpLead final : public UberschallLinearizedPowerAmp
{
public:
    UberschallLinearizedPowerAmpLead(double sourceResistance, float sampleRate);
};

} // namespace Vantor
