/*
 * Feeds NaN, infinity and overflowing samples through a ProcessingBlock and checks its guard: a
 * channel whose sample sum is not finite is silenced, and one bad channel is enough to reset every
 * unit. The rig's units log their resets, so the tests compare that log with the full list, then
 * look at the audio and the meters. The second test runs a clean block after a bad one to show
 * that sound returns.
 */
#include "tests/plugin/core/ProcessingBlockTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace
{
const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// The logs are compared whole, so the order of this list counts as well as its entries, and a unit
// reset twice would fail.
const BlockLog everyUnitReset{ "tuner reset",  "gateA reset",   "gateB reset",   "delay1 reset",  "delay2 reset",
                               "delay3 reset", "reverb1 reset", "reverb2 reset", "reverb3 reset", "ampA reset",
                               "ampB reset",   "cabA reset",    "cabB reset" };

BlockLog resetsIn(const BlockLog& log)
{
    BlockLog resets;
    std::copy_if(log.begin(), log.end(), std::back_inserter(resets),
                 [](const std::string& event) { return event.find("reset") != std::string::npos; });
    return resets;
}

bool allZero(const std::vector<float>& samples)
{
    // A NaN compares unequal to zero, so one left in the channel makes this false.
    return std::all_of(samples.begin(), samples.end(), [](float x) { return x == 0.0f; });
}
} // namespace

TEST(ProcessingBlockGuard, ANonFiniteSumSilencesThatChannelAndResetsEveryUnitOnce)
{
    // One bad sample at index 3 of a block of 0.5s; 3e38 twice overflows a float sum.
    const struct
    {
        const char* name;
        float routing;
        float badLeft, badRight; // 0.5 means finite
        bool leftSilent, rightSilent;
    } cases[] = {
        { "finite output is left alone", 1.0f, 0.5f, 0.5f, false, false },
        { "dual, NaN in the right channel only", 1.0f, 0.5f, notANumber, false, true },
        { "dual, NaN in both channels", 1.0f, notANumber, -notANumber, true, true },
        { "dual, infinity on the left", 1.0f, -infinity, 0.5f, true, false },
        { "dual, finite samples whose sum overflows", 1.0f, 0.5f, 3e38f, false, true },
        { "mono: the copy is made after the guard", 0.0f, notANumber, 0.5f, true, true },
        { "mono into stereo: both outputs come from the left", 0.5f, infinity, 0.5f, true, true },
    };
    for (const auto& c : cases)
    {
        ProcessingBlockRig rig;
        StereoBlock audio(8, 0.5f, 0.5f);
        audio.left[3] = c.badLeft;
        audio.right[3] = c.badRight;
        // The right channel gets its bad value twice for the overflow case: 3e38 fits in a float,
        // whose limit is about 3.4e38, but two of them add up to infinity.
        audio.right[5] = c.badRight;
        ProcessingBlock::Controls controls;
        controls.routing = c.routing;
        rig.block.process(audio.left.data(), audio.right.data(), 2, 8, controls);

        const bool anySilent = c.leftSilent || c.rightSilent;
        EXPECT_EQ(resetsIn(rig.take()), anySilent ? everyUnitReset : BlockLog{}) << c.name;
        EXPECT_EQ(allZero(audio.left), c.leftSilent) << c.name;
        EXPECT_EQ(allZero(audio.right), c.rightSilent) << c.name;
        if (!c.leftSilent)
        {
            // The first sample lies before the bad ones and must pass unchanged when the left
            // channel is finite.
            EXPECT_EQ(audio.left[0], 0.5f) << c.name;
        }
        // The reset covers the meters of both channels, so the left one reads 0 even when only the
        // right channel was silenced and the left still carries 0.5.
        EXPECT_EQ(rig.outputLeft.getState(), anySilent ? 0.0f : 0.5f) << c.name;
        if (anySilent)
        {
            EXPECT_EQ(rig.meterLevels(), std::vector<float>(4, 0.0f)) << c.name;
        }
    }
}

TEST(ProcessingBlockGuard, ProcessingGoesOnAfterAReset)
{
    ProcessingBlockRig rig(48000.0, 32);
    StereoBlock bad(32, notANumber, 0.25f);
    ProcessingBlock::Controls controls;
    controls.routing = 1.0f;
    rig.block.process(bad.left.data(), bad.right.data(), 2, 32, controls);
    ASSERT_TRUE(allZero(bad.left));

    // The oversampler's filters were cleared: no NaN is left in their state.
    StereoBlock good(32, 0.25f, 0.25f);
    // Discards the resets logged for the bad block, so that the next check sees only those of the
    // good one.
    rig.take();
    rig.block.process(good.left.data(), good.right.data(), 2, 32, controls);
    EXPECT_EQ(resetsIn(rig.take()), BlockLog{});
    // A silenced block would also be finite, so the output must be shown to be non-zero too.
    EXPECT_FALSE(allZero(good.left));
    EXPECT_TRUE(std::all_of(good.left.begin(), good.left.end(), [](float x) { return std::isfinite(x); }));
}
