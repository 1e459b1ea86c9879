/*
 * Holds the Bassman amp model to figures worked out apart from its audio loop: source resistances
 * and gains of single stages, the extents of the power stage's tables, which input path a gain
 * change reaches, and the response of the whole chain to quiet tones. The last test multiplies
 * stage responses into an expected value for each tone and compares it with what run() gives. Its
 * constants 38461.538, 1680.368 and 5e-4 are the ones the first test pins, so a changed circuit
 * value has to be changed in both places.
 */
#include "dsp/amps/Bassman.h"
#include "dsp/valves/ValveConstants.h"
#include "foundation/MathConstants.h"
#include "tests/SignalHelpers.h"
#include "tests/dsp/amps/AmpModelFixture.h"
#include "tests/dsp/amps/SmallSignalReference.h"
#include "tests/dsp/amps/SolverSmallSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Vantor;

namespace
{
using BassmanTest = AmpModelFixture<Bassman>;

// The first stage's record as the schematic gives it, the idle triode's four values last.
constexpr double firstTriodeCircuit[] = { 325.0, 68e3, 100e3,  820.0, 1e6,   1e12, 0.0,
                                          1e-6,  0.0,  2.5e-4, 325.0, 100e3, 1e6,  1e-6 };
} // namespace

TEST_F(BassmanTest, StagesGiveTheReferenceSourceResistances)
{
    // Both figures follow from the first triode's record: the 100 kOhm plate resistor beside a
    // plate resistance of 62.5 kOhm gives 100 * 62.5 / 162.5 = 38.4615 kOhm, and with the 1 MOhm
    // load the scale is (38461.538 + 1e6) / 1e6 = 1.0384615.
    EXPECT_NEAR(amp().getFirstTriode().getOutputResistance(), 38461.538, 1e-3);
    EXPECT_NEAR(amp().getFirstTriode().getOutputScale(), 1.0384615, 1e-7);
    // Agrees with the rule in CoupledStageReference.h: (62500 + 100000) / (94.08 + 1) = 1709.09
    // Ohm, beside 100 kOhm, is 1680.37 Ohm.
    EXPECT_NEAR(amp().getCathodeFollower().getFollowerOutputResistance(), 1680.368, 1e-3);
    EXPECT_EQ(amp().getInputFilter().getSeriesResistance(), 73000.0);
    EXPECT_EQ(amp().getChannel(), 0);
    EXPECT_EQ(amp().getOutputGain(), 5e-4);
    EXPECT_EQ(amp().getPowerStage().getTubeType(), 1);
    EXPECT_DOUBLE_EQ(amp().getPowerStage().getGridBias(), -45.0);
}

TEST_F(BassmanTest, PowerStageCurvesSpanTheirRanges)
{
    struct Side
    {
        int type;
        bool first;
        int gridPoints;
        double gridFrom;
        int points;
        double from;
    };
    // The rows fit a 0.1 V step up to a top that depends on the side alone: for type 0, -216 +
    // 2800 * 0.1 = 64 V and -198 + 2600 * 0.1 = 62 V. The grid current tables end there too, as
    // -2.1 + 661 * 0.1 = 64.
    const Side sides[] = { { 0, true, 662, -2.1, 2801, -216.0 }, { 0, false, 640, -1.9, 2601, -198.0 },
                           { 1, true, 662, -2.1, 3291, -265.0 }, { 1, false, 640, -1.9, 3061, -244.0 },
                           { 2, true, 662, -2.1, 4441, -380.0 }, { 2, false, 640, -1.9, 4101, -348.0 } };
    for (const auto& s : sides)
    {
        const auto& pair = *amp().getPowerStage().getStages(s.type);
        const auto& curves = (s.first ? pair.getFirstSide() : pair.getSecondSide()).getCurves();
        EXPECT_EQ(curves.gridCurrent->getNumPoints(), s.gridPoints) << s.type << s.first;
        // -2.1 and -1.9 have no exact binary form, hence the tolerance; the whole-number starts of
        // the output curves are compared exactly.
        EXPECT_NEAR(curves.gridCurrent->getX(0), s.gridFrom, 1e-9) << s.type << s.first;
        EXPECT_EQ(curves.screenCurrent->getNumPoints(), s.points) << s.type << s.first;
        EXPECT_EQ(curves.outputVoltage->getNumPoints(), s.points) << s.type << s.first;
        EXPECT_EQ(curves.outputVoltage->getX(0), s.from) << s.type << s.first;
        EXPECT_NEAR(curves.outputVoltage->getY(0), 432.0, 1e-6) << s.type << s.first;
    }
}

