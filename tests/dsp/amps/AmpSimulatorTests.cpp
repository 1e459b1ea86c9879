/*
 * Checks how the amp simulator spreads one flat list of 51 parameters over an overdrive and six
 * amplifier slots, and how it selects, bypasses and crossfades them. The tests share a single
 * instance, so the fixture puts parameter values, pedal switch and signal state back before each
 * one. It does not touch the sample rate or a model's processing state, so a test that changes
 * either has to restore it itself. Audio is judged against a reference made in the test: a
 * separate pedal, a level in decibels, or the same amp replayed from the same state.
 */
#include "dsp/amps/AmpSimulator.h"
#include "dsp/amps/AmpSlotControls.h"
#include "dsp/amps/AmplifierModel.h"
#include "dsp/amps/TS999.h"
#include "tests/SignalHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using Vantor::AudioProcessor;

namespace
{
// Built once: the models do all their circuit work in their constructors.
class AmpSimulatorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { shared = new AmpSimulator(44100.0f); }
    static void TearDownTestSuite()
    {
        delete shared;
        shared = nullptr;
    }

    // The reset comes last because a switch made while audio plays fades in. Done earlier, the
    // restored values could still be fading when the test takes its first sample.
    void SetUp() override
    {
        for (int i = 0; i < AmpSimulator::numParameters; ++i)
            amp().setParameterValue(i, amp().getParameterSavedValue(i));
        amp().setOverdrivesActive(true);
        amp().reset();
    }

    static AmpSimulator& amp() { return *shared; }

    // Sends the whole input through as one block, so a parameter set before the call is in place
    // from the first sample. Filter and fade state carries over from one call to the next until a
    // reset.
    static std::vector<double> run(const std::vector<double>& input)
    {
        std::vector<double> output(input.size());
        amp().processMono(input.data(), output.data(), static_cast<int>(input.size()));
        return output;
    }

    // Owned by the suite: made before the first test, deleted after the last.
    static inline AmpSimulator* shared = nullptr;
};
} // namespace

TEST_F(AmpSimulatorTest, NamesAndDefaultsOfTheFiftyOneParameters)
{
    // The order is the index order: 7 shared and pedal parameters, then 5 guitar amps of 7
    // controls, then the bass amp's 9, which gives 51.
    std::vector<std::pair<std::string, float>> expected = {
        { "OD Status", 0.0f }, { "OD Model", 0.0f }, { "Amp Status", 1.0f }, { "Amp Model", 0.0f },
        { "OD1 Drive", 0.0f }, { "OD1 Tone", 0.5f }, { "OD1 Level", 0.5f },
    };
    for (int n = 1; n <= 5; ++n)
        for (const auto& c : AmpSlotControls::guitar)
            expected.push_back({ "Amp" + std::to_string(n) + " " + c.name, c.defaultValue });
    for (const auto& c : AmpSlotControls::bassAmp)
        expected.push_back({ std::string("Amp6 ") + c.name, c.defaultValue });
    // Fatal on purpose, as the loop below indexes the expected list with the processor's own
    // count.
    ASSERT_EQ(amp().getNumParameters(), (int)expected.size());
    EXPECT_EQ(amp().getName().toStdString(), "AmpSimulator");
    for (int i = 0; i < amp().getNumParameters(); ++i)
    {
        EXPECT_EQ(amp().getParameter(i).name.toStdString(), expected[(size_t)i].first) << i;
        EXPECT_EQ(amp().getParameterSavedValue(i), expected[(size_t)i].second) << i;
        EXPECT_EQ(amp().getParameterRange(i), Vantor::ParameterRange{}) << i;
    }
}

