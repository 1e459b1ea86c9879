/*
 * Runs the whole amp model through its fixture and checks how its stages are wired, how knob
 * changes reach the filters, and what comes out. The early tests look at resting state, reset,
 * coefficient publishing and gain gliding through the amp's getters. The last one predicts the
 * small-signal output by multiplying separately built stage filters with the slopes of the valve
 * curves, then compares this with tones measured at the output. Signals are generated for 176.4
 * kHz, and measurements skip a settling stretch before the window is read.
 */
#include "dsp/amps/Jcm800.h"
#include "foundation/MathConstants.h"
#include "tests/SignalHelpers.h"
#include "tests/dsp/amps/AmpModelFixture.h"
#include "tests/dsp/amps/SmallSignalReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

using namespace Vantor;

namespace
{
using Jcm800Test = AmpModelFixture<Jcm800>;
} // namespace

TEST_F(Jcm800Test, StagesGiveTheReferenceSourceResistances)
{
    EXPECT_NEAR(amp().getFirstTriode().getOutputResistance(), 38461.538, 1e-3);
    EXPECT_NEAR(amp().getFirstTriode().getOutputScale(), 1.0261643, 1e-7);
    EXPECT_NEAR(amp().getSecondTriode().getOutputResistance(), 91017.7, 0.05);
    EXPECT_NEAR(amp().getCathodeFollower().getFollowerOutputResistance(), 1680.368, 1e-3);

    // The network must have been built with the triode's own output resistance, not a rounded
    // copy. The static_cast is unchecked, so it holds only while this filter really is a
    // Jcm800Interstage12.
    EXPECT_DOUBLE_EQ(
        static_cast<const Jcm800Interstage12&>(amp().getHighGainNetwork().getFilter()).getSourceResistance(),
        amp().getFirstTriode().getOutputResistance());
    EXPECT_EQ(static_cast<const Jcm800Interstage12&>(amp().getLowGainNetwork().getFilter()).getSourceResistance(),
              5000.0);
    EXPECT_EQ(amp().getChannel(), 1);
    EXPECT_EQ(amp().getOutputGain(), 5e-4);
}

TEST_F(Jcm800Test, BiasMainSetsTheGridBias)
{
    amp().setParameterValue(Jcm800::biasMain, 0.27f);
    EXPECT_NEAR(amp().getPowerStage().getGridBias(), -51.9, 1e-5);
}

TEST_F(Jcm800Test, ResetReturnsTheFirstTriodeToItsSettledState)
{
    // The four voltages are copied because getVoltages points into the running triode, whose state
    // the next run changes.
    const std::vector<double> settled(amp().getFirstTriode().getVoltages(), amp().getFirstTriode().getVoltages() + 4);
    run(sineWave(1.0, 200.0, 176400.0, 8000));
    // Without this check the test would also pass if the signal had never moved the triode from
    // rest.
    EXPECT_NE(amp().getFirstTriode().getVoltages()[1], settled[1]);
    amp().reset();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(amp().getFirstTriode().getVoltages()[k], settled[(size_t)k]) << k;
}

TEST_F(Jcm800Test, UnchangedCoefficientsPublishNothing)
{
    const auto& powerAmp = amp().getPowerAmp();
    amp().setParameterValue(Jcm800::presence, 1.0f);
    EXPECT_TRUE(powerAmp.hasWaitingSet());
    // One sample is enough for the audio side to take over the waiting set, so a set seen after
    // this point comes from a later knob change.
    run({ 0.0 });
    EXPECT_FALSE(powerAmp.hasWaitingSet());
    amp().setParameterValue(Jcm800::presence, 0.999f); // the same clamped pot position
    EXPECT_FALSE(powerAmp.hasWaitingSet());
    amp().setParameterValue(Jcm800::volume, 0.5f); // the current value
    EXPECT_FALSE(powerAmp.hasWaitingSet());
}

