/*
 * Runs the Plexi1987 amp model as a whole and inspects its inner stages through the amp's
 * accessors. Operating points, installed valve curves and defaults are compared with numbers typed
 * here. Other tests run audio and then look at which state moved: on a channel switch, during a
 * gain glide, or when filter coefficients are queued. The last test predicts the response to quiet
 * tones from freshly built filters and linearised valves, and compares it with what run() returns.
 * Tests that need a rested amp inside a loop call SetUp() again.
 */
#include "dsp/amps/Plexi1987.h"
#include "dsp/valves/ValveConstants.h"
#include "foundation/MathConstants.h"
#include "tests/SignalHelpers.h"
#include "tests/dsp/amps/AmpModelFixture.h"
#include "tests/dsp/amps/SmallSignalReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <iterator>
#include <vector>

using namespace Vantor;

namespace
{
// The circuit values the amp is built from, written out here again so that the responses below do
// not follow a changed record.
TriodeCircuit firstTriode(double cathodeResistance, double cathodeCapacitance)
{
    // Both first triodes share these values and differ in the cathode network alone. firstTriode
    // feeds the small-signal prediction, while the operating point test types 225 V and 100k
    // again, so a change of circuit has to be made in both places.
    TriodeCircuit c;
    c.supplyVoltage = 225.0;
    c.gridResistance = 68e3;
    c.plateResistance = 100e3;
    c.cathodeResistance = cathodeResistance;
    c.plateLoadResistance = 1e6;
    c.couplingCapacitance = 1e-7;
    c.cathodeCapacitance = cathodeCapacitance;
    return c;
}
// The cathode resistor and capacitor alone have their corner at 1 / (2 pi R C): 820 ohm with 320
// uF gives about 0.6 Hz, 2700 ohm with 0.68 uF about 87 Hz. The second lies between the 40 Hz and
// 110 Hz test tones, so those tones are sensitive to the Bright capacitor.
const TriodeCircuit normalTriode = firstTriode(820.0, 3.2e-4), brightTriode = firstTriode(2700.0, 6.8e-7);

CoupledTriodeCircuit secondStage()
{
    // The two fields set here are the ones bypassedFollowerResponse reads; the others keep the
    // struct's defaults.
    CoupledTriodeCircuit c;
    c.gainStage.cathodeResistance = 820.0;
    c.gainStage.cathodeCapacitance = 6.8e-7;
    return c;
}

class Plexi1987Test : public AmpModelFixture<Plexi1987>
{
protected:
    // Copies the solver's four node voltages in the order grid, plate, cathode, output. The copy
    // matters: getVoltages() points into the solver, so a kept pointer would follow later samples
    // and a before-and-after comparison would compare a value with itself.
    static std::vector<double> voltages(const TriodeStageSolver& solver)
    {
        return { solver.getVoltages(), solver.getVoltages() + 4 };
    }
};
} // namespace

