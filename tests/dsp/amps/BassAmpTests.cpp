/*
 * Checks a bass amp model from its resting voltages up to whole blocks of audio. The early tests
 * compare stage voltages, tube curves, defaults, plain ranges and decoded parameter values with
 * fixed reference numbers. The later ones set parameters on the fixture's amp, push signal through
 * it with run() or processMono() and judge the output or the filter state left behind. A parameter
 * change is followed by a processed block before its effect on sound or filters is judged, and
 * reset() brings the circuit back to a known start so that two runs can be compared exactly.
 */
#include "dsp/amps/BassAmp.h"
#include "tests/AllocationCounter.h"
#include "tests/SignalHelpers.h"
#include "tests/dsp/amps/AmpModelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <thread>
#include <vector>

using namespace Vantor;

namespace
{
using BassAmpTest = AmpModelFixture<BassAmp, 4000>;
} // namespace

TEST_F(BassAmpTest, StagesGiveTheReferenceOperatingPointsAndSourceResistances)
{
    // The resistances belong to the circuit and not to the sample rate, so both rates must give
    // the same figures.
    for (float rate : { 176400.0f, 44100.0f })
    {
        amp().setSampleRate(rate);
        EXPECT_NEAR(amp().getInputStage().getFollowerOutputResistance(), 2794.52, 0.01) << rate;
        EXPECT_NEAR(amp().getTriodeStage().getOutputResistance(), 38238.30, 0.01) << rate;
    }
    // Exact equality is meant here: each network has to be built with the very resistance its
    // driving stage reports, not with a rounded copy of it.
    EXPECT_EQ(static_cast<const BassAmpInterstage&>(amp().getInterstage().getFilter()).getSourceResistance(),
              amp().getInputStage().getFollowerOutputResistance());
    EXPECT_EQ(static_cast<const BassAmpTonestack&>(amp().getTonestack().getFilter()).getSourceResistance(),
              amp().getTriodeStage().getOutputResistance());
    EXPECT_EQ(amp().getInputFilter().getSourceResistance(), 5000.0);

    const auto& input = amp().getInputStage().getOperatingPoint();
    EXPECT_NEAR(input.first.cathodeVoltage, 2.002, 0.001);
    EXPECT_NEAR(input.first.plateVoltage, 205.91, 0.01);
    EXPECT_NEAR(input.second.cathodeVoltage, 205.48, 0.01);
    // The three output scales in this test fit 1 plus the stage's output resistance over a round
    // number: 1 + 2794.52 / 100000 = 1.027945 here, 1 + 38238.30 / 500000 = 1.0764766 for the
    // triode and 1 + 649.48 / 100000 = 1.0064948 for the cathodyne. A change to a resistance
    // therefore moves its scale too.
    EXPECT_NEAR(amp().getInputStage().getOutputScale(), 1.027945, 1e-6);

    const auto& triode = amp().getTriodeStage().getOperatingPoint();
    EXPECT_NEAR(triode.cathodeVoltage, 2.315, 0.001);
    EXPECT_NEAR(triode.plateVoltage, 294.47, 0.01);
    EXPECT_NEAR(amp().getTriodeStage().getGain(), 17.54, 0.005);
    EXPECT_NEAR(amp().getTriodeStage().getOutputScale(), 1.0764766, 1e-7);

    const auto& cathodyne = amp().getCathodyneStage().getOperatingPoint();
    // The grid rests above 0 V but still about 3.55 V below its cathode, 0.347 - 3.900, so the
    // bias has to be read as a difference and not from the grid alone.
    EXPECT_NEAR(cathodyne.gridVoltage, 0.347, 0.001);
    EXPECT_NEAR(cathodyne.cathodeVoltage, 3.900, 0.001);
    EXPECT_NEAR(cathodyne.junctionVoltage, 3.815, 0.001);
    EXPECT_NEAR(cathodyne.plateVoltage, 266.99, 0.01);
    EXPECT_NEAR(amp().getCathodyneStage().getCathodeOutputResistance(), 649.48, 0.01);
    EXPECT_NEAR(amp().getCathodyneStage().getOutputScale(), 1.0064948, 1e-7);
}