TEST_F(Jcm800Test, GainGlidesOnlyOnThePathThatRuns)
{
    amp().setParameterValue(Jcm800::mode, 1.0f);
    amp().setParameterValue(Jcm800::gain, 1.0f);
    // Both networks receive the new target at once, but only the one in the active path moves its
    // filter towards it. The idle one stays at exactly 0.5 and starts to glide when mode 0 selects
    // it.
    EXPECT_EQ(amp().getHighGainNetwork().getTargetParameter(0), 1.0f);
    EXPECT_EQ(amp().getLowGainNetwork().getTargetParameter(0), 1.0f);
    run(std::vector<double>(4 * 700, 0.0));
    EXPECT_NEAR(amp().getHighGainNetwork().getFilter().getParameter(0), 1.0f, 0.001f);
    EXPECT_EQ(amp().getLowGainNetwork().getFilter().getParameter(0), 0.5f);

    amp().setParameterValue(Jcm800::mode, 0.0f);
    run(std::vector<double>(4 * 700, 0.0));
    EXPECT_NEAR(amp().getLowGainNetwork().getFilter().getParameter(0), 1.0f, 0.001f);
}

TEST_F(Jcm800Test, HighGainModeAddsTheFirstTriodesGain)
{
    auto level = [&](float mode)
    {
        amp().setParameterValue(Jcm800::mode, mode);
        // Each mode is measured from the settled state, so the second call isn't coloured by the
        // first. Of the 35280 samples half are skipped, and the remaining 17640 hold 50 whole
        // periods of 500 Hz.
        amp().reset();
        const auto out = run(sineWave(0.001, 500.0, 176400.0, 35280));
        return toneAmplitude(out, 500.0, 176400.0, 17640);
    };
    const double low = level(0.0), high = level(1.0);
    // A silent low-gain path would make the ratio below infinite and let it pass.
    EXPECT_GT(low, 0.0);
    EXPECT_GT(20.0 * std::log10(high / low), 20.0);
}

TEST_F(Jcm800Test, NonNumberKnobsCountAsZero)
{
    for (int knob : { Jcm800::gain, Jcm800::bass, Jcm800::mids, Jcm800::treble, Jcm800::presence, Jcm800::volume })
        amp().setParameterValue(knob, NAN);
    EXPECT_EQ(amp().getTonestack().getFilter().getParameter(0), 0.0f);
    EXPECT_EQ(amp().getPowerAmp().getFilter().getParameter(0), 0.0f);
    // Gain is checked by its target because its filter glides there only as samples run.
    EXPECT_EQ(amp().getHighGainNetwork().getTargetParameter(0), 0.0f);
    for (const double y : run(sineWave(0.5, 300.0, 176400.0, 20000)))
        ASSERT_TRUE(std::isfinite(y));
}