TEST_F(Plexi1987Test, StagesGiveTheReferenceSourceResistancesAndDefaults)
{
    // The two triodes differ in their cathodes, yet one pair of numbers is expected of both. The
    // scale is 1 + 38461.538 / 1e6 = 1.0384615, where 1e6 is the plate load resistance.
    for (const auto* triode : { &amp().getNormalTriode(), &amp().getBrightTriode() })
    {
        EXPECT_NEAR(triode->getOutputResistance(), 38461.538, 1e-3);
        EXPECT_NEAR(triode->getOutputScale(), 1.0384615, 1e-7);
    }
    EXPECT_NEAR(amp().getSecondStage().getFollowerOutputResistance(), 1680.368, 1e-3);
    // Compared exactly, because the filter must hold the very value its triode reports, not a
    // rounded copy. static_cast makes no run-time check, so the type named here has to be the one
    // the input really holds.
    EXPECT_EQ(static_cast<const Plexi1987Interstage12Normal&>(amp().getNormalInput().getFilter()).getSourceResistance(),
              amp().getNormalTriode().getOutputResistance());
    EXPECT_EQ(static_cast<const Plexi1987Interstage12Bright&>(amp().getBrightInput().getFilter()).getSourceResistance(),
              amp().getBrightTriode().getOutputResistance());
    EXPECT_EQ(amp().getChannel(), Plexi1987::normalPath);
    EXPECT_EQ(amp().getOutputGain(), 5e-4);

    const auto& power = amp().getPowerStage();
    EXPECT_EQ(power.getTubeType(), 0);
    // Bias Main maps 0 - 1 to -60 V - -30 V, so -45 V is its middle: 0.5 * 30 - 60.
    EXPECT_NEAR(power.getGridBias(), -45.0, 1e-9);
    EXPECT_NEAR(power.getFirstOffset(), 0.0, 1e-9);
    EXPECT_NEAR(power.getSecondOffset(), 0.0, 1e-9);
    EXPECT_EQ(power.getSecondDrive(), -1.06);
    amp().setParameterValue(Plexi1987::biasMain, 0.33f);
    // 0.33 * 30 - 60 = -50.1. The tolerance is wider than above since 0.33f is not exactly 0.33,
    // and the bias is read with no samples run, so it has to follow the parameter at once.
    EXPECT_NEAR(amp().getPowerStage().getGridBias(), -50.1, 1e-5);
}

// The settled start of each first triode is its rest: grid, plate and cathode balance with no
// current through the coupling capacitor into the load.
TEST_F(Plexi1987Test, FirstTriodesStartFromTheirOperatingPoints)
{
    struct Case
    {
        const TriodeStageSolver& solver;
        double cathodeResistance;
    };
    const Case cases[] = { { amp().getNormalTriode(), 820.0 }, { amp().getBrightTriode(), 2700.0 } };
    for (const auto& c : cases)
    {
        const auto v = voltages(c.solver);
        // current() takes grid, cathode, plate, which is not the order of the voltages; hence the
        // indices 0, 2, 1.
        const double ip = vantorTriodePlate.current(v[0], v[2], v[1]);
        const double ig = quadraticToLinearTriodeGrid.current(v[0], v[2], v[1]);
        // At rest the coupling capacitor carries nothing, so the plate resistor's current is the
        // plate current alone. A tolerance of 1e-12 A is 0.1 uV across 100k.
        EXPECT_NEAR((225.0 - v[1]) / 100e3, ip, 1e-12) << c.cathodeResistance;
        // The cathode resistor carries both the plate and the grid current back to ground.
        EXPECT_NEAR(v[2] / c.cathodeResistance, ip + ig, 1e-12) << c.cathodeResistance;
        // With no direct current through the capacitor, the load resistor holds the output node at
        // 0 V.
        EXPECT_NEAR(v[3], 0.0, 1e-12) << c.cathodeResistance;
        std::printf("[ operating point ] first triode, %.0f ohm cathode: Vg %.4f V, Vk %.4f V, Vp %.3f V, Ip %.4f mA\n",
                    c.cathodeResistance, v[0], v[2], v[1], ip * 1e3);
    }
    // The second stage's operating point balances both cathodes and the gain plate (229 V supply,
    // 100k plate resistor, 820 ohm and 100k cathode resistors); it rests within a millivolt of it.
    const auto& op = amp().getSecondStage().getOperatingPoint();
    const auto& rest = amp().getSecondStage().getState();
    // The follower's grid sits directly on the gain triode's plate and its own plate on the 229 V
    // supply, so the first stage's plate voltage is passed as the grid voltage.
    const double ip2 = korenTriodePlate.current(op.first.plateVoltage, op.second.cathodeVoltage, 229.0);
    const double ig2 = zoelzerTriodeGrid.current(op.first.plateVoltage, op.second.cathodeVoltage, 229.0);
    EXPECT_NEAR(op.first.cathodeVoltage / 820.0, op.first.plateCurrent + op.first.gridCurrent, 1e-12);
    // The gain stage's plate resistor also supplies the follower's grid current, which is why ig2
    // appears here and again in the follower's cathode balance.
    EXPECT_NEAR((229.0 - op.first.plateVoltage) / 100e3, op.first.plateCurrent + ig2, 1e-9);
    EXPECT_NEAR(op.second.cathodeVoltage / 100e3, ip2 + ig2, 1e-9);
    EXPECT_NEAR(rest.first.cathodeVoltage, op.first.cathodeVoltage, 1e-3);
    std::printf("[ operating point ] second stage: gain triode Vk %.4f V (resting %.4f V), Vp %.3f V, Ip %.4f mA; "
                "follower Vk %.3f V\n",
                op.first.cathodeVoltage, rest.first.cathodeVoltage, op.first.plateVoltage, op.first.plateCurrent * 1e3,
                op.second.cathodeVoltage);
}