TEST_F(AmpSimulatorTest, ControlIndicesNameTheirParameters)
{
    const char* controls[] = { "Mode", "Gain", "Bass", "Mids", "Treble", "Presence", "Volume" };
    // Amps are numbered from 1 here, while slots count from 0. With 7 parameters ahead of the
    // first amp, the Mode of amp 4 sits at 7 + 3 * 7 = 28.
    for (int n = 1; n <= 5; ++n)
        for (int c = 0; c < AmpSimulator::numAmpControls; ++c)
            EXPECT_EQ(amp().getParameter(AmpSimulator::ampControl(n, (AmpSimulator::AmpControl)c)).name.toStdString(),
                      "Amp" + std::to_string(n) + " " + controls[c]);
    const std::pair<int, const char*> bassControls[] = {
        { AmpSimulator::amp6Mode, "Amp6 Mode" },         { AmpSimulator::amp6Gain, "Amp6 Gain" },
        { AmpSimulator::amp6UltraLow, "Amp6 UL" },       { AmpSimulator::amp6UltraHigh, "Amp6 UH" },
        { AmpSimulator::amp6Bass, "Amp6 Bass" },         { AmpSimulator::amp6Mids, "Amp6 Mids" },
        { AmpSimulator::amp6Midrange, "Amp6 Midrange" }, { AmpSimulator::amp6Treble, "Amp6 Treble" },
        { AmpSimulator::amp6Volume, "Amp6 Volume" },
    };
    for (const auto& [index, name] : bassControls)
        EXPECT_EQ(amp().getParameter(index).name.toStdString(), name);
}

TEST_F(AmpSimulatorTest, ModelSelectionIsClampedToItsTables)
{
    struct Case
    {
        float value;
        int amplifier;
    };
    // The expected slots follow value * 6 rounded down and held within 0 to 5: 0.8333 gives 4.9998
    // and so 4, 0.1667 gives 1.0002 and so 1, while 1.0 gives 6 and is held at 5. NaN has to land
    // on slot 0.
    const Case cases[] = { { 0.0f, 0 }, { 0.5f, 3 },  { 0.8333f, 4 }, { 1.0f, 5 },    { 0.1667f, 1 },
                           { NAN, 0 },  { -2.0f, 0 }, { 7.5f, 5 },    { INFINITY, 5 } };
    for (const auto& c : cases)
    {
        amp().setParameterValue(AmpSimulator::ampModel, c.value);
        EXPECT_EQ(amp().getSelectedAmplifier(), c.amplifier) << c.value;
    }
    // There is one overdrive to choose, so even NaN and out-of-range values must give index 0.
    for (float v : { 0.0f, 0.5f, 1.0f, NAN, 3.0f, -1.0f })
    {
        amp().setParameterValue(AmpSimulator::odModel, v);
        EXPECT_EQ(amp().getSelectedOverdrive(), 0) << v;
    }
}

TEST_F(AmpSimulatorTest, BoundParametersReachTheirModelsSelectedOrNot)
{
    // Ties a parameter of the simulator to the slot it belongs to and to the index the same
    // control has inside that slot's model.
    struct Binding
    {
        int global;
        int slot;
        int unit;
    }; // slot -1: the overdrive
    // The modern rhythm amp's Mode goes to its model's parameter 14, whereas its other six
    // controls keep their own numbers, 8 to 13.
    std::vector<Binding> bindings = { { 4, -1, 1 }, { 5, -1, 2 }, { 6, -1, 3 }, { 7, 0, 14 } };
    for (int g = 8; g <= 13; ++g)
        bindings.push_back({ g, 0, g });
    for (int g = 14; g <= 20; ++g)
        bindings.push_back({ g, 1, g - 13 });
    for (int g = 21; g <= 27; ++g)
        bindings.push_back({ g, 2, g - 20 });
    // Mode and Gain are crossed in this model: 28 goes to 3 and 29 to 2. The remaining five follow
    // in order, 30 to 4 up to 34 to 8.
    bindings.push_back({ 28, 3, 3 });
    bindings.push_back({ 29, 3, 2 });
    for (int g = 30; g <= 34; ++g)
        bindings.push_back({ g, 3, g - 26 });
    for (int g = 35; g <= 41; ++g)
        bindings.push_back({ g, 4, g - 34 });
    for (int g = 42; g <= 50; ++g)
        bindings.push_back({ g, 5, g - 40 });
    // 51 parameters less the four status and model selectors, 0 to 3, which are not bound to a
    // model.
    ASSERT_EQ(bindings.size(), 47u);

    amp().setParameterValue(AmpSimulator::ampModel, 0.5f); // slot 3 plays
    for (const auto& b : bindings)
    {
        // A different value for each binding, from 0.05 at index 4 to 0.51 at index 50, so a value
        // delivered to the wrong control shows up.
        const float value = 0.01f * static_cast<float>(b.global + 1);
        amp().setParameterValue(b.global, value);
        Vantor::ProgrammableComponent& target = b.slot < 0
                                                    ? static_cast<Vantor::ProgrammableComponent&>(amp().getOverdrive(0))
                                                    : amp().getAmplifier(b.slot).getModel();
        EXPECT_EQ(target.getParameterValue(b.unit), value) << b.global;
    }
}

