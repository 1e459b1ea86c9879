#include "tests/plugin/core/ProcessingBlockTestRig.h"

#include "plugin/core/GainRamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST(GainRamp, MovesLinearlyOverTenMillisecondsAndTurnsBackFromWhereItIs)
{
    GainRamp ramp;
    ramp.prepare(1000.0); // ten samples
    std::vector<float> left(4, 1.0f), right(4, 1.0f);
    ramp.apply(left.data(), right.data(), 4, 0.5f);
    EXPECT_EQ(left, std::vector<float>(4, 0.5f)) << "the first block starts at its gain";

    std::vector<float> up(6, 1.0f);
    ramp.apply(up.data(), nullptr, 6, 1.5f);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(up[(size_t)i], 0.5f + 0.1f * (float)(i + 1), 1e-6f) << i;
    std::vector<float> down(12, 1.0f), downRight(12, 2.0f);
    ramp.apply(down.data(), downRight.data(), 12, 0.1f);
    for (int i = 0; i < 12; ++i)
    {
        const float gain = i < 9 ? 1.1f - 0.1f * static_cast<float>(i + 1) : 0.1f;
        EXPECT_NEAR(down[(size_t)i], gain, 1e-6f) << i;
        EXPECT_NEAR(downRight[(size_t)i], 2.0f * gain, 1e-6f) << i;
    }
}

namespace
{
// At 192 kHz the chain is exact and a routing fade is 1920 samples. The right gate triples, so
// that the right chain is told apart from a copy of the left.
struct RoutingFadeFixture : ::testing::Test
{
    ProcessingBlockRig rig{ 192000.0, 256 };

    RoutingFadeFixture() { rig.gateB.gain = 3.0; }

    StereoBlock run(float routing)
    {
        ProcessingBlock::Controls controls;
        controls.routing = routing;
        StereoBlock block(256, 0.5f, 0.5f);
        rig.block.process(block.left.data(), block.right.data(), 2, 256, controls);
        return block;
    }

    int resetsOf(const BlockLog& log, const std::string& tag)
    {
        return static_cast<int>(std::count(log.begin(), log.end(), tag + " reset"));
    }
};
} // namespace

TEST_F(RoutingFadeFixture, IntoAndOutOfTheDualRoutingTheRightChannelFadesAndItsChainStartsFromRest)
{
    run(0.0f);
    rig.take();
    // Both weights (own right, right chain) rise together, sample by sample.
    int at = 0;
    for (int b = 0; b < 8; ++b)
    {
        const StereoBlock out = run(1.0f);
        for (int i = 0; i < 256; ++i, ++at)
        {
            const float w = std::min(1.0f, static_cast<float>(at + 1) / 1920.0f);
            ASSERT_EQ(out.left[(size_t)i], 0.5f);
            ASSERT_NEAR(out.right[(size_t)i], 0.5f + w * w * (1.5f - 0.5f), 1e-4f) << "sample " << at;
        }
    }
    const BlockLog log = rig.take();
    for (const char* tag : { "gateB", "delay2", "reverb2", "ampB", "cabB" })
        EXPECT_EQ(resetsOf(log, tag), 1) << tag;
    EXPECT_EQ(resetsOf(log, "gateA"), 0);

    // Back to mono: the dual chain keeps running until the right channel is the left's copy.
    at = 0;
    for (int b = 0; b < 8; ++b)
    {
        const StereoBlock out = run(0.0f);
        for (int i = 0; i < 256; ++i, ++at)
        {
            const float w = std::max(0.0f, 1.0f - static_cast<float>(at + 1) / 1920.0f);
            ASSERT_NEAR(out.right[(size_t)i], 0.5f + w * w * (1.5f - 0.5f), 1e-4f) << "sample " << at;
        }
    }
    const StereoBlock settled = run(0.0f);
    EXPECT_EQ(settled.right, settled.left);
    const BlockLog monoLog = rig.take();
    // Through the block in which the fade ends (the eighth), not after it.
    EXPECT_EQ(std::count(monoLog.begin(), monoLog.end(), "gateB mono 256"), 8);
}