// The power stage's 18 curves: point counts and first inputs of each type's tubes in 0.1 V steps,
// the output falling from the 450 V plate supply, the currents from 0 A. The upper ends may lie a
// volt off, as the walks that find them round.
TEST_F(Plexi1987Test, PowerStageCurvesSpanTheirTables)
{
    // gridPoints and gridFrom describe the grid current curve; points and from describe the screen
    // current and output voltage curves, which share one span.
    struct Side
    {
        int type;
        bool second;
        int gridPoints;
        double gridFrom;
        int points;
        double from;
    };
    // Within a row both spans end at the same input. For the first one, -2.1 + 2441 * 0.1 = 242 V
    // and -223 + 4650 * 0.1 = 242 V. A new row can be checked the same way.
    const Side sides[] = {
        { 0, false, 2442, -2.1, 4651, -223.0 }, { 0, true, 2880, -1.9, 4911, -205.0 },
        { 1, false, 2452, -2.1, 5181, -275.0 }, { 1, true, 2880, -1.9, 5381, -252.0 },
        { 2, false, 2452, -2.1, 6371, -394.0 }, { 2, true, 2880, -1.9, 6471, -361.0 },
    };
    for (const auto& side : sides)
    {
        const auto& pair = *amp().getPowerStage().getStages(side.type);
        const auto& curves = (side.second ? pair.getSecondSide() : pair.getFirstSide()).getCurves();
        const std::string where = "type " + std::to_string(side.type) + (side.second ? " second" : " first");
        const HeldTransferCurve& grid = *curves.gridCurrent;
        const HeldTransferCurve& screen = *curves.screenCurrent;
        const TransferCurve& output = *curves.outputVoltage;
        EXPECT_NEAR(grid.getX(0), side.gridFrom, 1e-9) << where;
        // Ten points at 0.1 V are the one volt by which an upper end may differ.
        EXPECT_NEAR(grid.getNumPoints(), side.gridPoints, 10) << where;
        EXPECT_EQ(grid.getY(0), 0.0) << where;
        // Generic over the curve type, because the screen curve is a HeldTransferCurve and the
        // output curve a TransferCurve.
        const auto spansTheWalk = [&](const auto& curve)
        {
            EXPECT_EQ(curve.getX(0), side.from) << where;
            EXPECT_NEAR(curve.getNumPoints(), side.points, 10) << where;
            EXPECT_NEAR(curve.getX(1) - curve.getX(0), 0.1, 1e-9) << where;
        };
        spansTheWalk(screen);
        spansTheWalk(output);
        EXPECT_EQ(screen.getY(0), 0.0) << where;
        EXPECT_NEAR(output.getY(0), 450.0, 1e-6) << where;
        // At the upper end the output has to be nearly all the way down from 450 V; a curve cut
        // short would still stand higher.
        EXPECT_LT(output.getY(output.getNumPoints() - 1), 5.0) << where;
    }
}

