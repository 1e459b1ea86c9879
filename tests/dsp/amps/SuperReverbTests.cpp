/*
 * Tests the assembled amp: the constants its stages expose, the tabulated power stage curves, and
 * its audio output. The main check feeds quiet tones through the amp with one knob moved at a time
 * and compares the complex gain of each tone with a product of separately computed stage
 * responses. That product takes the triodes' resting voltages and output scales from the amp, so
 * they are read from a fresh amp before audio runs. Audio runs that are compared sample for sample
 * start from a reset.
 */
#include "dsp/amps/SuperReverb.h"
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
using SuperReverbTest = AmpModelFixture<SuperReverb>;

// The triode records as the schematic gives them (supply, grid, plate, cathode, load resistors,
// cathode load, extra grid-plate capacitance, coupling capacitor, unused, cathode capacitor).
constexpr double firstTriodeCircuit[] = { 410.0, 68e3, 100e3, 1.5e3, 100e3, 1e12, 0.0, 1e-6, 0.0, 2.5e-5 };
// Has the same plate resistor as the first record but a lighter load, 440 kOhm instead of 100
// kOhm, which is why its output scale is nearer to 1.
constexpr double secondTriodeCircuit[] = { 410.0, 120e3, 100e3, 820.0, 440e3, 1e12, 0.0, 4.7e-8, 0.0, 2.5e-5 };
} // namespace

// The scale undoes the load inside the solver, giving the voltage the stage would have unloaded: 1
// + 38461.538 / 100000 = 1.3846 for the first triode and 1 + 38461.538 / 440000 = 1.0874 for the
// second. The filter that follows then applies its own loading through the source resistance.
TEST_F(SuperReverbTest, StagesGiveTheReferenceSourceResistancesAndScales)
{
    EXPECT_NEAR(amp().getFirstTriode().getOutputResistance(), 38461.538, 1e-3);
    EXPECT_NEAR(amp().getSecondTriode().getOutputResistance(), 38461.538, 1e-3);
    EXPECT_NEAR(amp().getFirstTriode().getOutputScale(), 1.3846154, 1e-7);
    EXPECT_NEAR(amp().getSecondTriode().getOutputScale(), 1.0874126, 1e-7);
    EXPECT_EQ(amp().getInputFilter().getSeriesResistance(), 73000.0);
    EXPECT_EQ(amp().getChannel(), 0);
    EXPECT_EQ(amp().getOutputGain(), 5e-4);
}

// With both offsets at zero the two sides rest at the same grid voltage. The switch that works is
// brightSwitch, shown under the name checked here; it is a separate parameter from bright.
TEST_F(SuperReverbTest, DefaultsSelectTubeTypeOneAtRestingBias)
{
    const auto& power = amp().getPowerStage();
    EXPECT_EQ(power.getTubeType(), 1);
    EXPECT_DOUBLE_EQ(power.getGridBias(), -45.0);
    EXPECT_DOUBLE_EQ(power.getFirstOffset(), 0.0);
    EXPECT_DOUBLE_EQ(power.getSecondOffset(), 0.0);
    EXPECT_EQ(amp().getParameter(SuperReverb::brightSwitch).name.toStdString(), "Parameter 3");
}

// The power stage's curves span the input ranges of the circuit: 0.1 V steps from each side's first
// input to its last.
TEST_F(SuperReverbTest, PowerStageCurvesSpanTheirRanges)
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
    // A side's curves end at the same input for each tube type, 109 V for the first side and 119 V
    // for the second. For type 0, -231 + 3400 * 0.1 = 109 and -2.1 + 1111 * 0.1 = 109. Changing a
    // start therefore changes its point count too.
    const Side sides[] = { { 0, true, 1112, -2.1, 3401, -231.0 }, { 0, false, 1210, -1.9, 3311, -212.0 },
                           { 1, true, 1112, -2.1, 3931, -284.0 }, { 1, false, 1210, -1.9, 3801, -261.0 },
                           { 2, true, 1112, -2.1, 5171, -408.0 }, { 2, false, 1210, -1.9, 4921, -373.0 } };
    for (const auto& s : sides)
    {
        const auto& pair = *amp().getPowerStage().getStages(s.type);
        const auto& curves = (s.first ? pair.getFirstSide() : pair.getSecondSide()).getCurves();
        EXPECT_EQ(curves.gridCurrent->getNumPoints(), s.gridPoints) << s.type << s.first;
        EXPECT_NEAR(curves.gridCurrent->getX(0), s.gridFrom, 1e-9) << s.type << s.first;
        EXPECT_EQ(curves.screenCurrent->getNumPoints(), s.points) << s.type << s.first;
        EXPECT_EQ(curves.outputVoltage->getNumPoints(), s.points) << s.type << s.first;
        EXPECT_EQ(curves.outputVoltage->getX(0), s.from) << s.type << s.first;
        EXPECT_NEAR(curves.outputVoltage->getY(0), 465.0, 1e-6) << s.type << s.first;
    }
}

