/*
 * Checks the Uberschall amplifier model from its start-up values to its small-signal frequency
 * response. The fixture supplies the amplifier: a test turns knobs through setParameterValue,
 * pushes a signal through run, then reads the output or a single stage through the getters. The
 * cascade test rebuilds the expected response beside the amplifier, from separately constructed
 * stage filters and valve slopes, and compares it with measured tones. Two channels share the
 * first stage, the phase inverter and the power stage, so the tests also look at what one
 * channel's knobs and signal do to the other.
 */
#include "dsp/amps/Uberschall.h"
#include "foundation/MathConstants.h"
#include "tests/SignalHelpers.h"
#include "tests/dsp/amps/AmpModelFixture.h"
#include "tests/dsp/amps/SmallSignalReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace Vantor;

namespace
{
using UberschallTest = AmpModelFixture<Uberschall, 4000>;
} // namespace

// The cascade test relies on two of these values: it writes the output gain 7.5e-4 into its
// expected product, and it takes leadShape as 0 where the other knobs sit at 0.5.
TEST_F(UberschallTest, DefaultsAndOutputGain)
{
    EXPECT_EQ(amp().getOutputGain(), 7.5e-4);
    EXPECT_EQ(amp().getChannel(), Uberschall::cleanPath);
    EXPECT_EQ(amp().getProcessingState(), AudioProcessor::Active);
    EXPECT_EQ(amp().getParameterSavedValue(Uberschall::leadShape), 0.0f);
    EXPECT_EQ(amp().getPowerStage().getTubeType(), 1);
    EXPECT_GT(amp().getSettlePasses(), 0);
    // The biases show volts.
    EXPECT_EQ(amp().getParameterRange(Uberschall::biasMain).toPlain(0.5f), -45.0f);
    // Push is checked at the top of its range and pull at the bottom, so swapped signs would show.
    EXPECT_EQ(amp().getParameterRange(Uberschall::biasPush).toPlain(1.0f), 10.0f);
    EXPECT_EQ(amp().getParameterRange(Uberschall::biasPull).toPlain(0.0f), -10.0f);
    EXPECT_EQ(amp().getParameterRange(Uberschall::leadShape), Vantor::ParameterRange{});
}

// The power stage's curves: every 0.1 V of grid voltage over the reference ranges of its circuit, for
// the three selectable valve types and both sides. The tabulation finds each side's upper limit where
// its plate voltage stops moving, which for the second side lies one volt above the reference's
// (250 V for 249 V, ten points more).
TEST_F(UberschallTest, PowerStageCurvesSpanTheirReferenceRanges)
{
    // One valve type and side. The grid current has a span of its own, while screen current and
    // output voltage share the second one. Point counts include both ends: -2.1 to 213.0 V in
    // steps of 0.1 V is 2151 steps and 2152 points.
    struct Case
    {
        int type;
        bool second;
        int gridPoints;
        double gridFirst, gridLast;
        int points;
        double first, last;
    };
    const Case cases[] = {
        { 0, false, 2152, -2.1, 213.0, 4651, -252.0, 213.0 }, { 0, true, 2510, -1.9, 249.0, 4801, -231.0, 249.0 },
        { 1, false, 2152, -2.1, 213.0, 5231, -310.0, 213.0 }, { 1, true, 2510, -1.9, 249.0, 5331, -284.0, 249.0 },
        { 2, false, 2152, -2.1, 213.0, 6571, -444.0, 213.0 }, { 2, true, 2510, -1.9, 249.0, 6561, -407.0, 249.0 },
    };
    // The expected count follows the upper end actually found, so a longer curve passes only if
    // its step is still 0.1 V. A second side ending at 250.0 instead of 249.0 needs lrint(1.0 /
    // 0.1) = 10 more points, for the grid current 2520 instead of 2510.
    const auto expectSpan = [](const auto& curve, int points, double first, double last, const Case& c)
    {
        const int n = curve.getNumPoints();
        const double upper = curve.getX(n - 1);
        EXPECT_NEAR(curve.getX(0), first, 1e-9) << c.type << c.second;
        // Only the second side is granted the extra volt; the added 1e-9 keeps a difference of
        // exactly 1 V from failing through rounding.
        EXPECT_NEAR(upper, last, c.second ? 1.0 + 1e-9 : 1e-9) << c.type << c.second;
        EXPECT_EQ(n, points + (int)std::lrint((upper - last) / 0.1)) << c.type << c.second;
    };
    for (const Case& c : cases)
    {
        // Stages are looked up by type, so the test reads the three sets of curves without
        // switching the valve in use.
        const auto& pair = *amp().getPowerStage().getStages(c.type);
        const PentodeStageCurves& curves = (c.second ? pair.getSecondSide() : pair.getFirstSide()).getCurves();
        expectSpan(*curves.gridCurrent, c.gridPoints, c.gridFirst, c.gridLast, c);
        expectSpan(*curves.screenCurrent, c.points, c.first, c.last, c);
        expectSpan(*curves.outputVoltage, c.points, c.first, c.last, c);
        // The first point is the most negative grid voltage, where the output has to stand at 525
        // V whatever the type and side.
        EXPECT_NEAR(curves.outputVoltage->getY(0), 525.0, 1e-6);
    }
}