TEST_F(Plexi1987Test, EachChannelRunsItsOwnFirstTriode)
{
    struct Case
    {
        float channel;
        const TriodeStageSolver& runs;
        const TriodeStageSolver& rests;
    };
    // 0.49 and 0.5 pin the switching point: 0.5 already selects Bright. The references are taken
    // once and used after each SetUp() below, so they rely on the solvers staying at the same
    // addresses.
    const Case cases[] = { { 0.49f, amp().getNormalTriode(), amp().getBrightTriode() },
                           { 0.5f, amp().getBrightTriode(), amp().getNormalTriode() },
                           { 1.0f, amp().getBrightTriode(), amp().getNormalTriode() } };
    for (const auto& c : cases)
    {
        SetUp();
        // Taken after SetUp() and before any audio, so both snapshots hold the settled start for
        // this case.
        const auto restingVoltages = voltages(c.rests);
        const auto startVoltages = voltages(c.runs);
        amp().setParameterValue(Plexi1987::channel, c.channel);
        run(sineWave(0.5, 300.0, 176400.0, 2000));
        // Exact equality: the idle triode must not be stepped at all, since even a silent step
        // could shift its last digits.
        EXPECT_EQ(voltages(c.rests), restingVoltages) << c.channel;
        // Index 1 is the plate. The 2000 samples are about 3.4 periods of 588 samples, so the run
        // ends mid-swing.
        EXPECT_NE(voltages(c.runs)[1], startVoltages[1]) << c.channel;
    }
}

TEST_F(Plexi1987Test, SharedStagesKeepTheirStateAcrossAChannelSwitch)
{
    amp().setParameterValue(Plexi1987::channel, 0.0f);
    run(sineWave(0.5, 300.0, 176400.0, 3000));
    const double cathode = amp().getSecondStage().getState().first.cathodeVoltage;
    const int sections = amp().getTonestack().getSectionCount();
    amp().setParameterValue(Plexi1987::channel, 1.0f);
    // No samples run between the two readings, so a difference could come from the switch alone.
    EXPECT_EQ(amp().getSecondStage().getState().first.cathodeVoltage, cathode);
    EXPECT_EQ(amp().getTonestack().getSectionCount(), sections);

    // The Bright input continues from the shared stages' running state, not from rest.
    const auto continued = run(std::vector<double>(64, 0.0));
    // The comparison run starts from rest. The channel is set again after reset() so that both
    // runs go through the Bright input and differ in their starting state.
    amp().reset();
    amp().setParameterValue(Plexi1987::channel, 1.0f);
    const auto fromRest = run(std::vector<double>(64, 0.0));
    EXPECT_GT(std::abs(continued[0] - fromRest[0]), 1e-6);
}

TEST_F(Plexi1987Test, GainGlidesOnlyOnThePathThatRuns)
{
    amp().setParameterValue(Plexi1987::channel, 0.0f);
    amp().setParameterValue(Plexi1987::gain, 1.0f);
    // A new gain is handed to both inputs as a target, whichever channel is selected. The filter's
    // own parameter moves towards it when that input processes samples.
    EXPECT_EQ(amp().getNormalInput().getTargetParameter(0), 1.0f);
    EXPECT_EQ(amp().getBrightInput().getTargetParameter(0), 1.0f);
    run(std::vector<double>(4 * 700, 0.0));
    EXPECT_NEAR(amp().getNormalInput().getFilter().getParameter(0), 1.0f, 0.001f);
    // Still exactly the default: the Bright input has run no samples, so its glide has not begun.
    // It catches up after the switch below.
    EXPECT_EQ(amp().getBrightInput().getFilter().getParameter(0), 0.5f);

    amp().setParameterValue(Plexi1987::channel, 1.0f);
    run(std::vector<double>(4 * 700, 0.0));
    EXPECT_NEAR(amp().getBrightInput().getFilter().getParameter(0), 1.0f, 0.001f);
}