TEST_F(AmpSimulatorTest, SlotsCarryTheirModelsNamesAndFixedSettings)
{
    const char* names[] = { "Modern Rhythm", "Classic Rhythm", "Lead", "Clean 1", "Clean 2", "Bass" };
    const int counts[] = { 19, 12, 12, 13, 12, 17 };
    for (int k = 0; k < AmpSimulator::numAmplifiers; ++k)
    {
        EXPECT_EQ(amp().getAmplifier(k).getName().toStdString(), names[k]);
        EXPECT_EQ(amp().getAmplifier(k).getModel().getName().toStdString(), names[k]);
        EXPECT_EQ(amp().getAmplifier(k).getNumParameters(), counts[k]);
    }
    // These model parameters are missing from the bindings above: no knob reaches them, so the
    // slot's fixed value has to hold.
    EXPECT_EQ(amp().getAmplifier(0).getModel().getParameterValue(1), 1.0f);
    EXPECT_EQ(amp().getAmplifier(1).getModel().getParameterValue(8), 0.27f);
    EXPECT_EQ(amp().getAmplifier(2).getModel().getParameterValue(8), 0.33f);
    EXPECT_EQ(amp().getOverdrive(0).getName().toStdString(), "Overdrive");
}

TEST_F(AmpSimulatorTest, PedalSwitchAndStatusDecideTheOverdrivesState)
{
    struct Case
    {
        bool pedal;
        float status;
        int state;
    };
    // The pedal plays only when its switch is on and the status is at least 0.5. NaN counts as
    // off.
    const Case cases[] = { { true, 1.0f, AudioProcessor::Active },    { true, 0.4f, AudioProcessor::Bypassed },
                           { false, 1.0f, AudioProcessor::Bypassed }, { false, 0.0f, AudioProcessor::Bypassed },
                           { true, 0.5f, AudioProcessor::Active },    { true, NAN, AudioProcessor::Bypassed } };
    for (const auto& c : cases)
    {
        amp().setOverdrivesActive(c.pedal);
        amp().setParameterValue(AmpSimulator::odStatus, c.status);
        // A short silent block runs first, so the state read below is the one in force once audio
        // has been processed.
        run(std::vector<double>(16, 0.0));
        EXPECT_EQ(amp().getOverdrive(0).getEffectiveProcessingState(), c.state) << c.pedal << " " << c.status;
    }
}

TEST_F(AmpSimulatorTest, AmpStatusOffGivesTheOverdrivesOutputUnchanged)
{
    // Each switch is taken from rest: while audio plays it fades (see the switching tests).
    amp().setParameterValue(AmpSimulator::ampStatus, 0.0f);
    amp().reset();
    const auto input = sineWave(0.1, 440.0, 44100.0, 2048);
    // Exact equality: with amp and pedal both out of the path, the samples must pass through bit
    // for bit.
    EXPECT_EQ(run(input), input); // overdrive bypassed too

    amp().setParameterValue(AmpSimulator::odStatus, 1.0f);
    amp().reset();
    const auto withPedal = run(input);
    amp().reset();
    Vantor::TS999 pedal("Overdrive", 44100.0f);
    // The pedal's parameters 1 to 3 are the simulator's 4 to 6, hence the offset of 3.
    for (int i = 1; i <= 3; ++i)
        pedal.setParameterValue(i, amp().getParameterValue(3 + i));
    std::vector<double> expected(input.size());
    pedal.processMono(input.data(), expected.data(), static_cast<int>(input.size()));
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(withPedal[i], expected[i], 1e-12) << i;
}

