/*
 * Drives a ProcessingBlock through prepare and process and checks factor, latency, call log and
 * samples. Except for one test on the processor's own units, the block comes from
 * ProcessingBlockRig, whose constructor prepares it once and empties the log, so a test sees only
 * the events it causes itself. Rigs at 192 kHz use factor 1 and pass samples exactly; at 48 kHz
 * the oversampler's filters take part.
 */
#include "tests/plugin/core/ProcessingBlockTestRig.h"

#include "plugin/core/ProcessingBlockOversampling.h"

#include <gtest/gtest.h>

#include <cmath>

// In each row with a factor above 1, rate times factor is at least 176400, while half the factor
// would stay below it: 32000 * 8 = 256000, but 32000 * 4 = 128000.
TEST(ProcessingBlockPrepare, FactorAndLatencyFollowTheHostRate)
{
    // Rates between the listed ones take the next power of two; the latency is the
    // oversampler's delay at the host rate, rounded.
    const struct
    {
        double rate;
        int factor;
        int latency;
    } cases[] = {
        { 22050.0, 8, 7 },  { 24000.0, 8, 7 },  { 32000.0, 8, 7 },  { 44100.0, 4, 7 },
        { 48000.0, 4, 7 },  { 64000.0, 4, 7 },  { 88200.0, 2, 5 },  { 96000.0, 2, 5 },
        { 176400.0, 1, 0 }, { 192000.0, 1, 0 }, { 384000.0, 1, 0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(oversamplingFactorForRate(c.rate, 8), c.factor) << c.rate;
        ProcessingBlockRig rig(44100.0, 64);
        EXPECT_EQ(rig.block.prepare(c.rate, 64), c.latency) << c.rate;
        EXPECT_EQ(rig.oversampler.getOversamplingFactor(), c.factor) << c.rate;
        EXPECT_EQ(rig.ampA->getSampleRate(), static_cast<float>(c.rate * c.factor)) << c.rate;
    }
    // The second argument caps the factor: 22050 Hz takes 8 in the table above, but 4 when no more
    // is allowed.
    EXPECT_EQ(oversamplingFactorForRate(22050.0, 4), 4);
}

TEST(ProcessingBlockPrepare, SetsBlockSizeThenRateUnitByUnitInChainOrder)
{
    // The earlier 192 kHz and 64 samples give the intermediate steps their numbers: 192000 * 4 =
    // 768000 and 64 * 4 = 256, then 256 * 4 = 1024 and 48000 * 4 = 192000.
    ProcessingBlockRig rig(192000.0, 64);
    rig.block.prepare(48000.0, 256);
    BlockLog expected;
    for (const char* tag : { "tuner", "gateA", "gateB", "delay1", "delay2", "delay3", "reverb1", "reverb2", "reverb3" })
    {
        expected.push_back(std::string(tag) + " block 256");
        expected.push_back(std::string(tag) + " rate 48000");
    }
    // The factor (1 to 4) first, still at the old rate and block size; then the
    // oversampler's block size and rate reach the amp simulators.
    expected.insert(expected.end(), { "ampA rate 768000", "ampA block 256", "ampB rate 768000", "ampB block 256",
                                      "ampA block 1024", "ampB block 1024", "ampA rate 192000", "ampB rate 192000",
                                      "cabA block 256", "cabA rate 48000", "cabB block 256", "cabB rate 48000" });
    EXPECT_EQ(rig.take(), expected);
    EXPECT_EQ(rig.block.getPreparedBlockSize(), 256);
}

TEST(ProcessingBlockPrepare, AmpSimulatorsOfTheProcessorRunAtFourTimes48kHz)
{
    ProcessorUnits units;
    ProcessingBlock block(ProcessingBlockUnits::of(units));
    EXPECT_EQ(block.prepare(48000.0, 256), 7);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(units.getAmpSimulator(i).getSampleRate(), 192000.0f);
        EXPECT_EQ(units.getAmpSimulator(i).getBlockSize(), 1024);
    }
    EXPECT_EQ(units.reverbs[2].getBlockSize(), 256);
    EXPECT_EQ(units.cabinetRight.getSampleRate(), 48000.0f);
    // The meters follow the rate, so that they fall in 500 ms at every rate.
    EXPECT_EQ(units.outputMeterLeft.getSampleRate(), 48000.0f);
    // 500 ms at 48 kHz are 24000 samples, so this is 1 - exp(-1 / 24000), about 0.0000417.
    EXPECT_FLOAT_EQ(units.outputMeterLeft.getCoefficient(), 1.0f - std::exp(-1000.0f / (500.0f * 48000.0f)));
}