// The outputs must match bit for bit, so each run starts from a reset; state left by the run
// before would make the samples differ.
TEST_F(SuperReverbTest, BrightSelectsNothing)
{
    const auto input = sineWave(0.3, 440.0, 176400.0, 8000);
    std::vector<double> outputs[3];
    int k = 0;
    for (float value : { 0.0f, 0.5f, 1.0f })
    {
        amp().setParameterValue(SuperReverb::bright, value);
        amp().reset();
        EXPECT_EQ(amp().getChannel(), 0) << value;
        outputs[k++] = run(input);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(outputs[0], outputs[2]);
}

// Quiet tones, each knob at both ends (the bright switch on either side of its threshold), against
// the product of the stage filters' responses and the valve stages' small-signal responses
// (SmallSignalReference.h, SolverSmallSignal.h). Dropping a stage, swapping two knobs or changing a
// circuit value the chain depends on moves at least one tone.
TEST_F(SuperReverbTest, SmallSignalResponseIsTheCascadeOfItsStages)
{
    using namespace SmallSignalReference;
    const double rate = 176400.0;
    const double tones[] = { 40.0, 110.0, 470.0, 1230.0, 3170.0, 8030.0 }; // whole periods in 0.1 s
    // The first 0.15 s is left out so that start-up transients can die away. The window is 0.1 s,
    // in which 40 Hz makes 4 whole periods, so the tones do not leak into each other's
    // measurement.
    const size_t settle = 26460, window = 17640;
    std::vector<double> input(settle + window, 0.0);
    for (double hz : tones)
        for (size_t i = 0; i < input.size(); ++i)
            input[i] += 1e-4 * std::sin(2.0 * Vantor::pi<double> * hz * static_cast<double>(i) / rate);

    struct Setting
    {
        int knob;
        float value;
    };
    using P = SuperReverb::Parameter;
    // One knob moves at a time and the rest stay at 0.5, so a failure names the knob. The first
    // entry is the setting with everything in the middle.
    const Setting settings[] = { { P::gain, 0.5f },          { P::gain, 0.0f },         { P::gain, 1.0f },
                                 { P::bass, 0.0f },          { P::bass, 1.0f },         { P::mids, 0.0f },
                                 { P::mids, 1.0f },          { P::treble, 0.0f },       { P::treble, 1.0f },
                                 { P::brightSwitch, 0.49f }, { P::brightSwitch, 0.5f }, { P::presence, 0.0f },
                                 { P::presence, 1.0f },      { P::volume, 0.0f },       { P::volume, 1.0f } };

    auto& power = amp().getPowerStage();
    const int type = power.getTubeType();
    const double correction = ParametricPushPullPentodeCoupledStages::biasCorrections[type];
    const auto& pair = *power.getStages(type);
    // In a push-pull pair the sides are driven in opposite phase and their outputs subtracted, so
    // the slopes add, the second weighted by 1.06. Each is taken at that side's resting grid
    // voltage. One value serves all settings because none of them moves the bias or the tube type.
    const double powerStage = slope([&](double g) { return pair.getFirstSide().outputVoltage(g); },
                                    power.getGridBias() + power.getFirstOffset() + correction) +
                              1.06 * slope([&](double g) { return pair.getSecondSide().outputVoltage(g); },
                                           power.getGridBias() + power.getSecondOffset() + correction);

    for (const auto& setting : settings)
    {
        // Starts every setting from a fresh amp, so neither the knob moved before nor the last
        // run's signal carries over.
        SetUp();
        amp().setParameterValue(setting.knob, setting.value);
        // Copied before run(), because afterwards the solvers hold the voltages of the last sample
        // rather than those at rest.
        const double first[] = { amp().getFirstTriode().getVoltages()[0], amp().getFirstTriode().getVoltages()[1],
                                 amp().getFirstTriode().getVoltages()[2] };
        const double second[] = { amp().getSecondTriode().getVoltages()[0], amp().getSecondTriode().getVoltages()[1],
                                  amp().getSecondTriode().getVoltages()[2] };
        const auto output = run(input);

        SuperReverbTonestackNormal tonestack(38461.538, static_cast<float>(rate));
        SuperReverbLinearizedPowerAmpWithPresence powerAmp(38461.538, static_cast<float>(rate));
        // Assumes that a fresh amp has these knobs at 0.5; a changed default would make the
        // expected response describe another setting.
        const auto value = [&](int knob) { return knob == setting.knob ? setting.value : 0.5f; };
        tonestack.setParameter(0, value(P::bass), false);
        tonestack.setParameter(1, value(P::mids), false);
        tonestack.setParameter(2, value(P::treble), false);
        tonestack.setParameter(3, value(P::gain), false);
        tonestack.setParameter(4, value(P::brightSwitch), true);
        powerAmp.setParameter(0, value(P::volume), false);
        powerAmp.setParameter(1, value(P::presence), true);

        for (double hz : tones)
        {
            // The second triode takes the model without capacitance, since the tone stack's
            // response already includes that valve's grid-plate capacitance; counting it twice
            // would dull the expected treble.
            const Complex expected =
                5e-4 *
                SolverSmallSignal::response(quadraticVantorTriodeModel, firstTriodeCircuit, first, false,
                                            amp().getFirstTriode().getOutputScale(), hz, rate) *
                filterResponse(tonestack, hz, rate) *
                SolverSmallSignal::response(quadraticVantorTriodeModelNoCapacitance, secondTriodeCircuit, second, false,
                                            amp().getSecondTriode().getOutputScale(), hz, rate) *
                filterResponse(powerAmp, hz, rate) * powerStage * couplingHighPass(hz, rate);
            // Dividing by the input's phasor over the same window removes the tone's amplitude and
            // starting phase and leaves the complex gain.
            const Complex measured =
                tonePhasor(output, hz, rate, settle, window) / tonePhasor(input, hz, rate, settle, window);
            // The bound covers level and phase together: 1e-3 is about 0.009 dB or 0.06 degrees.
            EXPECT_LT(std::abs(measured / expected - 1.0), 1e-3)
                << "knob " << setting.knob << " at " << setting.value << ", " << hz << " Hz: measured "
                << 20.0 * std::log10(std::abs(measured)) << " dB, expected " << 20.0 * std::log10(std::abs(expected))
                << " dB";
        }
    }
}