// Quiet tones through the low-gain path, each tone knob at both ends, against the product of the
// stage filters' responses and the valve stages' slopes (SmallSignalReference.h). Dropping a stage,
// swapping two knobs or changing a circuit value the chain depends on moves at least one tone.
TEST_F(Jcm800Test, SmallSignalResponseIsTheCascadeOfItsStages)
{
    using namespace SmallSignalReference;
    const double rate = 176400.0;
    // All are multiples of 10 Hz, so each fits the 17640-sample window a whole number of times,
    // from 4 periods at 40 Hz to 803 at 8030 Hz. The tones are then orthogonal there and can be
    // measured from a single run.
    const double tones[] = { 40.0, 110.0, 470.0, 1230.0, 3170.0, 8030.0 }; // whole periods in 0.1 s
    const size_t settle = 26460, window = 17640;
    std::vector<double> input(settle + window, 0.0);
    // Six tones of 1e-4 can't add up to more than 6e-4, which keeps the valve stages close to the
    // straight line their slopes describe.
    for (double hz : tones)
        for (size_t i = 0; i < input.size(); ++i)
            input[i] += 1e-4 * std::sin(2.0 * Vantor::pi<double> * hz * static_cast<double>(i) / rate);

    struct Setting
    {
        int knob;
        float value;
    };
    const Setting settings[] = { { Jcm800::gain, 0.5f },     { Jcm800::gain, 0.0f },     { Jcm800::gain, 1.0f },
                                 { Jcm800::bass, 0.0f },     { Jcm800::bass, 1.0f },     { Jcm800::mids, 0.0f },
                                 { Jcm800::mids, 1.0f },     { Jcm800::treble, 0.0f },   { Jcm800::treble, 1.0f },
                                 { Jcm800::presence, 0.0f }, { Jcm800::presence, 1.0f }, { Jcm800::volume, 0.0f },
                                 { Jcm800::volume, 1.0f } };

    // The tabulated stages and the power stage at rest (the low-gain path: every input blocks DC).
    const double secondTriode =
        slope(amp().getSecondTriode().getTransferCurve(), 0.0) * amp().getSecondTriode().getOutputScale();
    const double follower =
        slope(*amp().getCathodeFollower().getOutputCurve(), 0.0) * amp().getCathodeFollower().getOutputScale();
    auto& power = amp().getPowerStage();
    const int type = power.getTubeType();
    const double correction = ParametricPushPullPentodeCoupledStages::biasCorrections[type];
    const auto& pair = *power.getStages(type);
    // Each side is differentiated at its own resting grid voltage: the shared bias, that side's
    // offset and the correction for the tube type. The slopes add, with the second weighted by
    // 1.06.
    const double powerStage = slope([&](double g) { return pair.getFirstSide().outputVoltage(g); },
                                    power.getGridBias() + power.getFirstOffset() + correction) +
                              1.06 * slope([&](double g) { return pair.getSecondSide().outputVoltage(g); },
                                           power.getGridBias() + power.getSecondOffset() + correction);

    for (const auto& setting : settings)
    {
        SetUp();
        amp().setParameterValue(Jcm800::mode, 0.0f);
        amp().setParameterValue(setting.knob, setting.value);
        const auto output = run(input);

        Jcm800Interstage12 gainNetwork(Jcm800::lowGainSourceResistance, static_cast<float>(rate));
        // The gain filter's actual position is read back after the run. A glide may end slightly
        // short of the knob value, and that gap would count against the 5e-4 limit below.
        gainNetwork.setParameter(0, amp().getLowGainNetwork().getFilter().getParameter(0), true);
        const Jcm800Interstage23 coupling(amp().getSecondTriode().getOutputResistance(), static_cast<float>(rate));
        Jcm800Tonestack tonestack(amp().getCathodeFollower().getFollowerOutputResistance(), static_cast<float>(rate));
        Jcm800LinearizedPowerAmp powerAmp(Jcm800::powerAmpSourceResistance, static_cast<float>(rate));
        // Knobs other than the one under test are taken to be at 0.5, so this relies on SetUp
        // leaving them there.
        const auto value = [&](int knob) { return knob == setting.knob ? setting.value : 0.5f; };
        tonestack.setParameter(0, value(Jcm800::bass), false);
        tonestack.setParameter(1, value(Jcm800::mids), false);
        tonestack.setParameter(2, value(Jcm800::treble), true);
        powerAmp.setParameter(0, value(Jcm800::volume), false);
        powerAmp.setParameter(1, value(Jcm800::presence), true);

        for (double hz : tones)
        {
            const Complex hp = couplingHighPass(hz, rate);
            // The first triode is absent because mode 0 bypasses it. The leading 5e-4 is the amp's
            // output gain, and the coupling high-pass enters three times.
            const Complex expected = 5e-4 * filterResponse(gainNetwork, hz, rate) * secondTriode * hp *
                                     filterResponse(coupling, hz, rate) * follower * hp *
                                     filterResponse(tonestack, hz, rate) * filterResponse(powerAmp, hz, rate) *
                                     powerStage * hp;
            // Dividing two phasors from the same window cancels the tone's amplitude and starting
            // phase, leaving only the amp's complex gain.
            const Complex measured =
                tonePhasor(output, hz, rate, settle, window) / tonePhasor(input, hz, rate, settle, window);
            // The limit covers level and phase together: 5e-4 is about 0.004 dB or 0.03 degrees.
            EXPECT_LT(std::abs(measured / expected - 1.0), 5e-4)
                << "knob " << setting.knob << " at " << setting.value << ", " << hz << " Hz: measured "
                << 20.0 * std::log10(std::abs(measured)) << " dB, expected " << 20.0 * std::log10(std::abs(expected))
                << " dB";
        }
    }
}
