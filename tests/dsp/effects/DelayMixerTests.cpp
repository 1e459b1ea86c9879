/*
 * Tests a delay with a dry and wet mix, first alone and then as a pair inside a crossfader.
 * Parameters set the delay in milliseconds or samples, and the buffer keeps its size whatever is
 * asked. In the stage a new delay is faded in while a new mix applies at once. Delays are measured
 * by sending an impulse through and finding the first output that is not zero, which needs the
 * fade finished and older signal flushed first.
 */
#include "dsp/effects/DelayMixer.h"
#include "dsp/effects/ProcessorCrossfader.h"
#include "tests/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using DelayStage = Vantor::ProcessorCrossfader<Vantor::DelayMixer, float>;

// The delay stage as the impulse-response convolver builds it: two 10 ms lines, delay
// changes crossfaded over 10 ms, and the mix at 0 (transparent).
std::unique_ptr<DelayStage> makeDelayStage(float rate)
{
    // Whole hertz divided by 100 gives 10 ms in samples: 441 at 44.1 kHz and 480 at 48 kHz.
    const int delay = static_cast<int>(rate) / 100;
    auto stage = std::make_unique<DelayStage>(std::make_unique<Vantor::DelayMixer>(rate, delay),
                                              std::make_unique<Vantor::DelayMixer>(rate, delay), 10.0f, 0);
    // Both parameters move the same delay, so both are registered for fading. Mix is left out and
    // therefore changes without a fade.
    stage->addCrossfadedParameter(Vantor::DelayMixer::DelayTime);
    stage->addCrossfadedParameter(Vantor::DelayMixer::DelaySamples);
    stage->setParameter(Vantor::DelayMixer::Mix, 0.0f);
    stage->setBlockSize(512);
    return stage;
}

std::vector<float> impulseThrough(DelayStage& stage, int length)
{
    // The length must be at least 1 for the impulse and stay within the block size of 512 set on
    // the stage. The index of the echo is the delay, provided that the length exceeds it.
    std::vector<float> block(static_cast<size_t>(length), 0.0f);
    block[0] = 1.0f;
    stage.process(block.data(), block.data(), length);
    return block;
}

int firstNonZero(const std::vector<float>& samples)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0.0f)
            return static_cast<int>(i);
    return -1;
}
} // namespace

TEST(DelayMixer, ParametersFollowTheDelayInSamples)
{
    Vantor::DelayMixer mixer(44100.0f, 441);
    EXPECT_EQ(mixer.getParameter(Vantor::DelayMixer::Mix), 1.0f);
    EXPECT_NEAR(mixer.getParameter(Vantor::DelayMixer::DelayTime), 10.0f, 1e-5f);
    EXPECT_EQ(mixer.getParameter(Vantor::DelayMixer::DelaySamples), 441.0f);
    EXPECT_EQ(mixer.getParameter(7), 0.0f);

    mixer.setParameter(Vantor::DelayMixer::DelayTime, 5.0f);
    // 5 ms are 220.5 samples, rounded up to 221, so the time reads back as about 5.011 ms. Delays
    // given in samples are cut down instead, 100.7 to 100, and negative ones become 0.
    EXPECT_EQ(mixer.getDelay(), 221) << "ceil (5 x 44.1)";
    EXPECT_NEAR(mixer.getDelayTime(), 221.0f / 44.1f, 1e-4f);
    mixer.setParameter(Vantor::DelayMixer::DelaySamples, 100.7f);
    EXPECT_EQ(mixer.getDelay(), 100);
    EXPECT_EQ(mixer.getParameter(Vantor::DelayMixer::DelaySamples), 100.0f);
    mixer.setParameter(Vantor::DelayMixer::DelaySamples, -3.0f);
    EXPECT_EQ(mixer.getDelay(), 0);

    mixer.setParameter(Vantor::DelayMixer::Mix, 0.25f);
    mixer.setParameter(Vantor::DelayMixer::DelaySamples, 1.0f);
    EXPECT_EQ(mixer.processSample(4.0f), 3.0f) << "0.75 of the input, 0.25 of the silence before it";
    // The dry input is 0 now, so only 0.25 of the 4 stored one sample earlier is left.
    EXPECT_EQ(mixer.processSample(0.0f), 1.0f);
}

TEST(DelayMixer, ADelayChangeNeverGrowsTheBuffer)
{
    // The crossfader sets delays on the audio thread, which must not allocate.
    Vantor::DelayMixer mixer(44100.0f, 441);
    // Counting starts after the mixer is built, so the allocation of its buffer is left out.
    AllocationCounter allocations;
    // 1000 ms would be 44100 samples. The delay stops at 881, one less than the 882 slots, where a
    // bare DelayLine would grow.
    mixer.setParameter(Vantor::DelayMixer::DelayTime, 1000.0f);
    EXPECT_EQ(allocations.count(), 0);
    EXPECT_EQ(mixer.getCapacity(), 882);
    EXPECT_EQ(mixer.getDelay(), 881) << "held at the longest delay the buffer holds";
}