TEST_F(AmpSimulatorTest, SlotEqualisersAndGainsShapeTheModelsSignal)
{
    // With a slot's model bypassed, what remains is its pre-EQ, post-EQ and output gain.
    struct Case
    {
        int slot;
        double hz;
        double db;
        double tolerance;
    };
    // Slot 0 has an output gain of 0.666, about -3.53 dB. At 30 Hz that is all that remains, while
    // at 1 kHz the equaliser adds 4 dB, giving about 0.47 dB.
    const Case cases[] = {
        { 0, 1000.0, 4.0 + 20.0 * std::log10(0.666), 0.05 },
        { 0, 30.0, 20.0 * std::log10(0.666), 0.1 },
        { 1, 1200.0, 25.0, 0.1 },
        { 1, 40.0, 19.0, 0.2 },
        { 2, 1100.0, 16.0, 0.1 },
        { 2, 40.0, 10.0, 0.2 },
        { 3, 1000.0, 0.0, 0.01 },
        { 4, 5000.0, 0.0, 0.01 },
    };
    for (const auto& c : cases)
    {
        auto& slot = amp().getAmplifier(c.slot);
        slot.getModel().setProcessingState(AudioProcessor::Bypassed);
        slot.reset();
        const auto input = sineWave(0.01, c.hz, 44100.0, 44100);
        std::vector<double> output(input.size());
        slot.processMono(input.data(), output.data(), static_cast<int>(input.size()));
        // Put back before the check, because the instance is shared and the fixture does not
        // restore this state; later tests would otherwise run with a bypassed model.
        slot.getModel().setProcessingState(AudioProcessor::Active);
        EXPECT_NEAR(20.0 * std::log10(toneAmplitude(output, c.hz, 44100.0, 22050) / 0.01), c.db, c.tolerance)
            << c.slot << " " << c.hz;
    }
}

TEST_F(AmpSimulatorTest, SampleRateReachesEveryUnit)
{
    amp().setSampleRate(96000.0f);
    for (int k = 0; k < AmpSimulator::numAmplifiers; ++k)
    {
        EXPECT_EQ(amp().getAmplifier(k).getSampleRate(), 96000.0f);
        EXPECT_EQ(amp().getAmplifier(k).getModel().getSampleRate(), 96000.0f);
        EXPECT_EQ(amp().getAmplifier(k).getPreEQ()[0].sampleRate, 96000.0f);
    }
    EXPECT_EQ(amp().getOverdrive(0).getSampleRate(), 96000.0f);
    // Later tests reckon with 44.1 kHz and the fixture does not set the rate.
    amp().setSampleRate(44100.0f);
}

TEST_F(AmpSimulatorTest, ANewSlotStartsFromRestAndCrossfadesWithTheOldOneOnTheSameInput)
{
    // The classic rhythm amp warmed up, then the clean one selected at a block start.
    const auto warm = sineWave(0.3, 220.0, 44100.0, 4096);
    const auto input = sineWave(0.3, 330.0, 44100.0, 2048);
    // Selection values that fall inside a slot's range: 0.25 * 6 = 1.5 picks slot 1 and 0.55 * 6 =
    // 3.3 picks slot 3.
    const float classic = 0.25f, clean = 0.55f;
    // Each amp has taken the coefficients its knobs handed over before anything is compared.
    for (const float slot : { clean, classic })
    {
        amp().setParameterValue(AmpSimulator::ampModel, slot);
        amp().reset();
        run(warm);
    }
    amp().setParameterValue(AmpSimulator::ampModel, classic);
    amp().reset();
    run(warm);
    const auto old = run(input); // the classic amp going on as it was

    // The same reset and warm-up as for the old render, so the classic amp enters the switch in
    // the same state and its fading part can be compared sample by sample.
    amp().reset();
    run(warm);
    amp().setParameterValue(AmpSimulator::ampModel, clean);
    const auto switched = run(input);
    // The fade must be over within the 2048 samples, about 46 ms: slot 3 plays and -1 says that no
    // slot is coming in.
    EXPECT_EQ(amp().getPlayingAmplifier(), 3);
    EXPECT_EQ(amp().getIncomingAmplifier(), -1);

    amp().setParameterValue(AmpSimulator::ampModel, clean);
    amp().reset();
    const auto fresh = run(input); // the clean amp from rest

    // Milliseconds times 44.1 samples per millisecond, rounded up to whole samples.
    const int length = static_cast<int>(std::ceil(AmpSimulator::switchFadeMilliseconds * 44.1));
    for (size_t i = 0; i < input.size(); ++i)
    {
        // The weight of the new amp rises in a straight line and is already above zero at the
        // first sample. With a length of 4 it would run 0.25, 0.5, 0.75, 1 and then stay at 1,
        // leaving the new amp alone.
        const double w = std::min(1.0, static_cast<double>(i + 1) / length);
        ASSERT_NEAR(switched[i], old[i] + w * (fresh[i] - old[i]), 1e-9) << i;
    }
}
