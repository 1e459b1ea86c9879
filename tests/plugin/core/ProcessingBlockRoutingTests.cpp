/*
 * Checks which layout a block runs for a given output count, routing value and input, and what
 * this does to unit order, samples, meters and tempo. Apart from the test of the choice function
 * alone, each case builds a fresh ProcessingBlockRig, sends short blocks through process, then
 * reads the log with take, the buffers or the meters. The rigs keep the default 192 kHz and 64
 * samples, so no oversampling filter alters the values and a unit logs one entry per call.
 */
#include "tests/plugin/core/ProcessingBlockTestRig.h"

#include "plugin/core/ProcessingBlockRouting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Controls = ProcessingBlock::Controls;

// Gains of 1 leave the samples alone, so tests of order name only the routing; the other controls
// keep their defaults.
Controls routed(float routing, float inputGain = 1.0f, float outputGain = 1.0f)
{
    Controls controls;
    controls.routing = routing;
    controls.inputGain = inputGain;
    controls.outputGain = outputGain;
    return controls;
}
} // namespace

// Fewer than two outputs mean mono before the value counts. A bound belongs to the upper layout:
// 0.33 is still mono, 1/3 is mono into stereo, 2/3 is dual. Negative values, NaN and 1e30 select
// nothing; converting either of the last two to int would be undefined in C++.
TEST(ProcessingBlockRouting, ChosenFromTheOutputCountAndThirdsOfTheValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        int outputs;
        float value;
        ProcessingRouting routing;
    } cases[] = {
        { 1, 1.0f, ProcessingRouting::mono },
        { 1, 0.5f, ProcessingRouting::mono },
        { 0, 1.0f, ProcessingRouting::mono },
        { 2, 0.0f, ProcessingRouting::mono },
        { 2, 0.33f, ProcessingRouting::mono },
        { 2, 1.0f / 3.0f, ProcessingRouting::monoIntoStereo },
        { 2, 0.66f, ProcessingRouting::monoIntoStereo },
        { 2, 2.0f / 3.0f, ProcessingRouting::dual },
        { 2, 1.0f, ProcessingRouting::dual },
        { 8, 0.9f, ProcessingRouting::dual },
        { 2, -0.1f, ProcessingRouting::none },
        { 2, nan, ProcessingRouting::none },
        { 2, 1e30f, ProcessingRouting::none },
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseProcessingRouting(c.outputs, c.value), c.routing) << c.outputs << " outputs, " << c.value;
}

TEST(ProcessingBlockRouting, RunsTheUnitsOfEachLayoutInChainOrder)
{
    const BlockLog monoChain{ "tuner mono 8", "gateA mono 8", "delay1 mono 8", "reverb1 mono 8",
                              "ampA mono 8",  "cabA mono 8",  "delay3 mono 8", "reverb3 mono 8" };
    // The first six entries, up to the cabinet, are common to mono and mono into stereo; only the
    // last two units are entered differently.
    const BlockLog frontToCabinet(monoChain.begin(), monoChain.begin() + 6);
    const auto with = [&](std::initializer_list<const char*> tail)
    {
        BlockLog log = frontToCabinet;
        log.insert(log.end(), tail.begin(), tail.end());
        return log;
    };

    const struct
    {
        const char* name;
        int outputs;
        float routing;
        bool postDelayActive;
        BlockLog expected;
    } cases[] = {
        { "mono", 2, 0.0f, true, monoChain },
        { "one output ignores the routing", 1, 1.0f, true, monoChain },
        { "no output ignores the routing", 0, 1.0f, true, monoChain },
        { "mono into stereo", 2, 0.5f, true, with({ "delay3 m2s 8", "reverb3 stereo 8" }) },
        // Off, the post delay still runs (it may be fading out or ringing out) and the reverb hears
        // its two equal sides.
        { "mono into stereo, post delay off", 2, 0.5f, false, with({ "delay3 bypassed m2s 8", "reverb3 stereo 8" }) },
        { "dual",
          2,
          1.0f,
          true,
          { "tuner mono 8", "gateA mono 8", "gateB mono 8", "delay1 mono 8", "delay2 mono 8", "reverb1 mono 8",
            "reverb2 mono 8", "ampA mono 8", "ampB mono 8", "cabA mono 8", "cabB mono 8", "delay3 stereo 8",
            "reverb3 stereo 8" } },
        { "outside 0 to 1", 2, -0.5f, true, {} },
    };
    for (const auto& c : cases)
    {
        ProcessingBlockRig rig;
        rig.delay3.setProcessingState(c.postDelayActive ? Vantor::AudioProcessor::Active
                                                        : Vantor::AudioProcessor::Bypassed);
        StereoBlock audio(8, 0.25f, 0.5f);
        rig.block.process(audio.left.data(), audio.right.data(), c.outputs, 8, routed(c.routing));
        EXPECT_EQ(rig.take(), c.expected) << c.name;
    }
}