TEST_F(BassAmpTest, PowerStageCurvesHoldTheReferenceValues)
{
    struct Side
    {
        int type;
        bool first;
        // The counts and starting points in the table all fit a grid in steps of 0.1 that ends at
        // 462: for the first row, -231 + 6930 * 0.1 = 462. Changing the step or the end shifts
        // every count.
        int points;
        double from, at57, at45, at0, screenAt45, gridAt20;
    };
    const Side sides[] = {
        { 0, true, 6931, -231.0, 449.48, 388.18, 12.01, 0.0, 0.3946e-3 },
        { 0, false, 6741, -212.0, 455.50, 409.51, 10.90, 0.0, 0.3958e-3 },
        { 1, true, 7461, -284.0, 417.87, 332.33, 11.57, 4.198e-3, 0.3945e-3 },
        { 1, false, 7231, -261.0, 430.47, 349.29, 9.90, 2.900e-3, 0.3955e-3 },
        { 2, true, 8701, -408.0, 303.81, 142.99, 6.69, 4.043e-3, 0.3944e-3 },
        { 2, false, 8351, -373.0, 330.58, 164.08, 6.02, 2.669e-3, 0.3954e-3 },
    };
    for (const auto& s : sides)
    {
        // Types 0 to 2 are read here without being selected through the parameter, so the stages
        // of each type have to exist whichever one is in use.
        auto& pair = *amp().getPowerStage().getStages(s.type);
        const auto& curves = (s.first ? pair.getFirstSide() : pair.getSecondSide()).getCurves();
        const auto& plate = *curves.outputVoltage;
        EXPECT_EQ(plate.getNumPoints(), s.points) << s.type << s.first;
        EXPECT_NEAR(plate.getX(0), s.from, 1e-9) << s.type << s.first;
        // Volts to two decimals, within the solver's tolerance.
        EXPECT_NEAR(plate(-57.0), s.at57, 0.006) << s.type << s.first;
        EXPECT_NEAR(plate(-45.0), s.at45, 0.006) << s.type << s.first;
        EXPECT_NEAR(plate(0.0), s.at0, 0.006) << s.type << s.first;
        // The tolerance is half of the last digit given in the table, as it is for the grid
        // current below. For type 0 the expected screen current is 0 within that margin.
        EXPECT_NEAR((*curves.screenCurrent)(-45.0), s.screenAt45, 0.0005e-3) << s.type << s.first;
        EXPECT_NEAR((*curves.gridCurrent)(20.0), s.gridAt20, 0.00005e-3) << s.type << s.first;
    }
}

TEST_F(BassAmpTest, ConstructionAppliesEveryDefault)
{
    // A newly built amp is used because the fixture's one has been through the fixture's own
    // setup, which could hide a default that the constructor failed to apply.
    BassAmp fresh("Bass", 44100.0f);
    EXPECT_EQ(fresh.getChannel(), 0);
    EXPECT_EQ(fresh.getProcessingState(), AudioProcessor::Active);
    EXPECT_EQ(fresh.getModeGain(), 0.45);
    EXPECT_EQ(fresh.getModeDrive(), 2.5);
    // Stored as the reciprocal of the drive, 1 / 2.5 = 0.4; the two must change together.
    EXPECT_EQ(fresh.getModeDriveInverse(), 0.4);
    EXPECT_TRUE(fresh.runsModeEqualiser());
    EXPECT_EQ(fresh.getUltraLowGain(), 1.0);
    EXPECT_EQ(fresh.getUltraLowFilter().gain, 1.0f);
    EXPECT_EQ(fresh.getUltraHighGain(), 1.75);
    EXPECT_EQ(fresh.getVolume(), 0.5);
    // Saturation at its default of 0.5 gives 20 * 0.5 = 10, and the knee sits at 0.15 of the
    // ceiling, hence 1.5.
    EXPECT_EQ(fresh.getLimiter().getUpperCeiling(), 10.0);
    EXPECT_EQ(fresh.getLimiter().getLowerCeiling(), -10.0);
    EXPECT_EQ(fresh.getLimiter().getUpperKnee(), 1.5);
    EXPECT_EQ(fresh.getLimiter().getLowerKnee(), -1.5);
    EXPECT_EQ(fresh.getOutputGain(), 0.001);
    EXPECT_EQ(fresh.getPowerStage().getTubeType(), 1);
    EXPECT_EQ(fresh.getPowerStage().getGridBias(), -45.0);
    EXPECT_EQ(fresh.getPowerStage().getSecondDrive(), -1.06);

    // The input network in its first position; the knobs of the other networks at their defaults.
    BassAmpInputFilter inputReference(5000.0, 44100.0f);
    inputReference.setParameter(0, 0.0f, true);
    // Coefficients depend on source resistance and sample rate as well as on the position, so the
    // reference filter is built with the same 5000 Ohm and 44100 Hz before the two are compared
    // exactly.
    EXPECT_EQ(fresh.getInputFilter().digitalNumerator, inputReference.digitalNumerator);
    EXPECT_EQ(fresh.getPowerAmpFilter().getParameter(0), 0.5f);
    EXPECT_EQ(fresh.getInterstage().getFilter().getParameter(0), 0.5f);
    EXPECT_EQ(fresh.getInterstage().getFilter().getParameter(1), 0.0f);
    EXPECT_EQ(fresh.getInterstage().getFilter().getParameter(2), 0.0f);
    for (int k : { 0, 1 })
    {
        EXPECT_EQ(fresh.getTonestack().getFilter().getParameter(k), 0.5f);
        EXPECT_EQ(fresh.getMidControl().getFilter().getParameter(k), 0.5f);
    }
}