TEST_F(Plexi1987Test, UnchangedCoefficientsPublishNothing)
{
    const auto& tonestack = amp().getTonestack();
    const auto& powerAmp = amp().getPowerAmp();
    const std::vector<double> longerThanACrossfade(4000, 0.0);
    // Lets any crossfade finish first, so that the flags below answer to the two knob changes
    // alone.
    run(longerThanACrossfade);
    amp().setParameterValue(Plexi1987::volume, 1.0f);
    amp().setParameterValue(Plexi1987::presence, 1.0f);
    // A changed knob leaves its new coefficients waiting until audio runs; the next run takes them
    // up and clears the flag.
    EXPECT_TRUE(tonestack.hasWaitingSet());
    EXPECT_TRUE(powerAmp.hasWaitingSet());
    run(longerThanACrossfade);
    EXPECT_FALSE(tonestack.hasWaitingSet());
    EXPECT_FALSE(powerAmp.hasWaitingSet());
    amp().setParameterValue(Plexi1987::volume, 0.9995f); // the same clamped pot positions
    amp().setParameterValue(Plexi1987::presence, 0.999f);
    amp().setParameterValue(Plexi1987::bass, 0.5f); // the current value
    // Nothing has run since the three changes, so a set published by one of them would still be
    // waiting here.
    EXPECT_FALSE(tonestack.hasWaitingSet());
    EXPECT_FALSE(powerAmp.hasWaitingSet());
}