TEST(ProcessingBlockPrepare, LongBlocksRunInPiecesOfThePreparedSize)
{
    ProcessingBlockRig rig(192000.0, 64);
    StereoBlock audio(150, 0.0f, 0.0f);
    for (int i = 0; i < 150; ++i)
    {
        audio.left[i] = 0.001f * i;
        audio.right[i] = -0.002f * i;
    }
    const StereoBlock input = audio;
    ProcessingBlock::Controls controls;
    controls.routing = 1.0f;
    rig.block.process(audio.left.data(), audio.right.data(), 2, 150, controls);

    BlockLog cabinetCalls;
    // The second cabinet runs once per piece in the dual routing, so its calls show the cut: 150 =
    // 64 + 64 + 22.
    for (const std::string& event : rig.take())
        if (event.rfind("cabB", 0) == 0)
            cabinetCalls.push_back(event);
    EXPECT_EQ(cabinetCalls, (BlockLog{ "cabB mono 64", "cabB mono 64", "cabB mono 22" }));
    EXPECT_EQ(audio.left, input.left);
    EXPECT_EQ(audio.right, input.right);
}

TEST(ProcessingBlockPrepare, ALongBlockSoundsLikeTheSameSamplesInHostBlocks)
{
    // Through the real oversampler filters, every channel's pieces join seamlessly.
    for (const float routing : { 0.0f, 0.5f, 1.0f })
    {
        // One rig cuts the 200 samples as 64, 64, 64 and 8, the other gets four calls of 50, so
        // equal output needs filter state that carries over each seam. A second run through the
        // same rig would start from the state the first one left.
        ProcessingBlockRig whole(48000.0, 64), pieces(48000.0, 64);
        StereoBlock one(200, 0.0f, 0.0f);
        for (int i = 0; i < 200; ++i)
        {
            one.left[i] = static_cast<float>(std::sin(0.05 * i));
            one.right[i] = static_cast<float>(std::cos(0.11 * i));
        }
        StereoBlock split = one;
        ProcessingBlock::Controls controls;
        controls.routing = routing;
        whole.block.process(one.left.data(), one.right.data(), 2, 200, controls);
        for (int start = 0; start < 200; start += 50)
            pieces.block.process(split.left.data() + start, split.right.data() + start, 2, 50, controls);
        EXPECT_EQ(one.left, split.left) << routing;
        EXPECT_EQ(one.right, split.right) << routing;
    }
}

TEST(ProcessingBlockPrepare, AnEmptyBlockWritesNothingAndFindsAFiniteSum)
{
    // The double units' float entries convert nothing for 0 samples; the float
    // cabinets show that the block still ran its chain.
    ProcessingBlockRig rig;
    // A level other than 0 shows below that the meter took no sample; reading the 1 in the buffer
    // would raise it.
    rig.outputLeft.setState(0.25f);
    float left = 1.0f, right = 2.0f;
    ProcessingBlock::Controls controls;
    controls.routing = 1.0f;
    rig.block.process(&left, &right, 2, 0, controls);
    EXPECT_EQ(rig.take(), (BlockLog{ "cabA mono 0", "cabB mono 0" }));
    EXPECT_EQ(left, 1.0f);
    EXPECT_EQ(right, 2.0f);
    EXPECT_EQ(rig.outputLeft.getState(), 0.25f);
}

TEST(ProcessingBlockPrepare, NothingRunsBeforeTheFirstPrepare)
{
    // The rig's constructor calls prepare with a block size of 0, which leaves process no piece
    // length to work with: it calls no unit and fills both channels with zeros rather than let the
    // 0.5 through.
    ProcessingBlockRig rig(192000.0, 0);
    StereoBlock audio(16, 0.5f, 0.5f);
    rig.block.process(audio.left.data(), audio.right.data(), 2, 16, {});
    EXPECT_EQ(rig.take(), BlockLog{});
    EXPECT_EQ(audio.left, std::vector<float>(16, 0.0f));
    EXPECT_EQ(audio.right, std::vector<float>(16, 0.0f));
}
