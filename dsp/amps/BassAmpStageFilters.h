#pragma once

#include "dsp/filters/ParametricIIRFilter.h"

namespace Vantor
{

using BassAmpInputFilterBase = ParametricIIRFilter<double, 2, 1, TDFII, 0>;
using BassAmpPowerAmpBase = ParametricIIRFilter<double, 2, 1, DFI, 0>;
using BassAmpInterstageBase = ParametricIIRFilter<double, 6, 3, TDFII, 0>;
using BassAmpMidControlBase = ParametricIIRFilter<double, 4, 2, TDFII, 0>;
using BassAmpTonestackBase = ParametricIIRFilter<double, 7, 2, TDFII, 0>;

// The bass amp's stage networks. Each computes its analog transfer function from its knobs (normalised
// values; a non-number counts as 0, switch positions stay in their tables) and its source resistance,
// then the digital one by the bilinear transform at its rate. A knob outside 0..1 counts as its nearest
// end.

// The input jack's network as the first grid sees it: the source, a series resistor bridged by a
// capacitor, a shunt resistor, and the grid's Miller load through the grid-plate capacitance. Knob 0
// ("Ch1 Mode") from 0.5 up switches in the attenuating, treble-lifting resistors.
class BassAmpInputFilter final : public BassAmpInputFilterBase
{
public:
    BassAmpInputFilter(double sourceResistance, float sampleRate);
    void computeCoefficients() override;
    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    double sourceResistance;
};

// The power section's small-signal response: an inverting gain with a high-frequency roll-off. Knob 0
// ("Balance") sets a 15k log pot. Below about 1000 ohms of the pot the linearised circuit would have
// poles near or right of the imaginary axis, so the pot's resistance is kept at least that high.
class BassAmpLinearizedPowerAmp final : public BassAmpPowerAmpBase
{
public:
    explicit BassAmpLinearizedPowerAmp(float sampleRate);
    void computeCoefficients() override;

    // The pot's resistance for a knob value, clamped to the stable range.
    static double potResistance(float knob) noexcept;
    static constexpr double minimumPotResistance = 1000.0;
};

// The network between the cathode-follower input stage and the second triode. Knobs: 0 "Ch1 Gain" (1M
// linear), 1 "Ch1 Ultra Low" (three positions), 2 "Ch1 Ultra High" (off below 0.5, on from 0.5). Blocks
// DC.
class BassAmpInterstage final : public BassAmpInterstageBase
{
public:
    BassAmpInterstage(double sourceResistance, float sampleRate);
    void computeCoefficients() override;
    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    double sourceResistance;
};

// The mid control: a series resonance that cuts or boosts one band. Knobs: 0 "Ch1 Mids" (level, 50k
// linear), 1 "Ch1 MidRange" (three resonances, about 178 Hz, 750 Hz and 2.8 kHz).
class BassAmpMidControl final : public BassAmpMidControlBase
{
public:
    explicit BassAmpMidControl(float sampleRate);
    void computeCoefficients() override;
};

// The passive bass and treble stack of order 7. Knobs: 0 "Ch1 Bass", 1 "Ch1 Treble" (1M log pots). Blocks
// DC with a double zero.
class BassAmpTonestack final : public BassAmpTonestackBase
{
public:
    BassAmpTonestack(double sourceResistance, float sampleRate);
    void computeCoefficients() override;
    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    double sourceResistance;
};

} // namespace Vantor
