#include "tests/plugin/core/ProcessingBlockTestRig.h"

#include "plugin/core/HostBypass.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// The rig's chain at factor 1 with the tuner doubling: the processed left and right are twice
// the left input (mono routing). The bypass runs at 1000 Hz, so its fade is ten samples, with a
// latency of three and pieces of 16.
struct HostBypassFixture : ::testing::Test
{
    ProcessingBlockRig rig{ 192000.0, 16 };
    HostBypass bypass;
    ProcessingBlock::Controls controls;
    long position = 0;

    HostBypassFixture()
    {
        rig.tuner.gain = 2.0;
        bypass.prepare(1000.0, 3, 16);
    }

    static float input(long i, int channel) { return channel == 0 ? 0.01f * static_cast<float>(i + 1) : -0.5f; }

    // n samples; with one input channel the right one holds what a host leaves there: silence.
    StereoBlock run(int n, bool bypassed, int numInputChannels = 2)
    {
        StereoBlock block(n, 0.0f, 0.0f);
        for (int i = 0; i < n; ++i)
        {
            block.left[static_cast<size_t>(i)] = input(position + i, 0);
            block.right[static_cast<size_t>(i)] = numInputChannels == 2 ? input(position + i, 1) : 0.0f;
        }
        bypass.process(rig.block, controls, block.left.data(), block.right.data(), numInputChannels, 2, n, bypassed);
        position += n;
        return block;
    }

    // Sample i of the last block of n, faded from weight `from` by `step` per sample (limited to 0 .. 1).
    void expectFade(const StereoBlock& out, double from, double step, int numInputChannels = 2) const
    {
        const long start = position - static_cast<long>(out.left.size());
        for (size_t i = 0; i < out.left.size(); ++i)
        {
            const long at = start + static_cast<long>(i);
            const double w = std::clamp(from + step * static_cast<double>(i + 1), 0.0, 1.0);
            const double wet = 2.0 * input(at, 0);
            const double dryLeft = at >= 3 ? input(at - 3, 0) : 0.0;
            const double dryRight = at < 3 ? 0.0 : numInputChannels == 2 ? input(at - 3, 1) : dryLeft;
            ASSERT_NEAR(out.left[i], dryLeft + w * (wet - dryLeft), 1e-6) << "sample " << at;
            ASSERT_NEAR(out.right[i], dryRight + w * (wet - dryRight), 1e-6) << "sample " << at;
        }
    }
};

bool anyProcessing(const BlockLog& log)
{
    return std::any_of(log.begin(), log.end(),
                       [](const std::string& e) { return e.find(" mono ") != std::string::npos; });
}
} // namespace

TEST_F(HostBypassFixture, FadesBetweenTheChainAndTheInputDelayedByTheLatency)
{
    expectFade(run(20, false), 1.0, 0.0); // starts processing, in pieces of the prepared size
    expectFade(run(12, true), 1.0, -0.1);
    rig.take();
    expectFade(run(40, true), 0.0, 0.0);
    EXPECT_FALSE(anyProcessing(rig.take())) << "the chain rests while bypassed";

    const auto back = run(12, false);
    expectFade(back, 0.0, 0.1);
    const BlockLog log = rig.take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "tuner reset") << "heard again from rest";
    expectFade(run(8, false), 1.0, 0.0);
}

TEST_F(HostBypassFixture, WithOneInputBothOutputsCarryItWhileBypassed)
{
    run(8, true, 1); // the first block starts bypassed, without a fade
    expectFade(run(24, true, 1), 0.0, 0.0, 1);
}