// Every parameter shows its plain value through its range and takes a typed plain value back; the
// biases in volts, as the guitar amps that show them.
TEST_F(BassAmpTest, ShowsEveryParameterInItsPlainRange)
{
    // Rows stand in the order of the parameter indices, since the loop below pairs row i with
    // parameter i. A parameter inserted in the middle needs its row at the same place.
    const struct
    {
        const char* name;
        float defaultValue;
        float min;
        float max;
    } parameters[] = {
        { "Status", 1.0f, 0.0f, 1.0f },        { "Channel", 0.0f, 0.0f, 1.0f },
        { "Ch1 Mode", 0.0f, 0.0f, 1.0f },      { "Ch1 Gain", 0.5f, 0.0f, 1.0f },
        { "Ch1 Ultra Low", 0.0f, 0.0f, 1.0f }, { "Ch1 Ultra High", 0.0f, 0.0f, 1.0f },
        { "Ch1 Bass", 0.5f, 0.0f, 1.0f },      { "Ch1 Mids", 0.5f, 0.0f, 1.0f },
        { "Ch1 MidRange", 0.5f, 0.0f, 1.0f },  { "Ch1 Treble", 0.5f, 0.0f, 1.0f },
        { "Ch1 Volume", 0.5f, 0.0f, 1.0f },    { "Saturation", 0.5f, 0.0f, 1.0f },
        { "Balance", 0.5f, 0.0f, 1.0f },       { "Bias Main", 0.5f, -60.0f, -30.0f },
        { "Bias Push", 0.5f, -10.0f, 10.0f },  { "Bias Pull", 0.5f, -10.0f, 10.0f },
        { "Pentodes Type", 0.5f, 0.0f, 1.0f },
    };
    BassAmp fresh("Bass", 44100.0f);
    // Fatal on purpose: with a different count the loop would index past the end of the table.
    ASSERT_EQ(fresh.getNumParameters(), static_cast<int>(std::size(parameters)));
    for (int i = 0; i < fresh.getNumParameters(); ++i)
    {
        const auto& expected = parameters[i];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(fresh.getParameter(i).name, Vantor::String(expected.name));
        EXPECT_EQ(fresh.getParameterSavedValue(i), expected.defaultValue);
        const ParameterRange range = fresh.getParameterRange(i);
        EXPECT_EQ(range.curveType, 0);
        EXPECT_EQ(range.toPlain(0.0f), expected.min);
        EXPECT_EQ(range.toPlain(1.0f), expected.max);
        // Range conversion is a straight line: "Bias Main" at 0.5 shows -60 + 0.5 * 30 = -45.
        EXPECT_FLOAT_EQ(fresh.getParameterPlainValue(i),
                        expected.min + expected.defaultValue * (expected.max - expected.min));
        // For parameters whose default lies at one end, this is the one point inside the range
        // that gets tested, so it is what would reveal a curved mapping.
        const float quarter = expected.min + 0.25f * (expected.max - expected.min);
        ASSERT_TRUE(fresh.setParameterPlainValue(i, quarter));
        EXPECT_FLOAT_EQ(fresh.getParameterValue(i), 0.25f);
    }
    // "Bias Main" was left at a quarter by the loop, and -60 + 0.25 * 30 = -52.5. Had the handler
    // been given the plain value instead of 0.25, the result would differ.
    EXPECT_EQ(fresh.getPowerStage().getGridBias(), -52.5) << "the handler still takes the normalised value";
}

