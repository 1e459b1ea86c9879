/*
 * Drives RecordingUnit, a test unit with a simple known output, through AudioProcessor's entry
 * points in float and double and compares the samples with values computed here. The unit also
 * logs its hooks and processing calls, and takeEvents hands out the log and empties it, so a test
 * often calls it once to drop setup events. The tests go from plain processing through
 * preparation, states, overrides and timed transitions to the switch fade. Helpers such as
 * runShape and expectedTransfer let one loop cover several shapes and states.
 */
#include "tests/framework/RecordingUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>
#include <utility>

using Vantor::AudioProcessor;

namespace
{

// The three shapes, and the mono-to-stereo one again as a unit that keeps the base's default.
enum class Shape
{
    Mono,
    MonoToStereo,
    DefaultMonoToStereo,
    Stereo
};

const Shape allShapes[] = { Shape::Mono, Shape::MonoToStereo, Shape::DefaultMonoToStereo, Shape::Stereo };
// Event texts and the latency table show these as numbers: 10 is Active, 11 Bypassed, 12 Muted and
// 14 Tail.
const int allStates[] = { AudioProcessor::Active, AudioProcessor::Bypassed, AudioProcessor::Muted,
                          AudioProcessor::WarmUp, AudioProcessor::Tail };

const char* shapeName(Shape shape)
{
    switch (shape)
    {
        case Shape::Mono:
            return "mono";
        case Shape::MonoToStereo:
            return "monoToStereo";
        case Shape::DefaultMonoToStereo:
            return "default monoToStereo";
        case Shape::Stereo:
            return "stereo";
    }
    // Reached just for a value outside the enum, as the switch handles its four members.
    return "";
}

// The recording unit's active transfer of one sample pair, in its own type T.
template <typename T>
std::pair<T, T> activeTransfer(Shape shape, T left, T right)
{
    // The left output is 2 * left + 1 in every shape. The right differs, so a mixed-up entry is
    // noticed: negated for mono to stereo, a copy of the left for the default version, and 3 *
    // right + 1 for stereo. The constant 1 makes the unit answer silence with sound, which the
    // tail checks need.
    switch (shape)
    {
        case Shape::Mono:
            return { static_cast<T>(2) * left + static_cast<T>(1), static_cast<T>(0) };
        case Shape::MonoToStereo:
            return { static_cast<T>(2) * left + static_cast<T>(1), -(static_cast<T>(2) * left + static_cast<T>(1)) };
        case Shape::DefaultMonoToStereo:
            return { static_cast<T>(2) * left + static_cast<T>(1), static_cast<T>(2) * left + static_cast<T>(1) };
        case Shape::Stereo:
            return { static_cast<T>(2) * left + static_cast<T>(1), static_cast<T>(3) * right + static_cast<T>(1) };
    }
    return {};
}

bool isMonoInput(Shape shape)
{
    return shape != Shape::Stereo;
}

// What a unit of type T in `state` gives for one sample pair, before conversion to the caller's type.
template <typename T>
std::pair<T, T> expectedTransfer(int state, Shape shape, T left, T right)
{
    // A shape with one input channel has no right input, so its dry signal is the left one on both
    // sides.
    const T dryRight = isMonoInput(shape) ? left : right;
    switch (state)
    {
        case AudioProcessor::Active:
            return activeTransfer(shape, left, right);
        case AudioProcessor::Bypassed:
            return { left, dryRight };
        case AudioProcessor::Tail:
        {
            // In a tail the unit is fed silence and its answer is added to the dry input. An input
            // of 0.5 therefore gives 0.5 + 1 = 1.5 on the left.
            const auto response = activeTransfer(shape, static_cast<T>(0), static_cast<T>(0));
            return { left + response.first, dryRight + response.second };
        }
        // Muted and WarmUp both end here, as neither lets anything be heard.
        default:
            return { static_cast<T>(0), static_cast<T>(0) };
    }
}

template <typename U, typename T>
void runShape(RecordingUnit<T>& unit, Shape shape, const U* left, const U* right, U* outLeft, U* outRight, int n)
{
    // Set on every call, so one unit can be run through several shapes in turn without keeping the
    // choice of the previous one.
    unit.keepsDefaultMonoToStereo = shape == Shape::DefaultMonoToStereo;
    switch (shape)
    {
        case Shape::Mono:
            // Mono reads neither right nor outRight, and the mono-to-stereo shapes do not read
            // right, so a null pointer is fine for those.
            unit.processMono(left, outLeft, n);
            break;
        case Shape::MonoToStereo:
        case Shape::DefaultMonoToStereo:
            unit.processMonoToStereo(left, outLeft, outRight, n);
            break;
        case Shape::Stereo:
            unit.processStereo(left, right, outLeft, outRight, n);
            break;
    }
}

constexpr int blockLength = 40; // one whole 32-sample tail piece and a remainder

// Every state through every shape entry, with the unit in type T driven in type U.
template <typename T, typename U>
void checkEveryStateAndShape()
{
    for (int state : allStates)
        for (Shape shape : allShapes)
        {
            // Names the shape and state in a failure message, since the assertions below print
            // just the sample index.
            SCOPED_TRACE(std::string(shapeName(shape)) + " in state " + std::to_string(state));
            RecordingUnit<T> unit;
            unit.setBlockSize(64);
            // The state is set on a new unit, so the 40 samples stay far short of the default
            // transition length of 11025 and no automatic state change interferes.
            unit.setProcessingState(state);

            U left[blockLength], right[blockLength], outLeft[blockLength], outRight[blockLength];
            for (int i = 0; i < blockLength; ++i)
            {
                left[i] = static_cast<U>(0.1) * static_cast<U>(i) - static_cast<U>(1.3);
                right[i] = static_cast<U>(0.7) - static_cast<U>(0.05) * static_cast<U>(i);
                // 99 lies outside what these inputs can produce, so an output that was never
                // written stands out.
                outLeft[i] = outRight[i] = static_cast<U>(99);
            }
            runShape(unit, shape, left, right, outLeft, outRight, blockLength);

            for (int i = 0; i < blockLength; ++i)
            {
                // The input is converted to T, computed there and converted back to U, the same
                // path a block takes through the unit. That is why an exact comparison holds even
                // for float against double.
                const auto expected =
                    expectedTransfer<T>(state, shape, static_cast<T>(left[i]), static_cast<T>(right[i]));
                ASSERT_EQ(outLeft[i], static_cast<U>(expected.first)) << "sample " << i;
                // Mono must leave the right output untouched, so the marker is still expected
                // there.
                const U expectedRight = shape == Shape::Mono ? static_cast<U>(99) : static_cast<U>(expected.second);
                ASSERT_EQ(outRight[i], expectedRight) << "sample " << i;
            }
        }
}

TEST(AudioProcessor, EveryStateThroughEveryShapeEntryOfBothTypes)
{
    // The first type is the unit's own and the second the caller's, so the second and fourth calls
    // need conversion in both directions.
    checkEveryStateAndShape<double, double>();
    checkEveryStateAndShape<double, float>();
    checkEveryStateAndShape<float, float>();
    checkEveryStateAndShape<float, double>();
}

TEST(AudioProcessor, ShapeEntriesWorkInPlace)
{
    for (int state : allStates)
        for (Shape shape : { Shape::Mono, Shape::MonoToStereo, Shape::Stereo })
        {
            SCOPED_TRACE(std::string(shapeName(shape)) + " in state " + std::to_string(state));
            RecordingUnit<double> unit;
            unit.setBlockSize(64);
            unit.setProcessingState(state);
            double left[blockLength], right[blockLength];
            for (int i = 0; i < blockLength; ++i)
            {
                // Multiples of a quarter and a half are exact in binary, so exact comparison is
                // possible. The inputs are overwritten by the call, and the check below computes
                // them again from i.
                left[i] = 0.25 * i;
                right[i] = 1.0 - 0.5 * i;
            }
            // For mono to stereo the right buffer is output only and has no input counterpart.
            const double* inRight = shape == Shape::Stereo ? right : nullptr;
            // Each output is the same memory as an input, so an entry that writes the left output
            // before it has finished reading the left input would spoil the right one.
            runShape(unit, shape, left, inRight, left, right, blockLength);
            for (int i = 0; i < blockLength; ++i)
            {
                const auto expected = expectedTransfer<double>(state, shape, 0.25 * i, 1.0 - 0.5 * i);
                ASSERT_EQ(left[i], expected.first);
                if (shape != Shape::Mono)
                {
                    ASSERT_EQ(right[i], expected.second);
                }
            }
        }
}

TEST(AudioProcessor, DoubleUnitDrivenInFloatGivesTheRoundingOfItsDoubleResult)
{
    RecordingUnit<double> unit;
    unit.setBlockSize(64);
    for (Shape shape : allShapes)
    {
        float left[blockLength], right[blockLength], outLeft[blockLength], outRight[blockLength];
        double leftD[blockLength], rightD[blockLength], outLeftD[blockLength], outRightD[blockLength];
        for (int i = 0; i < blockLength; ++i)
        {
            left[i] = 0.1f * static_cast<float>(i) + 1e-3f;
            right[i] = -0.3f * static_cast<float>(i);
            // Widening float to double is exact, so both runs start from the same values and may
            // differ just in the final rounding.
            leftD[i] = left[i];
            rightD[i] = right[i];
        }
        runShape(unit, shape, left, right, outLeft, outRight, blockLength);
        runShape(unit, shape, leftD, rightD, outLeftD, outRightD, blockLength);
        for (int i = 0; i < blockLength; ++i)
        {
            ASSERT_EQ(outLeft[i], static_cast<float>(outLeftD[i])) << shapeName(shape);
            if (shape != Shape::Mono)
            {
                ASSERT_EQ(outRight[i], static_cast<float>(outRightD[i])) << shapeName(shape);
            }
        }
    }
}

// Generic entries

TEST(AudioProcessor, GenericEntryFollowsTheChannelLayout)
{
    struct Case
    {
        int layout;
        double left0, right0; // expected first samples of both outputs for inputs (1, 2)
    };
    // With inputs 1 and 2 the unit gives 3 on the left and, on the right, -3 for mono to stereo or
    // 3 * 2 + 1 = 7 for stereo. Mono leaves the right output at 99. A layout number outside the
    // known three silences both outputs instead of leaving them as they were.
    const Case cases[] = {
        { AudioProcessor::Mono, 3.0, 99.0 },
        { AudioProcessor::MonoToStereo, 3.0, -3.0 },
        { AudioProcessor::Stereo, 3.0, 7.0 },
        { 3, 0.0, 0.0 },
        { 5, 0.0, 0.0 },
        { -1, 0.0, 0.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layout);
        for (bool viaFloat : { false, true })
        {
            RecordingUnit<double> unit;
            unit.setBlockSize(8);
            unit.setChannelLayout(c.layout);
            if (viaFloat)
            {
                float inL = 1, inR = 2, outL = 99, outR = 99;
                // The generic entry takes one pointer per channel, so a single variable serves as
                // a one-sample buffer.
                float* ins[] = { &inL, &inR };
                float* outs[] = { &outL, &outR };
                unit.process(ins, outs, 2, 2, 1);
                EXPECT_EQ(outL, static_cast<float>(c.left0));
                EXPECT_EQ(outR, static_cast<float>(c.right0));
            }
            else
            {
                double inL = 1, inR = 2, outL = 99, outR = 99;
                double* ins[] = { &inL, &inR };
                double* outs[] = { &outL, &outR };
                unit.process(ins, outs, 2, 2, 1);
                EXPECT_EQ(outL, c.left0);
                EXPECT_EQ(outR, c.right0);
            }
        }
    }
}

TEST(AudioProcessor, GenericEntryCopiesOrClearsChannelsWhenBypassedOrMuted)
{
    struct Case
    {
        int state, numIn, numOut;
        double expected[3];
    };
    // Inputs 1, 2, 3; outputs start at 99.
    const Case cases[] = {
        { AudioProcessor::Bypassed, 3, 2, { 1, 2, 99 } },
        { AudioProcessor::Bypassed, 1, 3, { 1, 99, 99 } },
        { AudioProcessor::Muted, 3, 2, { 0, 0, 99 } },
        { AudioProcessor::Muted, 1, 3, { 0, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        RecordingUnit<double> unit;
        unit.setChannelLayout(AudioProcessor::Stereo);
        unit.setProcessingState(c.state);
        double in[3] = { 1, 2, 3 }, out[3] = { 99, 99, 99 };
        double* ins[] = { &in[0], &in[1], &in[2] };
        double* outs[] = { &out[0], &out[1], &out[2] };
        unit.process(ins, outs, c.numIn, c.numOut, 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out[i], c.expected[i]) << "state " << c.state << " channel " << i;
    }
}

TEST(AudioProcessor, LayoutSetWhileBypassedTakesEffectWhenActiveAgain)
{
    RecordingUnit<double> unit;
    unit.setProcessingState(AudioProcessor::Bypassed);
    unit.takeEvents();
    unit.setChannelLayout(AudioProcessor::Stereo);
    EXPECT_EQ(unit.getChannelLayout(), AudioProcessor::Stereo);
    // The new layout is stored at once, but while bypassed no processing entry has to be chosen,
    // so no hook runs.
    EXPECT_TRUE(unit.takeEvents().empty());

    double inL = 1, inR = 2, outL = 0, outR = 0;
    double* ins[] = { &inL, &inR };
    double* outs[] = { &outL, &outR };
    unit.process(ins, outs, 2, 2, 1);
    EXPECT_EQ(outL, 1.0);
    EXPECT_EQ(outR, 2.0);

    unit.setProcessingState(AudioProcessor::Active);
    // Returning to Active picks the entries for the stored layout, 2 for stereo, between the two
    // state hooks.
    EXPECT_EQ(unit.takeEvents(),
              (std::vector<std::string>{ "stateAboutToChange 10", "entriesChanged 2", "stateChanged 10" }));
    unit.process(ins, outs, 2, 2, 1);
    EXPECT_EQ(outL, 3.0);
    EXPECT_EQ(outR, 7.0);
}

TEST(AudioProcessor, SettingTheLayoutRepointsAndNotifiesEveryTime)
{
    RecordingUnit<double> unit;
    unit.setChannelLayout(AudioProcessor::Mono);
    unit.setChannelLayout(AudioProcessor::Mono);
    // Unlike the state and tempo setters, this one does not skip an unchanged value.
    EXPECT_EQ(unit.takeEvents(), (std::vector<std::string>{ "entriesChanged 0", "entriesChanged 0" }));
}

// Preparation

TEST(AudioProcessor, PrepareSizesTheBlockBeforeTheRate)
{
    RecordingUnit<double> unit;
    unit.prepare(48000.0f, 512);
    EXPECT_EQ(unit.getBlockSize(), 512);
    EXPECT_EQ(unit.getSampleRate(), 48000.0f);
    // The new unit starts with a block size of 0 and a rate of 44100. For each setting the update
    // hook comes first and the change hook follows with the old and the new value.
    EXPECT_EQ(unit.takeEvents(),
              (std::vector<std::string>{ "updateBlockSize 512", "blockSizeChanged 0 512", "updateSampleRate 48000",
                                         "sampleRateChanged 44100 48000" }));
}

TEST(AudioProcessor, SampleRateRescalesTheTransitionAndRunsHooksOnlyOnChange)
{
    RecordingUnit<double> unit;
    // The default transition lasts 250 ms: 0.25 * 44100 = 11025 samples. At 48000 the same time
    // takes 12000.
    EXPECT_EQ(unit.getTransitionLength(), 11025);
    EXPECT_EQ(unit.getTransitionTargetState(), AudioProcessor::Active);

    unit.setSampleRate(48000.0f);
    EXPECT_EQ(unit.getSampleRate(), 48000.0f);
    EXPECT_EQ(unit.getTransitionLength(), 12000);
    EXPECT_EQ(unit.takeEvents(),
              (std::vector<std::string>{ "updateSampleRate 48000", "sampleRateChanged 44100 48000" }));

    // Repeating the rate must neither run the hooks nor scale the length a second time.
    unit.setSampleRate(48000.0f);
    EXPECT_EQ(unit.getTransitionLength(), 12000);
    EXPECT_TRUE(unit.takeEvents().empty());
}

TEST(AudioProcessor, RefusedSampleRateKeepsTheRateButRescalesTheTransition)
{
    RecordingUnit<double> unit;
    unit.refuseRates = true;
    unit.setSampleRate(88200.0f);
    EXPECT_EQ(unit.getSampleRate(), 44100.0f);
    // The transition follows the requested rate on its own, 0.25 * 88200 = 22050, even though the
    // unit kept 44100.
    EXPECT_EQ(unit.getTransitionLength(), 22050);
    EXPECT_TRUE(unit.takeEvents().empty());
}

TEST(AudioProcessor, SetTransitionUsesTheTransitionRateAndKeepsThePosition)
{
    RecordingUnit<double> unit;
    unit.prepare(48000.0f, 512);
    unit.setProcessingState(AudioProcessor::Tail);
    double buffer[100] = {};
    // A tail advances the transition position by the samples processed, so there is a position
    // other than zero to keep.
    unit.processMono(buffer, buffer, 100);
    ASSERT_EQ(unit.getTransitionPosition(), 100);

    unit.setTransition(2000.0f, AudioProcessor::Bypassed, false);
    // Two seconds at 48000 per second are 96000 samples.
    EXPECT_EQ(unit.getTransitionLength(), 96000);
    EXPECT_EQ(unit.getTransitionTargetState(), AudioProcessor::Bypassed);
    EXPECT_EQ(unit.getTransitionPosition(), 100);

    // The last argument decides whether the transition starts over from position 0.
    unit.setTransition(2000.0f, AudioProcessor::Bypassed, true);
    EXPECT_EQ(unit.getTransitionPosition(), 0);
}

TEST(AudioProcessor, TransitionLengthsStayWithinWholeSamples)
{
    RecordingUnit<double> unbuilt(2, 2, 0.0f);
    EXPECT_EQ(unbuilt.getTransitionLength(), 0);
    unbuilt.setSampleRate(48000.0f);
    // A length computed at rate 0 is 0, and scaling it up to a real rate has nothing to work with,
    // so it stays 0.
    EXPECT_EQ(unbuilt.getTransitionLength(), 0);

    RecordingUnit<double> unit;
    unit.setTransition(1e30f, AudioProcessor::Bypassed, false);
    // A time too long for a 32-bit count is capped at the maximum, and a negative one becomes 0,
    // so the conversion to an integer stays in range.
    EXPECT_EQ(unit.getTransitionLength(), INT32_MAX);
    unit.setTransition(-5.0f, AudioProcessor::Bypassed, false);
    EXPECT_EQ(unit.getTransitionLength(), 0);
}

TEST(AudioProcessor, TempoHookRunsOnlyForANewTempo)
{
    RecordingUnit<double> unit;
    // 120 is the tempo a unit starts with, so this is no change.
    unit.setTempo(120.0f);
    EXPECT_TRUE(unit.takeEvents().empty());
    unit.setTempo(90.0f);
    EXPECT_EQ(unit.getTempo(), 90.0f);
    EXPECT_EQ(unit.takeEvents(), (std::vector<std::string>{ "tempoChanged 90" }));
}

TEST(AudioProcessor, ResetClearsStateWithoutTouchingStates)
{
    RecordingUnit<double> unit;
    unit.setProcessingState(AudioProcessor::Tail);
    unit.takeEvents();
    unit.reset();
    EXPECT_EQ(unit.takeEvents(), (std::vector<std::string>{ "resetState" }));
    // Clearing the signal memory leaves the processing state alone, so a reset during a tail does
    // not end it.
    EXPECT_EQ(unit.getProcessingState(), AudioProcessor::Tail);
}

// States and transitions

TEST(AudioProcessor, StateChangesRunTheirHooksAroundTheRebuild)
{
    RecordingUnit<double> unit;
    unit.setProcessingState(AudioProcessor::Active);
    // A new unit is already Active, so setting that state again does nothing.
    EXPECT_TRUE(unit.takeEvents().empty());

    unit.setProcessingState(AudioProcessor::Muted);
    EXPECT_EQ(unit.takeEvents(), (std::vector<std::string>{ "stateAboutToChange 12", "stateChanged 12" }));
    unit.setProcessingState(AudioProcessor::Tail);
    // Tail runs the unit's own processing and therefore selects entries, which Muted did not; the
    // selection falls between the two state hooks.
    EXPECT_EQ(unit.takeEvents(),
              (std::vector<std::string>{ "stateAboutToChange 14", "entriesChanged 0", "stateChanged 14" }));
}

TEST(AudioProcessor, UnknownEffectiveStateKeepsTheTable)
{
    RecordingUnit<double> unit;
    unit.setBlockSize(8);
    unit.setProcessingState(AudioProcessor::Muted);
    unit.setProcessingState(99);
    EXPECT_EQ(unit.getProcessingState(), 99);
    double sample = 4.0;
    unit.processMono(&sample, &sample, 1);
    // The number 99 is stored as the state, but no processing exists for it, so the muted one set
    // before stays in use.
    EXPECT_EQ(sample, 0.0);
}

TEST(AudioProcessor, OverrideWinsUnlessActive)
{
    RecordingUnit<double> unit;
    unit.setBlockSize(8);
    unit.setProcessingState(AudioProcessor::Muted);
    // An override other than Active replaces the unit's own state, which is kept underneath. The
    // second half sets Active as the override, and Muted is in effect again.
    unit.setOverrideProcessingState(AudioProcessor::Bypassed, true);
    EXPECT_EQ(unit.getEffectiveProcessingState(), AudioProcessor::Bypassed);
    double sample = 4.0;
    unit.processMono(&sample, &sample, 1);
    EXPECT_EQ(sample, 4.0);

    unit.setOverrideProcessingState(AudioProcessor::Active, true);
    EXPECT_EQ(unit.getEffectiveProcessingState(), AudioProcessor::Muted);
    unit.processMono(&sample, &sample, 1);
    EXPECT_EQ(sample, 0.0);
}

TEST(AudioProcessor, WarmUpIsSilentForItsLengthThenSwitchesAtTheEndOfABlock)
{
    // With this rate, milliseconds and samples are the same number, which keeps the lengths below
    // readable.
    RecordingUnit<double> unit(2, 2, 1000.0f); // one sample per millisecond
    unit.setBlockSize(512);
    unit.setTransition(1000.0f, AudioProcessor::Active, true);
    ASSERT_EQ(unit.getTransitionLength(), 1000);
    unit.setProcessingState(AudioProcessor::WarmUp);
    unit.takeEvents();

    std::vector<double> block(512);
    // Two blocks make 1024 samples and pass the length of 1000 inside the second. The state
    // changes just at the end of that block, so its last 24 samples are silent too.
    for (int b = 0; b < 2; ++b)
    {
        std::fill(block.begin(), block.end(), 1.0);
        unit.processMono(block.data(), block.data(), 512);
        for (double v : block)
            ASSERT_EQ(v, 0.0) << "block " << b;
    }
    // The unit processes both blocks although nothing is heard, which is how it warms up. The
    // change to Active follows the second call.
    EXPECT_EQ(unit.takeEvents(), (std::vector<std::string>{ "mono 512", "mono 512", "stateAboutToChange 10",
                                                            "entriesChanged 0", "stateChanged 10" }));
    EXPECT_EQ(unit.getProcessingState(), AudioProcessor::Active);

    std::fill(block.begin(), block.end(), 1.0);
    unit.processMono(block.data(), block.data(), 512);
    // Now Active, the unit gives 2 * 1 + 1 = 3.
    EXPECT_EQ(block[0], 3.0);
}

TEST(AudioProcessor, TailFeedsSilenceInPiecesOf32AndTheRemainder)
{
    struct Case
    {
        int numSamples;
        std::vector<std::string> calls;
    };
    // The silence is fed in pieces of at most 32 samples, so 100 becomes three full pieces and one
    // of 4, while 64 leaves no remainder and causes no empty call.
    const Case cases[] = {
        { 100, { "mono 32", "mono 32", "mono 32", "mono 4" } },
        { 20, { "mono 20" } },
        { 64, { "mono 32", "mono 32" } },
    };
    for (const Case& c : cases)
    {
        RecordingUnit<double> unit;
        unit.setBlockSize(128);
        unit.setProcessingState(AudioProcessor::Tail);
        unit.takeEvents();
        std::vector<double> block(static_cast<size_t>(c.numSamples), 0.5);
        unit.processMono(block.data(), block.data(), c.numSamples);
        EXPECT_EQ(unit.takeEvents(), c.calls);
        // The input 0.5 passes through and the unit's answer to silence, 1, is added, across the
        // borders of the pieces as well.
        for (double v : block)
            ASSERT_EQ(v, 1.5);
        EXPECT_EQ(unit.getTransitionPosition(), c.numSamples);
    }
}

TEST(AudioProcessor, TailEndsInItsTargetState)
{
    RecordingUnit<float> unit;
    unit.setBlockSize(256);
    // 250 ms at 44100 Hz are 11025 samples.
    unit.setTransition(250.0f, AudioProcessor::Bypassed, false);
    unit.setProcessingState(AudioProcessor::Tail);
    float block[256];
    int blocks = 0;
    // The limit of 100 blocks ends the loop should the state never change.
    while (unit.getProcessingState() == AudioProcessor::Tail && blocks < 100)
    {
        unit.processMono(block, block, 256);
        ++blocks;
    }
    // 43 blocks make 11008 samples, 17 too few, and the 44th completes the length.
    EXPECT_EQ(blocks, 44); // 11025 samples need 44 blocks of 256
    EXPECT_EQ(unit.getProcessingState(), AudioProcessor::Bypassed);
}

TEST(AudioProcessor, TailTargetEqualToTheStateContinues)
{
    RecordingUnit<double> unit;
    unit.setBlockSize(64);
    // One millisecond is about 44 samples, so the length is passed within the first block. As the
    // target is Tail itself, no change follows and the position keeps counting: 4 * 64 = 256.
    unit.setTransition(1.0f, AudioProcessor::Tail, false);
    unit.setProcessingState(AudioProcessor::Tail);
    double block[64] = {};
    for (int i = 0; i < 4; ++i)
        unit.processMono(block, block, 64);
    EXPECT_EQ(unit.getProcessingState(), AudioProcessor::Tail);
    EXPECT_EQ(unit.getTransitionPosition(), 256);
}

TEST(AudioProcessor, UnforcedOverrideWaitsForTheTailForcedOneDoesNot)
{
    for (bool force : { false, true })
    {
        SCOPED_TRACE(force);
        RecordingUnit<double> unit(2, 2, 1000.0f);
        unit.setBlockSize(64);
        unit.setTransition(64.0f, AudioProcessor::Active, false);
        ASSERT_EQ(unit.getTransitionLength(), 64);
        unit.setProcessingState(AudioProcessor::Tail);
        unit.takeEvents();

        unit.setOverrideProcessingState(AudioProcessor::Bypassed, force);
        // The override hook reports the new state, 11 for Bypassed, and whether it was forced.
        EXPECT_EQ(unit.takeEvents()[0], "overrideAboutToChange 11 " + std::to_string(force ? 1 : 0));

        double block[32];
        std::fill(block, block + 32, 0.5);
        unit.processMono(block, block, 32);
        // A forced override bypasses at once and gives the input 0.5. An unforced one lets the
        // tail go on, and 0.5 + 1 = 1.5 is heard.
        EXPECT_EQ(block[0], force ? 0.5 : 1.5);

        unit.processMono(block, block, 32); // the tail reaches its length here
        std::fill(block, block + 32, 0.5);
        unit.processMono(block, block, 32);
        // By now the override is in effect in both runs. Without it the unforced run would be
        // Active and give 2 * 0.5 + 1 = 2.
        EXPECT_EQ(block[0], 0.5);
        // The forced override kept the tail from running, so the unit's own state never reached
        // its end. In the unforced run the tail finished and moved on to Active.
        EXPECT_EQ(unit.getProcessingState(), force ? AudioProcessor::Tail : AudioProcessor::Active);
    }
}

TEST(AudioProcessor, LatencyIsTheBypassedOneWhileEitherStateIsBypassed)
{
    struct Case
    {
        int own, override_;
        float latency;
    };
    // The unit reports 5 as its own latency and 2 when bypassed. Bypassed (11) in either column is
    // enough for 2, even with the unit itself muted, as in the last row.
    const Case cases[] = {
        { 10, 10, 5.0f }, { 11, 10, 2.0f }, { 12, 10, 5.0f }, { 13, 10, 5.0f },
        { 14, 10, 5.0f }, { 10, 11, 2.0f }, { 12, 11, 2.0f },
    };
    for (const Case& c : cases)
    {
        RecordingUnit<double> unit;
        unit.setProcessingState(c.own);
        unit.setOverrideProcessingState(c.override_, true);
        EXPECT_EQ(unit.getLatency(), c.latency) << c.own << " " << c.override_;
    }
}

TEST(AudioProcessor, SupportedLayoutsFollowTheChannelCounts)
{
    struct Case
    {
        int numIn, numOut;
        bool supported[5]; // layouts -1, 0 .. 3
    };
    // Mono needs one channel on each side, mono to stereo one input and two outputs, and stereo
    // two of both. Spare channels do no harm, so two inputs and two outputs support all three
    // layouts. With no inputs or no outputs nothing is supported.
    const Case cases[] = {
        { 1, 1, { false, true, false, false, false } },  { 1, 2, { false, true, true, false, false } },
        { 2, 2, { false, true, true, true, false } },    { 2, 1, { false, true, false, false, false } },
        { 0, 2, { false, false, false, false, false } }, { 2, 0, { false, false, false, false, false } },
    };
    for (const Case& c : cases)
    {
        RecordingUnit<float> unit(c.numIn, c.numOut);
        for (int layout = -1; layout <= 3; ++layout)
            EXPECT_EQ(unit.supportsChannelLayout(layout), c.supported[layout + 1])
                << c.numIn << " in, " << c.numOut << " out, layout " << layout;
    }
}

// Switch fade: at 1000 Hz a 10 ms fade is ten samples.

// One block of n samples of constant input through the shape, in place.
std::pair<std::vector<double>, std::vector<double>> runInPlace(RecordingUnit<double>& unit, Shape shape, int n)
{
    // Constant inputs make the weight the only thing that varies along the block, so each output
    // sample shows directly how far the fade has come.
    std::vector<double> left(static_cast<size_t>(n), 0.5), right(static_cast<size_t>(n), -0.25);
    runShape(unit, shape, left.data(), right.data(), left.data(), right.data(), n);
    return { left, right };
}

// Sample i of a block that starts a fade from weight `from` towards `to`, ten samples long.
double fadeWeight(double from, double to, int i)
{
    // The first sample has already moved one step: a fade from 1 to 0 starts at 0.9 and reaches 0
    // at i = 9, after which the limit below holds it. With from equal to to, the falling branch
    // applies and the limit gives the target for each sample.
    const double w = from + (to > from ? 0.1 : -0.1) * (i + 1);
    return to > from ? std::min(to, w) : std::max(to, w);
}

void expectFade(Shape shape, const std::pair<std::vector<double>, std::vector<double>>& out, double from, double to)
{
    // The unprocessed and the processed signal at this constant input, 0.5 and 2 on the left. At
    // weight 0.9 the left output is 0.5 + 0.9 * 1.5 = 1.85.
    const auto wet = activeTransfer<double>(shape, 0.5, -0.25);
    const double dryRight = isMonoInput(shape) ? 0.5 : -0.25;
    for (size_t i = 0; i < out.first.size(); ++i)
    {
        const double w = fadeWeight(from, to, static_cast<int>(i));
        // Steps of 0.1 are not exact in binary and their errors add up, so a tiny tolerance
        // replaces the exact comparison.
        ASSERT_NEAR(out.first[i], 0.5 + w * (wet.first - 0.5), 1e-12) << "sample " << i;
        if (shape != Shape::Mono)
        {
            ASSERT_NEAR(out.second[i], dryRight + w * (wet.second - dryRight), 1e-12) << "sample " << i;
        }
    }
}

bool called(const std::vector<std::string>& events, const std::string& prefix)
{
    for (const std::string& e : events)
        if (e.rfind(prefix, 0) == 0)
            return true;
    return false;
}

TEST(AudioProcessor, SwitchFadeMovesEveryShapeLinearlyBetweenItsProcessingAndItsInput)
{
    for (Shape shape : allShapes)
    {
        SCOPED_TRACE(shapeName(shape));
        RecordingUnit<double> unit(2, 2, 1000.0f);
        unit.setBlockSize(64);
        unit.setSwitchFade(10.0f);
        expectFade(shape, runInPlace(unit, shape, 16), 1.0, 1.0); // heard from the first block

        unit.setProcessingState(AudioProcessor::Bypassed);
        // The state counts as Bypassed immediately, although the unit is still heard while it
        // fades.
        EXPECT_EQ(unit.getEffectiveProcessingState(), AudioProcessor::Bypassed);
        unit.takeEvents();
        // The block has 16 samples for a fade of ten, so it covers the whole ramp and six samples
        // at rest.
        expectFade(shape, runInPlace(unit, shape, 16), 1.0, 0.0);
        EXPECT_EQ(unit.getSwitchWeight(), 0.0);
        runInPlace(unit, shape, 16);
        // Two blocks ran but the log has one call: the unit was needed for the fade and skipped
        // once its weight was 0.
        EXPECT_TRUE(unit.takeEvents().size() == 1) << "the fade ran once, then the unit rests";

        // Switched on again: from rest, then faded in.
        unit.setProcessingState(AudioProcessor::Active);
        unit.takeEvents();
        expectFade(shape, runInPlace(unit, shape, 16), 0.0, 1.0);
        const auto events = unit.takeEvents();
        ASSERT_FALSE(events.empty());
        // The unit has not been called while at rest and may hold old signal, so it is cleared
        // before it is faded in again.
        EXPECT_EQ(events[0], "resetState");
        expectFade(shape, runInPlace(unit, shape, 16), 1.0, 1.0);
    }
}

TEST(AudioProcessor, SwitchFadeTurnsBackWithoutAJumpOrAReset)
{
    RecordingUnit<double> unit(2, 2, 1000.0f);
    unit.setBlockSize(64);
    unit.setSwitchFade(10.0f);
    runInPlace(unit, Shape::Mono, 16);
    unit.setProcessingState(AudioProcessor::Bypassed);
    runInPlace(unit, Shape::Mono, 5);
    // Five of ten steps down from 1 leave the weight at 0.5.
    EXPECT_NEAR(unit.getSwitchWeight(), 0.5, 1e-12);

    unit.setProcessingState(AudioProcessor::Active);
    unit.takeEvents();
    // The way back starts from the weight reached, not from 0, which avoids a jump in the sound.
    expectFade(Shape::Mono, runInPlace(unit, Shape::Mono, 16), 0.5, 1.0);
    // The unit never came to rest, so its signal memory is current and clearing it would be
    // audible.
    EXPECT_FALSE(called(unit.takeEvents(), "resetState"));
}

TEST(AudioProcessor, SwitchFadeStartsAtItsTargetAfterAResetOrAnotherState)
{
    const struct
    {
        const char* name;
        void (*between)(RecordingUnit<double>&);
    } cases[] = {
        { "first block", [](RecordingUnit<double>&) {} },
        { "reset", [](RecordingUnit<double>& unit) { unit.reset(); } },
        { "muted",
          [](RecordingUnit<double>& unit)
          {
              // A few samples in another state are enough to drop the fade that was under way.
              unit.setProcessingState(AudioProcessor::Muted);
              runInPlace(unit, Shape::Mono, 4);
              unit.setProcessingState(AudioProcessor::Bypassed);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingUnit<double> unit(2, 2, 1000.0f);
        unit.setBlockSize(64);
        unit.setSwitchFade(10.0f);
        unit.setProcessingState(AudioProcessor::Bypassed);
        if (std::string(c.name) != "first block")
        {
            // Heard, then switched off and caught three samples into its fade.
            unit.setProcessingState(AudioProcessor::Active);
            unit.reset();
            runInPlace(unit, Shape::Mono, 16);
            unit.setProcessingState(AudioProcessor::Bypassed);
            // Three steps down leave the weight at 0.7, so a fade that merely went on would still
            // be heard in the next block.
            runInPlace(unit, Shape::Mono, 3);
        }
        c.between(unit);
        unit.takeEvents();
        // Equal weights mean the pure input from the first sample on, with no remainder of the
        // fade.
        expectFade(Shape::Mono, runInPlace(unit, Shape::Mono, 16), 0.0, 0.0);
        // With the weight at its target of 0 the unit must not be called at all.
        EXPECT_FALSE(called(unit.takeEvents(), "mono"));
    }
}

} // namespace