// The order matters: cleanPresence moves first, while both filters still hold their default
// coefficients, so equality shows that it reaches neither. After that leadPresence has to change
// both, the clean one included.
TEST_F(UberschallTest, LeadPresenceMovesBothPowerAmpsAndCleanPresenceNeither)
{
    const auto clean = amp().getCleanPowerAmp().getFilter().analogDenominator;
    const auto lead = amp().getLeadPowerAmp().getFilter().analogDenominator;
    amp().setParameterValue(Uberschall::cleanPresence, 1.0f);
    EXPECT_EQ(amp().getCleanPowerAmp().getFilter().analogDenominator, clean);
    EXPECT_EQ(amp().getLeadPowerAmp().getFilter().analogDenominator, lead);
    amp().setParameterValue(Uberschall::leadPresence, 1.0f);
    EXPECT_NE(amp().getCleanPowerAmp().getFilter().analogDenominator, clean);
    EXPECT_NE(amp().getLeadPowerAmp().getFilter().analogDenominator, lead);
}

// The channel that does not run keeps its state, and resumes from it.
TEST_F(UberschallTest, TheIdleChannelKeepsItsState)
{
    // Channel 1 is the lead. It runs first so that its stages have a signal history that a later
    // reset or update would disturb.
    amp().setParameterValue(Uberschall::channel, 1.0f);
    run(sineWave(0.05, 220.0, 176400.0, 5000));
    // Copies taken between the two runs; references would follow the amplifier and compare a state
    // with itself.
    const TriodeStageState lead = amp().getLeadThirdStage().getState();
    const TriodeStageState clean = amp().getCleanSecondStage().getState();

    amp().setParameterValue(Uberschall::channel, 0.0f);
    run(sineWave(0.05, 330.0, 176400.0, 5000));
    // Equality is exact because an idle stage may not drift even by a rounding error. The second
    // check shows that the run did reach the clean channel.
    EXPECT_EQ(amp().getLeadThirdStage().getState().cathodeVoltage, lead.cathodeVoltage);
    EXPECT_NE(amp().getCleanSecondStage().getState().cathodeVoltage, clean.cathodeVoltage);
}