TEST_F(BassmanTest, GainGlidesOnlyOnThePathThatRuns)
{
    amp().setParameterValue(Bassman::mode, 1.0f);
    amp().setParameterValue(Bassman::gain, 1.0f);
    EXPECT_EQ(amp().getNormalInput().getTargetParameter(0), 1.0f);
    EXPECT_EQ(amp().getBrightInput().getTargetParameter(0), 1.0f);
    // Mode 1 runs the bright path, so its filter alone glides to the new gain; the normal one must
    // still hold exactly 0.5 although its target is already 1.
    run(std::vector<double>(4 * 700, 0.0));
    EXPECT_NEAR(amp().getBrightInput().getFilter().getParameter(0), 1.0f, 0.001f);
    EXPECT_EQ(amp().getNormalInput().getFilter().getParameter(0), 0.5f);

    amp().setParameterValue(Bassman::mode, 0.0f);
    // The gain is not set again: the normal path takes up the target it was given while idle.
    run(std::vector<double>(4 * 700, 0.0));
    EXPECT_NEAR(amp().getNormalInput().getFilter().getParameter(0), 1.0f, 0.001f);
}

// Quiet tones through both inputs, each knob at both ends, against the product of the stage
// filters' responses and the valve stages' small-signal responses (SmallSignalReference.h,
// SolverSmallSignal.h). Dropping a stage, swapping two knobs or the two input networks, or changing
// a circuit value the chain depends on moves at least one tone.
TEST_F(BassmanTest, SmallSignalResponseIsTheCascadeOfItsStages)
{
    using namespace SmallSignalReference;
    const double rate = 176400.0;
    const double tones[] = { 40.0, 110.0, 470.0, 1230.0, 3170.0, 8030.0 }; // whole periods in 0.1 s
    // 0.15 s for the start-up to die away, then a 0.1 s window. In it 40 Hz makes 4 periods and
    // 8030 Hz makes 803, so the tones do not leak into one another's phasors.
    const size_t settle = 26460, window = 17640;
    std::vector<double> input(settle + window, 0.0);
    for (double hz : tones)
        for (size_t i = 0; i < input.size(); ++i)
            input[i] += 1e-4 * std::sin(2.0 * Vantor::pi<double> * hz * static_cast<double>(i) / rate);

    struct Setting
    {
        float mode;
        int knob;
        float value;
    };
    using P = Bassman::Parameter;
    // The first two rows change only the mode; the others move one knob to an end of its travel.
    // Gain is tried in both modes because each has its own input network.
    const Setting settings[] = { { 0.0f, P::gain, 0.5f },     { 1.0f, P::gain, 0.5f },     { 0.0f, P::gain, 0.0f },
                                 { 1.0f, P::gain, 0.0f },     { 0.0f, P::gain, 1.0f },     { 1.0f, P::gain, 1.0f },
                                 { 0.0f, P::bass, 0.0f },     { 0.0f, P::bass, 1.0f },     { 0.0f, P::mids, 0.0f },
                                 { 0.0f, P::mids, 1.0f },     { 0.0f, P::treble, 0.0f },   { 0.0f, P::treble, 1.0f },
                                 { 0.0f, P::presence, 0.0f }, { 0.0f, P::presence, 1.0f }, { 0.0f, P::volume, 0.0f },
                                 { 0.0f, P::volume, 1.0f } };

    // The follower's and the power stage's gains become plain numbers before the loop calls SetUp
    // again, so nothing in the loop reads power or pair.
    const double follower =
        slope(*amp().getCathodeFollower().getOutputCurve(), 0.0) * amp().getCathodeFollower().getOutputScale();
    auto& power = amp().getPowerStage();
    const int type = power.getTubeType();
    const double correction = ParametricPushPullPentodeCoupledStages::biasCorrections[type];
    const auto& pair = *power.getStages(type);
    // Each side's slope is taken at its own resting grid voltage, since the gain of a curved
    // characteristic depends on where it rests.
    const double powerStage = slope([&](double g) { return pair.getFirstSide().outputVoltage(g); },
                                    power.getGridBias() + power.getFirstOffset() + correction) +
                              1.06 * slope([&](double g) { return pair.getSecondSide().outputVoltage(g); },
                                           power.getGridBias() + power.getSecondOffset() + correction);

    for (const auto& setting : settings)
    {
        SetUp();
        amp().setParameterValue(P::mode, setting.mode);
        amp().setParameterValue(setting.knob, setting.value);
        // Copied before run(), so the triode is linearised at its idle voltages and not at those
        // the last sample leaves.
        const double* v = amp().getFirstTriode().getVoltages();
        const double first[] = { v[0], v[1], v[2], v[3], v[4], v[5] };
        const auto output = run(input);

        BassmanInterstage12Normal normal(38461.538, static_cast<float>(rate));
        BassmanInterstage12Bright bright(38461.538, static_cast<float>(rate));
        // Read back from the amp after the run, not taken from the setting: a glide may end up to
        // 0.001 short of the knob, and the path that did not run keeps its old gain.
        normal.setParameter(0, amp().getNormalInput().getFilter().getParameter(0), true);
        bright.setParameter(0, amp().getBrightInput().getFilter().getParameter(0), true);
        BassmanTonestack tonestack(1680.368, static_cast<float>(rate));
        BassmanLinearizedPowerAmp powerAmp(60000.0, static_cast<float>(rate));
        const auto value = [&](int knob) { return knob == setting.knob ? setting.value : 0.5f; };
        tonestack.setParameter(0, value(P::bass), false);
        tonestack.setParameter(1, value(P::mids), false);
        tonestack.setParameter(2, value(P::treble), true);
        powerAmp.setParameter(0, value(P::volume), false);
        powerAmp.setParameter(1, value(P::presence), true);

        for (double hz : tones)
        {
            const Complex hp = couplingHighPass(hz, rate);
            const Complex coupling =
                setting.mode < 0.5f ? filterResponse(normal, hz, rate) : filterResponse(bright, hz, rate);
            const Complex expected =
                5e-4 *
                SolverSmallSignal::response(quadraticVantorTriodeModel, firstTriodeCircuit, first, true,
                                            amp().getFirstTriode().getOutputScale(), hz, rate) *
                coupling * follower * hp * filterResponse(tonestack, hz, rate) * filterResponse(powerAmp, hz, rate) *
                powerStage * hp;
            const Complex measured =
                tonePhasor(output, hz, rate, settle, window) / tonePhasor(input, hz, rate, settle, window);
            // The complex ratio catches phase as well as level: 1e-3 allows about 0.009 dB or
            // 0.001 rad.
            EXPECT_LT(std::abs(measured / expected - 1.0), 1e-3)
                << "mode " << setting.mode << ", knob " << setting.knob << " at " << setting.value << ", " << hz
                << " Hz: measured " << 20.0 * std::log10(std::abs(measured)) << " dB, expected "
                << 20.0 * std::log10(std::abs(expected)) << " dB";
        }
    }
}