TEST(ProcessingBlockRouting, OneInputTakesTheDualRoutingAsOneChainIntoTheStereoEffects)
{
    // With one input the right chain has nothing to play, so the dual value gives the same log as
    // mono into stereo: gateB, delay2, reverb2, ampB and cabB do not appear.
    for (const float routing : { 0.5f, 1.0f })
    {
        ProcessingBlockRig rig;
        Controls controls = routed(routing);
        controls.monoInput = true;
        StereoBlock audio(8, 0.25f, 0.0f);
        rig.block.process(audio.left.data(), audio.right.data(), 2, 8, controls);
        EXPECT_EQ(rig.take(), (BlockLog{ "tuner mono 8", "gateA mono 8", "delay1 mono 8", "reverb1 mono 8",
                                         "ampA mono 8", "cabA mono 8", "delay3 m2s 8", "reverb3 stereo 8" }))
            << routing;
    }
}

TEST(ProcessingBlockRouting, AOneChannelBufferRunsMonoWhateverTheOutputCount)
{
    for (const int outputs : { 0, 1, 2 })
    {
        ProcessingBlockRig rig;
        std::vector<float> left(8, 0.25f);
        // A null right channel outranks two outputs and the dual value. Eight entries are the
        // length of one chain, where the dual layout would log 13.
        rig.block.process(left.data(), nullptr, outputs, 8, routed(1.0f));
        const BlockLog log = rig.take();
        // front() on an empty log would be undefined, so the test stops here first.
        ASSERT_FALSE(log.empty()) << outputs;
        EXPECT_EQ(log.front(), "tuner mono 8") << outputs;
        EXPECT_EQ(log.size(), 8u) << outputs;
    }
}

TEST(ProcessingBlockRouting, ChannelsAndMetersFollowTheLayout)
{
    // Constant channels through exact units: a meter reads the channel's magnitude.
    // Gate B halves the right chain; the post units' mono-to-stereo entry gives the
    // right output half the left.
    const struct
    {
        const char* name;
        float routing;
        float left, right;
        std::vector<float> meters; // input L, input R, output L, output R
    } cases[] = {
        { "mono copies the left channel", 0.0f, 0.75f, 0.75f, { 0.5f, 0.0f, 0.75f, 0.75f } },
        { "mono into stereo", 0.5f, 0.75f, 0.375f, { 0.5f, 0.0f, 0.75f, 0.375f } },
        { "dual", 1.0f, 0.75f, -0.375f, { 0.5f, 0.5f, 0.75f, 0.375f } },
    };
    for (const auto& c : cases)
    {
        ProcessingBlockRig rig;
        // The values are exact in binary, so EXPECT_EQ works on them. The left gives 0.25 * 2 *
        // 1.5 = 0.75. In dual the right gives -0.25 * 2 * 0.5 * 1.5 = -0.375; in mono into stereo
        // it is half of the left, 0.375.
        rig.gateB.gain = 0.5;
        StereoBlock audio(16, 0.25f, -0.25f);
        rig.block.process(audio.left.data(), audio.right.data(), 2, 16, routed(c.routing, 2.0f, 1.5f));
        EXPECT_EQ(audio.left, std::vector<float>(16, c.left)) << c.name;
        EXPECT_EQ(audio.right, std::vector<float>(16, c.right)) << c.name;
        // The input meters read after the input gain and before the gate, hence 0.5 on both sides
        // in dual; the right one stays at 0 when the layout does not use the right input.
        EXPECT_EQ(rig.meterLevels(), c.meters) << c.name;
    }
}