// Quiet tones through each input, each knob at both ends, against the product of the stage filters'
// responses and the valve stages' linearised responses (SmallSignalReference.h): the first triode's
// circuit at rest, the bypassed-cathode pair's slopes with its one-step cathode, the push-pull
// slope, the coupling high-passes and the output gain. Dropping a stage, swapping two knobs or
// changing a circuit value the chain depends on moves at least one tone.
TEST_F(Plexi1987Test, SmallSignalResponseIsTheCascadeOfItsStages)
{
    using namespace SmallSignalReference;
    const double rate = 176400.0;
    const double tones[] = { 40.0, 110.0, 470.0, 1230.0, 3170.0, 8030.0 }; // whole periods in 0.1 s
    // The window is 17640 / 176400 = 0.1 s, which holds 4, 11, 47, 123, 317 and 803 periods of the
    // tones. Whole periods keep the tones from leaking into each other's correlation, so one run
    // measures all six. The 0.25 s before it lets the start-up transient decay.
    const size_t settle = 44100, window = 17640;
    std::vector<double> input(settle + window, 0.0);
    // Six tones of 1e-5 sum to at most 6e-5, small enough for the valves to act as their slopes at
    // rest.
    for (double hz : tones)
        for (size_t i = 0; i < input.size(); ++i)
            input[i] += 1e-5 * std::sin(2.0 * Vantor::pi<double> * hz * static_cast<double>(i) / rate);

    struct Setting
    {
        int knob;
        float value;
    };
    // The first entry leaves every knob at its default of 0.5; each other entry moves one knob to
    // an end, so a failure points at that knob.
    const Setting settings[] = {
        { Plexi1987::gain, 0.5f },     { Plexi1987::gain, 0.0f },   { Plexi1987::gain, 1.0f },
        { Plexi1987::bass, 0.0f },     { Plexi1987::bass, 1.0f },   { Plexi1987::mids, 0.0f },
        { Plexi1987::mids, 1.0f },     { Plexi1987::treble, 0.0f }, { Plexi1987::treble, 1.0f },
        { Plexi1987::volume, 0.0f },   { Plexi1987::volume, 1.0f }, { Plexi1987::presence, 0.0f },
        { Plexi1987::presence, 1.0f },
    };

    for (const int path : { Plexi1987::normalPath, Plexi1987::brightPath })
    {
        const bool bright = path == Plexi1987::brightPath;
        const auto& triode = bright ? amp().getBrightTriode() : amp().getNormalTriode();
        const auto& circuit = bright ? brightTriode : normalTriode;

        // The valve stages at rest: the state every setting starts from.
        SetUp();
        const double powerStage = pushPullSlope(amp().getPowerStage());
        // One factor per tone, worked out once per path because none of the knobs in settings
        // moves a valve's resting point. The follower's response already contains its own
        // high-pass, and the first triode's coupling capacitor is part of its circuit, so the
        // high-pass written out here belongs to the push-pull stage.
        std::vector<Complex> valves;
        for (double hz : tones)
            valves.push_back(5e-4 * triodeSolverResponse(triode, quadraticVantorTriodeModel, circuit, hz, rate) *
                             bypassedFollowerResponse(amp().getSecondStage(), secondStage(), hz, rate) * powerStage *
                             couplingHighPass(hz, rate));

        for (const auto& setting : settings)
        {
            SetUp();
            amp().setParameterValue(Plexi1987::channel, bright ? 1.0f : 0.0f);
            amp().setParameterValue(setting.knob, setting.value);
            const auto output = run(input);

            const auto value = [&](int knob) { return knob == setting.knob ? setting.value : 0.5f; };
            // Gain is read back from the filter that ran rather than taken from the setting,
            // because it glides and may stop slightly short of its target.
            const float gain = bright ? amp().getBrightInput().getFilter().getParameter(0)
                                      : amp().getNormalInput().getFilter().getParameter(0);
            // Both inputs are built whichever path is tested, and inputNetwork below picks the one
            // that applies.
            Plexi1987Interstage12Normal normalInput(triode.getOutputResistance(), static_cast<float>(rate));
            Plexi1987Interstage12Bright brightInput(triode.getOutputResistance(), static_cast<float>(rate));
            normalInput.setParameter(0, gain, true);
            brightInput.setParameter(0, gain, true);
            Plexi1987Tonestack tonestack(amp().getSecondStage().getFollowerOutputResistance(),
                                         static_cast<float>(rate));
            // Only the last of the four calls passes true, once every knob is in place; the
            // coefficients are read after that.
            tonestack.setParameter(0, value(Plexi1987::bass), false);
            tonestack.setParameter(1, value(Plexi1987::mids), false);
            tonestack.setParameter(2, value(Plexi1987::treble), false);
            tonestack.setParameter(3, value(Plexi1987::volume), true);
            Plexi1987LinearizedPowerAmp powerAmp(Plexi1987::powerAmpSourceResistance, static_cast<float>(rate));
            powerAmp.setParameter(0, value(Plexi1987::presence), true);

            for (size_t k = 0; k < std::size(tones); ++k)
            {
                const double hz = tones[k];
                const Complex inputNetwork =
                    bright ? filterResponse(brightInput, hz, rate) : filterResponse(normalInput, hz, rate);
                // filterResponse reads the analog coefficients at the bilinear transform's warped
                // frequency, for example about 8085 Hz for the 8030 Hz tone. Without the warping
                // the highest tones would miss the tolerance.
                const Complex expected =
                    valves[k] * inputNetwork * filterResponse(tonestack, hz, rate) * filterResponse(powerAmp, hz, rate);
                const Complex measured =
                    tonePhasor(output, hz, rate, settle, window) / tonePhasor(input, hz, rate, settle, window);
                // The ratio is complex, so phase counts as well as level: 5e-4 is about 0.004 dB
                // or 0.03 degrees.
                EXPECT_LT(std::abs(measured / expected - 1.0), 5e-4)
                    << (bright ? "bright" : "normal") << ", knob " << setting.knob << " at " << setting.value << ", "
                    << hz << " Hz: measured " << 20.0 * std::log10(std::abs(measured)) << " dB, expected "
                    << 20.0 * std::log10(std::abs(expected)) << " dB";
            }
        }
    }
}