// Quiet tones through each channel, each of its knobs at both ends, against the product of the stage
// filters' responses and the valve stages' small-signal responses (SmallSignalReference.h). Dropping a
// stage, swapping two knobs or changing a circuit value the chain depends on moves at least one tone.
TEST_F(UberschallTest, SmallSignalResponseIsTheCascadeOfItsStages)
{
    using namespace SmallSignalReference;
    const double rate = 176400.0;
    const double tones[] = { 40.0, 110.0, 470.0, 1230.0, 3170.0, 8030.0 }; // whole periods in 0.1 s
    // At 176400 Hz the window is 0.1 s, in which 40 Hz completes 4 periods and 8030 Hz completes
    // 803. Whole periods keep the tones from leaking into one another, so one run measures all
    // six. The 0.2 s before it lets the start-up transient die away.
    const size_t settle = 35280, window = 17640;

    // The per-sample stages with their cathode networks (bypassed and unbypassed parts, capacitor).
    const auto first = [&](double hz)
    { return bypassedStageResponse(amp().getFirstStage(), 1800.0, 0.0, 4.7e-6, hz, rate); };
    const auto cleanSecond = [&](double hz)
    { return bypassedStageResponse(amp().getCleanSecondStage(), 1500.0, 0.0, 1e-5, hz, rate); };
    const auto leadSecond = [&](double hz)
    { return bypassedStageResponse(amp().getLeadSecondStage(), 2400.0, 0.0, 4.7e-7, hz, rate); };
    // The one stage here with an unbypassed part: half of its cathode resistance stays outside the
    // capacitor, so some local feedback remains at high frequencies.
    const auto leadThird = [&](double hz)
    { return bypassedStageResponse(amp().getLeadThirdStage(), 1500.0, 1500.0, 2.2e-6, hz, rate); };
    // The lambdas above ask amp() at each call, but these three gains are taken once, before the
    // loop. They are slopes at zero signal and do not depend on frequency.
    const double follower =
        slope(*amp().getLeadFollower().getOutputCurve(), 0.0) * amp().getLeadFollower().getOutputScale();
    const double inverter =
        slope(amp().getPhaseInverter().getTransferCurve(), 0.0) * amp().getPhaseInverter().getOutputScale();
    const double powerStage = pushPullSlope(amp().getPowerStage());

    struct Setting
    {
        int channel, knob;
        float value;
    };
    using U = Uberschall;
    // A row moves one knob and leaves the others at their defaults. Two rows cross the channels:
    // leadPresence must act on channel 0, while cleanPresence must leave channel 1 alone, since
    // the lead branch of expected never asks for it.
    const Setting settings[] = {
        { 0, U::cleanGain, 0.5f },     { 0, U::cleanGain, 0.0f },     { 0, U::cleanGain, 1.0f },
        { 0, U::cleanBass, 0.0f },     { 0, U::cleanBass, 1.0f },     { 0, U::cleanMids, 0.0f },
        { 0, U::cleanMids, 1.0f },     { 0, U::cleanTreble, 0.0f },   { 0, U::cleanTreble, 1.0f },
        { 0, U::cleanPresence, 0.0f }, { 0, U::cleanPresence, 1.0f }, { 0, U::cleanVolume, 0.0f },
        { 0, U::cleanVolume, 1.0f },   { 0, U::leadPresence, 0.0f },  { 1, U::leadGain, 0.5f },
        { 1, U::leadGain, 0.0f },      { 1, U::leadGain, 1.0f },      { 1, U::leadBass, 0.0f },
        { 1, U::leadBass, 1.0f },      { 1, U::leadMids, 0.0f },      { 1, U::leadMids, 1.0f },
        { 1, U::leadTreble, 0.0f },    { 1, U::leadTreble, 1.0f },    { 1, U::leadPresence, 0.0f },
        { 1, U::leadPresence, 1.0f },  { 1, U::leadVolume, 0.0f },    { 1, U::leadVolume, 1.0f },
        { 1, U::leadShape, 1.0f },     { 1, U::cleanPresence, 0.0f },
    };

    for (const auto& setting : settings)
    {
        // The position a knob has in this row. The fallbacks 0 and 0.5 have to equal the
        // amplifier's own defaults, because only the row's knob is set on it.
        const auto value = [&](int knob) {
            return knob == setting.knob ? setting.value : U::leadShape == knob ? 0.0f : 0.5f;
        };
        const UberschallInputFilter input(U::inputSourceResistance, static_cast<float>(rate));
        UberschallLinearizedPowerAmpClean cleanPowerAmp(U::powerAmpSourceResistance, static_cast<float>(rate));
        UberschallLinearizedPowerAmpLead leadPowerAmp(U::powerAmpSourceResistance, static_cast<float>(rate));
        cleanPowerAmp.setParameter(0, value(U::leadPresence), true);
        leadPowerAmp.setParameter(0, value(U::leadPresence), true);

        const auto expected = [&](double hz)
        {
            // The output gain is part of the product, so expected compares directly with what run
            // returns.
            const Complex shared = 7.5e-4 * filterResponse(input, hz, rate) * first(hz);
            const Complex back = inverter * couplingHighPass(hz, rate) * powerStage * couplingHighPass(hz, rate);
            if (setting.channel == 0)
            {
                // The stage in front loads each network, so the filter is built from that stage's
                // output resistance. On the clean channel bass sits here beside gain and not in
                // the tone stack.
                UberschallInterstage12Clean interstage(amp().getFirstStage().getOutputResistance(),
                                                       static_cast<float>(rate));
                interstage.setParameter(0, value(U::cleanBass), false);
                interstage.setParameter(1, value(U::cleanGain), true);
                UberschallTonestackClean tonestack(amp().getCleanSecondStage().getOutputResistance(),
                                                   static_cast<float>(rate));
                tonestack.setParameter(0, value(U::cleanMids), false);
                tonestack.setParameter(1, value(U::cleanTreble), false);
                tonestack.setParameter(2, value(U::cleanPresence), false);
                tonestack.setParameter(3, value(U::cleanVolume), true);
                return shared * filterResponse(interstage, hz, rate) * cleanSecond(hz) *
                       filterResponse(tonestack, hz, rate) * back * filterResponse(cleanPowerAmp, hz, rate);
            }
            // The lead path adds a third valve stage and a follower, and with them two networks
            // without knobs and one more coupling high-pass.
            UberschallInterstage12Lead interstage(amp().getFirstStage().getOutputResistance(),
                                                  static_cast<float>(rate));
            interstage.setParameter(0, value(U::leadGain), true);
            const UberschallInterstage23Lead second(amp().getLeadSecondStage().getOutputResistance(),
                                                    static_cast<float>(rate));
            const UberschallInterstage34Lead third(amp().getLeadThirdStage().getOutputResistance(),
                                                   static_cast<float>(rate));
            UberschallTonestackLead tonestack(amp().getLeadFollower().getFollowerOutputResistance(),
                                              static_cast<float>(rate));
            tonestack.setParameter(0, value(U::leadBass), false);
            tonestack.setParameter(1, value(U::leadMids), false);
            tonestack.setParameter(2, value(U::leadTreble), false);
            tonestack.setParameter(3, value(U::leadVolume), false);
            tonestack.setParameter(4, value(U::leadShape), true);
            return shared * filterResponse(interstage, hz, rate) * leadSecond(hz) * filterResponse(second, hz, rate) *
                   leadThird(hz) * filterResponse(third, hz, rate) * follower * couplingHighPass(hz, rate) *
                   filterResponse(tonestack, hz, rate) * back * filterResponse(leadPowerAmp, hz, rate);
        };

        // Quiet enough for every valve to stay linear: the power stage's input moves by millivolts.
        double loudest = 0.0;
        for (double hz : tones)
            loudest = std::max(loudest, std::abs(expected(hz)));
        // The loudest tone leaves the amplifier at level * loudest = 7.5e-9, which is 1e-5 before
        // the output gain. Scaling by the loudest response keeps high-gain rows as quiet inside as
        // low-gain ones.
        const double level = 1e-5 * 7.5e-4 / loudest;
        std::vector<double> signal(settle + window, 0.0);
        for (double hz : tones)
            for (size_t i = 0; i < signal.size(); ++i)
                signal[i] += level * std::sin(2.0 * Vantor::pi<double> * hz * static_cast<double>(i) / rate);

        // The fixture is set up again for each row, since value() counts on the knob of the
        // previous row being back at its default.
        SetUp();
        amp().setParameterValue(U::channel, static_cast<float>(setting.channel));
        amp().setParameterValue(setting.knob, setting.value);
        const auto output = run(signal);
        for (double hz : tones)
        {
            const Complex measured =
                tonePhasor(output, hz, rate, settle, window) / tonePhasor(signal, hz, rate, settle, window);
            const Complex wanted = expected(hz);
            // The complex ratio bounds gain and phase together: 5e-4 leaves room for about 0.004
            // dB or 0.03 degrees.
            EXPECT_LT(std::abs(measured / wanted - 1.0), 5e-4)
                << "channel " << setting.channel << ", knob " << setting.knob << " at " << setting.value << ", " << hz
                << " Hz: measured " << 20.0 * std::log10(std::abs(measured)) << " dB, expected "
                << 20.0 * std::log10(std::abs(wanted)) << " dB";
        }
    }
}