TEST(BassAmpSoftLimiter, FollowsTheLineToTheKneesThenTendsToTheCeiling)
{
    struct Case
    {
        double ceiling, in, out;
    };
    // With knee k = 0.15 * ceiling, headroom r = ceiling - k and excess e = |in| - k, the expected
    // values follow k + e * r / (e + r), with the sign of the input. For ceiling 10 and input 2
    // that is 1.5 + 0.5 * 8.5 / 9 = 1.97222. With ceiling 0 and input 0 both e and r are 0, and
    // the result has to be 0 rather than the NaN of 0 / 0.
    const Case cases[] = {
        { 10.0, 1.0, 1.0 },
        { 10.0, 1.5, 1.5 },
        { 10.0, 2.0, 1.9722222222 },
        { 10.0, -2.0, -1.9722222222 },
        { 10.0, 10.0, 5.75 },
        { 10.0, 1000.0, 9.9282522 },
        { 10.0, -1000.0, -9.9282522 },
        { 4.0, 1.5, 1.3116279 },
        { 4.0, 1000.0, 3.9884722 },
        { 20.0, 3.0, 3.0 },
        { 0.0, 2.0, 0.0 },
        { 0.0, -1000.0, 0.0 },
        { 0.0, 0.0, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(BassAmpSoftLimiter(c.ceiling)(c.in), c.out, 1e-7) << c.ceiling << " " << c.in;

    // Value and slope meet at the knee.
    const BassAmpSoftLimiter limiter(10.0);
    // A millionth past the knee the curve may leave the line by about e * e / r, roughly 1e-13.
    // The 1e-11 margin lets that through but fails on a jump, or on a slope that is off by more
    // than about 1e-5.
    EXPECT_NEAR(limiter(1.5 + 1e-6), 1.5 + 1e-6, 1e-11);
    EXPECT_NEAR(limiter(-1.5 - 1e-6), -1.5 - 1e-6, 1e-11);
}

TEST_F(BassAmpTest, HandlersDecodeEveryParameter)
{
    auto limiterCeiling = [] { return amp().getLimiter().getUpperCeiling(); };
    auto knee = [] { return amp().getLimiter().getUpperKnee(); };
    const struct
    {
        int index;
        // A plain function pointer, so the readers must be lambdas without captures; this works
        // because amp() can be called without an object.
        double (*read)();
        // Pairs of the value set and the reading expected. They run in order on one amp, so
        // neighbouring cases with different results show that a handler really replaced the
        // earlier state. NaN rows pin the fallback: it decodes like the lowest position, for
        // instance type 0 or a ceiling of 0. Values outside 0 to 1 are expected to clamp, so a
        // saturation of 3 still gives 20.
        std::vector<std::pair<float, double>> cases;
    } tables[] = {
        { BassAmp::status,
          [] { return static_cast<double>(amp().getProcessingState()); },
          { { 0.5f, AudioProcessor::Active },
            { 0.4999f, AudioProcessor::Bypassed },
            { NAN, AudioProcessor::Bypassed },
            { 1.0f, AudioProcessor::Active } } },
        { BassAmp::channel,
          [] { return static_cast<double>(amp().getChannel()); },
          { { 0.5f, 1 }, { 1.0f, 1 }, { 0.4999f, 0 }, { NAN, 0 }, { 9.0f, 1 }, { -1.0f, 0 } } },
        { BassAmp::mode, [] { return amp().getModeDrive(); }, { { 0.5f, 3.5 }, { 0.4999f, 2.5 }, { NAN, 2.5 } } },
        { BassAmp::mode, [] { return amp().getModeGain(); }, { { 0.5f, 1.0 }, { 0.4999f, 0.45 } } },
        { BassAmp::mode, [] { return amp().getModeDriveInverse(); }, { { 0.5f, 1.0 / 3.5 }, { 0.0f, 0.4 } } },
        { BassAmp::mode,
          [] { return static_cast<double>(amp().runsModeEqualiser()); },
          { { 0.5f, 0 }, { 0.4999f, 1 } } },
        { BassAmp::ultraLow,
          [] { return amp().getUltraLowGain(); },
          { { 0.3f, 1.0 }, { 0.5f, 0.65 }, { 0.7f, 1.0 }, { 1.0f, 1.0 }, { NAN, 1.0 }, { 0.4f, 0.65 } } },
        { BassAmp::ultraHigh,
          [] { return amp().getUltraHighGain(); },
          { { 0.0f, 1.75 }, { 0.5f, 1.0 }, { 1.0f, 1.0 }, { NAN, 1.75 } } },
        { BassAmp::volume, [] { return amp().getVolume(); }, { { 0.0f, 0.0 }, { 0.25f, 0.25 }, { NAN, 0.0 } } },
        { BassAmp::saturation,
          limiterCeiling,
          { { 0.5f, 10.0 }, { 1.0f, 20.0 }, { 0.0f, 0.0 }, { NAN, 0.0 }, { 3.0f, 20.0 }, { -1.0f, 0.0 } } },
        { BassAmp::saturation, knee, { { 1.0f, 3.0 }, { 0.5f, 1.5 } } },
        { BassAmp::biasMain,
          [] { return amp().getPowerStage().getGridBias(); },
          { { 0.0f, -60.0 }, { 0.5f, -45.0 }, { 1.0f, -30.0 } } },
        { BassAmp::biasPush,
          [] { return amp().getPowerStage().getFirstOffset(); },
          { { 0.0f, -10.0 }, { 0.5f, 0.0 }, { 1.0f, 10.0 } } },
        { BassAmp::biasPull,
          [] { return amp().getPowerStage().getSecondOffset(); },
          { { 0.0f, -10.0 }, { 0.5f, 0.0 }, { 1.0f, 10.0 } } },
        { BassAmp::pentodesType,
          [] { return static_cast<double>(amp().getPowerStage().getTubeType()); },
          { { 0.2f, 0 }, { 0.5f, 1 }, { 0.9f, 2 }, { 1.0f, 2 }, { NAN, 0 }, { 7.0f, 2 }, { -3.0f, 0 } } },
    };
    for (const auto& t : tables)
        for (const auto& [value, expected] : t.cases)
        {
            amp().setParameterValue(t.index, value);
            EXPECT_NEAR(t.read(), expected, 1e-12) << t.index << " " << value;
        }
}

TEST_F(BassAmpTest, UltraLowSwitchesTheFiftyHertzBoostAtTheNextBlock)
{
    struct Case
    {
        float value;
        float gain;
    };
    // "Ch1 Ultra Low" has three positions: the low one is flat, the middle one lowers the gain to
    // 0.65 but leaves this filter flat, and the high one boosts. 1.4125376 is 10^(3/20), a boost
    // of 3 dB.
    for (const Case& c : { Case{ 0.7f, 1.4125376f }, Case{ 0.3f, 1.0f }, Case{ 1.0f, 1.4125376f }, Case{ 0.5f, 1.0f },
                           Case{ 0.0f, 1.0f } })
    {
        amp().setParameterValue(BassAmp::ultraLow, c.value);
        // One sample is enough to make a block, and the filter is examined only after it, because
        // the change is due at the next block and not inside the handler.
        run({ 0.0 });
        EXPECT_EQ(amp().getUltraLowFilter().gain, c.gain) << c.value;
    }
    // Flat again after the boost: the design of gain 1 is what a fresh filter gives.
    BassAmp fresh("Bass", 176400.0f);
    // The fresh amp must run at the fixture's 176400 Hz, as the coefficients of a filter with the
    // same gain differ between rates.
    EXPECT_EQ(amp().getUltraLowFilter().b0, fresh.getUltraLowFilter().b0);
    EXPECT_EQ(amp().getUltraLowFilter().a1, fresh.getUltraLowFilter().a1);
}

TEST_F(BassAmpTest, ARateRoundTripKeepsTheCrossfadesAndTheSameRateQueuesNothing)
{
    struct Case
    {
        float rate;
        int length;
    };
    // Each length is a hundredth of the rate, 10 ms. Going back to 44100 proves that the length is
    // worked out anew from the rate and not scaled from the previous one.
    for (const Case& c : { Case{ 44100.0f, 441 }, Case{ 96000.0f, 960 }, Case{ 44100.0f, 441 } })
    {
        amp().setSampleRate(c.rate);
        EXPECT_EQ(amp().getInterstage().getCrossfadeLength(), c.length) << c.rate;
        EXPECT_EQ(amp().getMidControl().getCrossfadeLength(), c.length) << c.rate;
        EXPECT_EQ(amp().getTonestack().getCrossfadeLength(), c.length) << c.rate;
    }

    // Once a crossfade that holds sets back has ended.
    run(std::vector<double>(4000, 0.0));
    amp().setSampleRate(44100.0f);
    EXPECT_FALSE(amp().getInterstage().hasWaitingSet());
    EXPECT_FALSE(amp().getTonestack().hasWaitingSet());
    EXPECT_FALSE(amp().getMidControl().hasWaitingSet());
}

TEST_F(BassAmpTest, OnlyChangedCoefficientsAreHandedOverAndTheLatestWins)
{
    // Longer than a crossfade, during which sets wait.
    const std::vector<double> pause(4000, 0.0);
    run(pause);
    // Which network a parameter reaches: 0 interstage, 1 tone stack, 2 mid control.
    auto waiting = [](int network)
    {
        return network == 0
                   ? amp().getInterstage().hasWaitingSet()
                   : (network == 1 ? amp().getTonestack().hasWaitingSet() : amp().getMidControl().hasWaitingSet());
    };
    struct Case
    {
        int index;
        float value;
        int network;
        // Whether the change should leave a new coefficient set waiting.
        bool fresh;
    };
    // The order matters, since each case is judged against what the earlier ones left. "Ch1 Ultra
    // High" at 0.3 still decodes to the off position and hands over nothing, while 0.6 crosses the
    // threshold. Bass at 0.02 counts as unchanged only because 0.01 has just been applied, and
    // mids at 0.999 only because of the 1.0 before it.
    for (const Case& c : { Case{ BassAmp::gain, 0.5f, 0, false }, Case{ BassAmp::ultraLow, 0.2f, 0, false },
                           Case{ BassAmp::ultraHigh, 0.3f, 0, false }, Case{ BassAmp::ultraHigh, 0.6f, 0, true },
                           Case{ BassAmp::bass, 0.01f, 1, true }, Case{ BassAmp::bass, 0.02f, 1, false },
                           Case{ BassAmp::midRange, 0.4f, 2, false }, Case{ BassAmp::midRange, 0.6f, 2, false },
                           Case{ BassAmp::mids, 1.0f, 2, true }, Case{ BassAmp::mids, 0.999f, 2, false },
                           Case{ BassAmp::treble, 0.5f, 1, false } })
    {
        amp().setParameterValue(c.index, c.value);
        EXPECT_EQ(waiting(c.network), c.fresh) << c.index << " " << c.value;
        // Lets the set be taken and its crossfade finish, so that the next case starts with
        // nothing pending.
        run(pause);
        EXPECT_FALSE(waiting(c.network));
    }

    // Two changes before the audio thread runs: only the second set is taken.
    amp().setParameterValue(BassAmp::treble, 0.9f);
    amp().setParameterValue(BassAmp::treble, 0.1f);
    run({ 0.0 });
    BassAmpTonestack expected(amp().getTriodeStage().getOutputResistance(), 176400.0f);
    // Bass is whatever the cases above left in the filter, so it is read back instead of being
    // written as a number; the treble alone is under test.
    expected.setParameter(0, amp().getTonestack().getFilter().getParameter(0), false);
    expected.setParameter(1, 0.1f, true);
    EXPECT_EQ(amp().getTonestack().getCurrentSet()[7], expected.analogNumerator[7]);
}

TEST_F(BassAmpTest, SilenceGivesSilenceInEveryVoicingAfterAReset)
{
    struct Case
    {
        float mode, ultraLow, ultraHigh;
    };
    for (const Case& c : { Case{ 0.0f, 0.0f, 0.0f }, Case{ 1.0f, 1.0f, 1.0f }, Case{ 0.0f, 0.5f, 1.0f } })
    {
        amp().setParameterValue(BassAmp::mode, c.mode);
        amp().setParameterValue(BassAmp::ultraLow, c.ultraLow);
        amp().setParameterValue(BassAmp::ultraHigh, c.ultraHigh);
        // Runs past the crossfades first, so the reset meets the new voicing already in place and
        // not halfway through a change.
        run(std::vector<double>(4000, 0.0));
        amp().reset();
        EXPECT_LT(peak(run(std::vector<double>(8192, 0.0))), 1e-9) << c.mode << c.ultraLow << c.ultraHigh;
        // Fills the capacitors and filter memories with about four and a half periods of 41.2 Hz.
        // Silence after the next reset then shows that the stored signal was really cleared.
        run(sineWave(0.5, 41.2, 176400.0, 20000));
        amp().reset();
        EXPECT_LT(peak(run(std::vector<double>(8192, 0.0))), 1e-9) << c.mode << c.ultraLow << c.ultraHigh;
    }
}

TEST_F(BassAmpTest, SecondChannelPassesTheInputToSeparateBuffersAndKeepsTheCircuitStill)
{
    const auto tone = sineWave(0.3, 110.0, 176400.0, 4000);
    run(tone);
    // The reference is the second pass, which starts from the state the first pass left. After the
    // reset one pass is played again to reach that same state before the channel is switched.
    const auto expected = run(tone);
    amp().reset();
    run(tone);

    amp().setParameterValue(BassAmp::channel, 1.0f);
    // The odd filler value makes any sample that processMono() fails to write stand out.
    std::vector<double> output(tone.size(), 123.0);
    amp().processMono(tone.data(), output.data(), static_cast<int>(tone.size()));
    for (size_t i = 0; i < tone.size(); ++i)
        ASSERT_EQ(output[i], tone[i] * 0.001) << i;
    std::vector<double> inPlace = tone;
    amp().processMono(inPlace.data(), inPlace.data(), static_cast<int>(inPlace.size()));
    EXPECT_EQ(inPlace, output);

    amp().setParameterValue(BassAmp::channel, 0.0f);
    // Exact equality holds only if the blocks on the second channel neither advanced nor cleared
    // the state of the circuit.
    EXPECT_EQ(run(tone), expected);
}

TEST_F(BassAmpTest, OneBufferOrTwoGiveTheSameOutput)
{
    const auto tone = sineWave(0.3, 82.4, 176400.0, 6000);
    const auto separate = run(tone);
    // Without the reset the second run would start from the end of the first and differ even if
    // the buffers played no part.
    amp().reset();
    std::vector<double> inPlace = tone;
    amp().processMono(inPlace.data(), inPlace.data(), static_cast<int>(inPlace.size()));
    EXPECT_EQ(inPlace, separate);
}

TEST_F(BassAmpTest, ZeroVolumeOrSaturationSilencesThePowerAmp)
{
    for (int index : { BassAmp::volume, BassAmp::saturation })
    {
        // Needed for the second pass: with the volume still at 0 the output would be silent
        // whatever saturation did.
        restoreDefaults();
        amp().setParameterValue(index, 0.0f);
        run(std::vector<double>(100, 0.0));
        amp().reset();
        EXPECT_LT(peak(run(sineWave(0.8, 41.2, 176400.0, 20000))), 1e-9) << index;
    }
}

TEST_F(BassAmpTest, OutOfRangeValuesKeepTheOutputFinite)
{
    const auto tone = sineWave(0.5, 41.2, 176400.0, 20000);
    for (float value : { -1.0f, 2.0f, INFINITY, -INFINITY })
    {
        restoreDefaults();
        // Starts after status and channel, because out-of-range values there could bypass the amp
        // or select the second channel, and the circuit would not be exercised.
        for (int index = BassAmp::mode; index < BassAmp::numParameters; ++index)
            amp().setParameterValue(index, value);
        for (const double y : run(tone))
            ASSERT_TRUE(std::isfinite(y)) << value;
    }
}

namespace
{
// A bass's low E: 41.2 Hz with its first overtones.
std::vector<double> lowE(float rate, int count)
{
    // The three amplitudes add up to 0.95, so the sum stays within full scale even if the peaks
    // coincide.
    std::vector<double> x = sineWave(0.6, 41.2, rate, count);
    const auto second = sineWave(0.25, 82.4, rate, count), third = sineWave(0.1, 123.6, rate, count);
    for (int i = 0; i < count; ++i)
        x[static_cast<size_t>(i)] += second[static_cast<size_t>(i)] + third[static_cast<size_t>(i)];
    return x;
}
} // namespace

// The frame's contract sweeps every parameter with a guitar's signal; this is the bass's low E, a little
// over one period, at the rates the processor runs the unit at for 44.1, 48 and 96 kHz.
TEST_F(BassAmpTest, EveryParameterSweptWithALowEStaysFiniteAndBounded)
{
    for (float rate : { 176400.0f, 192000.0f })
    {
        amp().setSampleRate(rate);
        // Gives 4410 samples at 176400 Hz, where one period of 41.2 Hz takes about 4282.
        const auto input = lowE(rate, static_cast<int>(rate / 40.0f));
        for (int index = 0; index < BassAmp::numParameters; ++index)
        {
            const float before = amp().getParameterValue(index);
            for (float v : { 0.0f, 0.3f, 0.7f, 1.0f })
            {
                amp().setParameterValue(index, v);
                // No reset happens between values, so the jump from one setting to the next is
                // covered as well as the setting itself.
                for (const double y : run(input))
                    ASSERT_TRUE(std::isfinite(y) && std::abs(y) < 5.0) << rate << " " << index << " " << v << " " << y;
            }
            // Puts the parameter back so that each one is swept with the others where they stood.
            amp().setParameterValue(index, before);
        }
    }
}

TEST_F(BassAmpTest, ProcessingAllocatesNothingWhateverTheParametersDo)
{
    const auto input = lowE(176400.0f, 512);
    std::vector<double> output(input.size());
    long total = 0;
    for (int index = 0; index < BassAmp::numParameters; ++index)
    {
        const float before = amp().getParameterValue(index);
        for (float v : { 1.0f, 0.4f, 0.0f, 0.7f })
        {
            amp().setParameterValue(index, v);
            // Three blocks of 512 make 1536 samples, fewer than the 1764 of a crossfade at 176400
            // Hz, so the next value can arrive while a fade is still running.
            for (int block = 0; block < 3; ++block)
            {
                // Lives only around processMono(): the parameter change above is outside the
                // count, and the output buffer was allocated beforehand.
                AllocationCounter counter;
                amp().processMono(input.data(), output.data(), static_cast<int>(input.size()));
                total += counter.count();
            }
        }
        amp().setParameterValue(index, before);
    }
    EXPECT_EQ(total, 0);
}

// Every parameter of the unit automated from one thread while another processes: finite audio, and
// under ThreadSanitizer no data race between the handlers and the chain.
TEST_F(BassAmpTest, AutomatingEveryParameterWhileAudioRuns)
{
    std::atomic<bool> audioDone{ false };
    std::atomic<int> sweeps{ 0 };
    std::thread automation(
        [&]
        {
            float v = 0.0f;
            while (!audioDone.load())
            {
                // "Status" stays active: it switches the processing state, which is the owner's to do.
                for (int i = BassAmp::channel; i < BassAmp::numParameters; ++i)
                    amp().setParameterValue(i, i == BassAmp::channel ? (v < 0.8f ? 0.0f : 1.0f) : v);
                // A sixteenth is exact in binary, so v reaches precisely 1.0 before it wraps to 0.
                v = v >= 1.0f ? 0.0f : v + 0.0625f;
                sweeps.fetch_add(1);
            }
        });

    const auto input = lowE(176400.0f, 256);
    std::vector<double> output(input.size());
    bool finite = true;
    // Both conditions must be met. 300 blocks alone could finish before the other thread got
    // going, and 20 sweeps cover the full cycle of 17 values.
    for (int block = 0; block < 300 || sweeps.load() < 20; ++block)
    {
        amp().processMono(input.data(), output.data(), static_cast<int>(input.size()));
        for (const double y : output)
            finite = finite && std::isfinite(y);
    }
    // Has to come before join(), as the automation loop ends only on this flag.
    audioDone.store(true);
    automation.join();
    EXPECT_TRUE(finite);
}
