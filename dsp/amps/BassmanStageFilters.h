#pragma once

#include "dsp/filters/ParametricIIRFilter.h"

namespace Vantor
{

using BassmanNormalInputBase = ParametricIIRFilter<double, 2, 1, TDFII, 0>;
using BassmanBrightInputBase = ParametricIIRFilter<double, 3, 1, TDFII, 0>;
using BassmanTonestackBase = ParametricIIRFilter<double, 3, 3, TDFII, 0>;
using BassmanPowerAmpBase = ParametricIIRFilter<double, 5, 2, TDFII, 0>;

// The Normal input's coupling network between the first and second triode: 22 nF into the top of
// the 1M log "Gain" pot (knob 0), then 270k into the second grid, loaded by 270k + 1M and the grid's
// input capacitance. Blocks DC.
class BassmanInterstage12Normal final : public BassmanNormalInputBase
{
public:
    BassmanInterstage12Normal(double sourceResistance, float sampleRate);
    void computeCoefficients() override;

private:
    double sourceResistance;
};

// The Bright input's network: the Normal one with 100 pF across the upper part of the "Gain" pot,
// so that treble passes the pot more and more as the gain is turned down.
class BassmanInterstage12Bright final : public BassmanBrightInputBase
{
public:
    BassmanInterstage12Bright(double sourceResistance, float sampleRate);
    void computeCoefficients() override;

private:
    double sourceResistance;
};

// The passive treble-bass-middle tone stack into a 1M load. Knobs: 0 "Bass" (1M log, as a variable
// resistor), 1 "Mids" (25k linear), 2 "Treble" (250k linear).
class BassmanTonestack final : public BassmanTonestackBase
{
public:
    BassmanTonestack(double sourceResistance, float sampleRate);
    void computeCoefficients() override;

private:
    double sourceResistance;
};

// The linearised power amp: knob 0 "Volume" (220k log, its upper part in series with the source
// resistance), knob 1 "Presence" (5k linear) in the feedback. Blocks DC.
class BassmanLinearizedPowerAmp final : public BassmanPowerAmpBase
{
public:
    BassmanLinearizedPowerAmp(double sourceResistance, float sampleRate);
    void computeCoefficients() override;

private:
    double sourceResistance;
};

// The input jack's network into the first grid (68k in series, the first triode's input loading).
// The amp builds it but runs its first stage from the input directly.
class BassmanInputFilter final : public IIRFilter<double, 2, TDFII, 0>
{
public:
    BassmanInputFilter(double sourceResistance, float sampleRate);
    double getSeriesResistance() const noexcept { return seriesResistance; }

private:
    double seriesResistance;
};

} // namespace Vantor