TEST(ProcessingBlockRouting, MetersFollowTheSignalSampleBySample)
{
    ProcessingBlockRig rig;
    // The rig runs at 192 kHz: a fall time of 1000 / (192000 ln 2) ms halves the distance per sample.
    rig.inputLeft.setTime(1000.0f / (192000.0f * std::log(2.0f)));
    // Magnitudes are measured, so -0.8 counts as 0.8 and the meter then goes 0.8, 0.5, 0.45. The
    // tolerance below allows for rounding in the fall time and the coefficient.
    std::vector<float> left{ 0.0f, -0.8f, 0.2f, 0.4f }, right(4, 0.0f);
    rig.block.process(left.data(), right.data(), 2, 4, routed(1.0f));
    // Rises to 0.8 at once, then halves the distance to 0.2 and to 0.4.
    EXPECT_NEAR(rig.inputLeft.getState(), 0.45f, 1.0e-6f);
}

// The delays see a tempo only when it differs from the last one. All three are told even when the
// routing runs none of them, so a layout chosen later finds its delays up to date. NaN differs
// from itself and is therefore passed on with every block.
TEST(ProcessingBlockRouting, DelaysTakeTheHostTempoWhenItChanges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* name;
        std::vector<std::optional<double>> blocks;
        BlockLog expected;
        float delayTempo;
    } cases[] = {
        { "no position read", { std::nullopt, std::nullopt }, {}, 120.0f },
        { "the first tempo equal to the initial one", { 120.0 }, {}, 120.0f },
        { "a change, then the same tempo, then none",
          { 140.0, 140.0, std::nullopt },
          { "delay1 tempo 140", "delay2 tempo 140", "delay3 tempo 140" },
          140.0f },
        { "NaN counts as a change every time",
          { nan, nan },
          { "delay1 tempo nan", "delay2 tempo nan", "delay3 tempo nan", "delay1 tempo nan", "delay2 tempo nan",
            "delay3 tempo nan" },
          std::numeric_limits<float>::quiet_NaN() },
    };
    for (const auto& c : cases)
    {
        ProcessingBlockRig rig;
        BlockLog tempoEvents;
        for (const auto& tempo : c.blocks)
        {
            Controls controls = routed(-1.0f); // no routing: only the tempo hand-over runs
            controls.hostTempo = tempo;
            StereoBlock audio(4, 0.0f, 0.0f);
            rig.block.process(audio.left.data(), audio.right.data(), 2, 4, controls);
        }
        for (const std::string& event : rig.take())
            if (event.find("tempo") != std::string::npos)
                tempoEvents.push_back(event);
        EXPECT_EQ(tempoEvents, c.expected) << c.name;
        // NaN never equals itself, so EXPECT_EQ could not confirm it.
        if (std::isnan(c.delayTempo))
        {
            EXPECT_TRUE(std::isnan(rig.delay2.getTempo())) << c.name;
        }
        else
        {
            EXPECT_EQ(rig.delay2.getTempo(), c.delayTempo) << c.name;
        }
        // The gate keeps its initial 120, since the host tempo goes to the delays only.
        EXPECT_EQ(rig.gateA.getTempo(), 120.0f) << c.name;
    }
}