TEST(DelayMixer, DelayStageFadesToANewDelayAndDropsItAtOnce)
{
    auto stage = makeDelayStage(44100.0f);
    EXPECT_EQ(impulseThrough(*stage, 64)[0], 1.0f) << "transparent at mix 0";

    stage->setParameter(Vantor::DelayMixer::Mix, 1.0f);
    stage->setParameter(Vantor::DelayMixer::DelayTime, 5.0f);
    std::vector<float> silence(512, 0.0f);
    // 512 samples outlast the fade of 441. They also push out the first impulse, which would
    // otherwise leave the old delay 377 samples into this block.
    stage->process(silence.data(), silence.data(), 512);
    ASSERT_FALSE(stage->isFading());

    const std::vector<float> delayed = impulseThrough(*stage, 512);
    EXPECT_EQ(firstNonZero(delayed), 221);
    EXPECT_EQ(delayed[221], 1.0f);

    stage->setParameter(Vantor::DelayMixer::Mix, 0.0f);
    EXPECT_EQ(impulseThrough(*stage, 64)[0], 1.0f) << "the mix is not crossfaded";
}

TEST(DelayMixer, DelayStageProcessesWithoutAllocating)
{
    auto stage = makeDelayStage(48000.0f);
    std::vector<float> block(256, 0.5f);
    AllocationCounter allocations;
    stage->setParameter(Vantor::DelayMixer::Mix, 1.0f);
    stage->setParameter(Vantor::DelayMixer::DelayTime, 7.0f);
    // The fade lasts 480 samples, so the 2048 processed here cover its start, its end and steady
    // running after it.
    for (int i = 0; i < 8; ++i)
        stage->process(block.data(), block.data(), 256);
    EXPECT_EQ(allocations.count(), 0);
}

// The cabinet sets its delay and reads the longest delay from the parameter thread while the
// audio thread runs fades and switches the sounding line at their ends (under ThreadSanitizer,
// without data races); the last delay set is the one that plays.
TEST(DelayMixer, DelayStageTakesDelaysFromAnotherThreadWhileFadesEnd)
{
    auto stage = makeDelayStage(44100.0f);
    std::atomic<bool> audioDone{ false };
    std::atomic<int> rounds{ 0 };
    std::atomic<int> lastDelay{ 0 };
    std::atomic<bool> longestHeld{ true };
    std::thread parameters(
        [&]
        {
            for (int round = 0; !audioDone.load(); ++round)
            {
                // Delays run from 100 to 399, so they fit the buffer and the final impulse block
                // of 512 samples can show them.
                const int delay = 100 + round % 300;
                stage->setParameter(Vantor::DelayMixer::Mix, static_cast<float>(round % 2));
                stage->setParameter(Vantor::DelayMixer::DelaySamples, static_cast<float>(delay));
                lastDelay.store(delay);
                // Either mixer may be the current one at this moment, and both must report 882.
                // The result goes into a flag that is checked after the join.
                if (stage->getCurrent().getCapacity() != 882)
                    longestHeld.store(false);
                rounds.fetch_add(1);
            }
        });

    std::vector<float> block(64);
    int fadesEnded = 0;
    // Running until both counts reach 40 makes the two threads really overlap, however they are
    // scheduled.
    for (int i = 0; fadesEnded < 40 || rounds.load() < 40; ++i)
    {
        for (size_t k = 0; k < block.size(); ++k)
            block[k] = static_cast<float>((i * 64 + static_cast<int>(k)) % 17) / 17.0f;
        // Read before processing, so a fade that ends inside this block is counted once.
        const bool wasFading = stage->isFading();
        stage->process(block.data(), block.data(), 64);
        if (wasFading && !stage->isFading())
            ++fadesEnded;
    }
    audioDone.store(true);
    // After the join lastDelay can no longer change, and it matches the last delay set on the
    // stage.
    parameters.join();
    EXPECT_TRUE(longestHeld.load());

    // Three blocks of silence finish the running fade and the one to the last delay set, and
    // flush the lines.
    for (int i = 0; i < 3; ++i)
    {
        std::vector<float> silence(512, 0.0f);
        stage->process(silence.data(), silence.data(), 512);
    }
    ASSERT_FALSE(stage->isFading());
    stage->setParameter(Vantor::DelayMixer::Mix, 1.0f);
    EXPECT_EQ(firstNonZero(impulseThrough(*stage, 512)), lastDelay.load());
}
