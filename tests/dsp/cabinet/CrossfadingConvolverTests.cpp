/*
 * Checks a convolver that changes its impulse response while sound runs through it. A published
 * response is first fed in silence until its own convolution is complete, then faded in, while
 * later ones wait their turn. Plain FFT convolvers run over the same input give the expected
 * output before and after a change. The tests also cover the cases that skip the fade, allocation
 * during processing, and publishing from a second thread.
 */
#include "dsp/cabinet/CrossfadingConvolver.h"
#include "tests/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Convolver = Vantor::FFTConvolver<float, 1>;

std::vector<float> noise(int length, unsigned seed)
{
    // A fixed seed makes the samples the same on each run, and different seeds keep the responses
    // and inputs unlike each other.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> samples(static_cast<size_t>(length));
    for (float& x : samples)
        x = uniform(random);
    return samples;
}

std::vector<float> decaying(int length, unsigned seed)
{
    std::vector<float> response = noise(length, seed);
    // The envelope falls from 1 to about exp(-3), or 0.05, at the last sample. The end of a
    // response therefore still matters, and switching before it is complete would show.
    for (int i = 0; i < length; ++i)
        response[static_cast<size_t>(i)] *= std::exp(-3.0f * static_cast<float>(i) / static_cast<float>(length));
    return response;
}

// Takes the convolver by value, so each reference run has a history of its own, and hands over the
// whole input in one call.
std::vector<float> run(Convolver convolver, const std::vector<float>& input)
{
    std::vector<float> output(input.size());
    convolver.process(input.data(), output.data(), static_cast<int>(input.size()));
    return output;
}

// 20 ms at 44100 Hz, blocks of 64, playing: one block of silence heard since preparing.
struct Fixture
{
    explicit Fixture(bool playing = true) : convolver(20.0f, 44100.0f)
    {
        // By the end of these steps the old response is in use without a fade. The block of
        // silence then counts as the first block played, so a response set afterwards has to fade
        // in; without it the new one would take over at once.
        convolver.setBlockSize(64);
        convolver.setResponse(oldResponse.data(), 300, 0.0f);
        convolver.useNewestNow();
        if (playing)
            process(std::vector<float>(64, 0.0f));
    }

    std::vector<float> process(const std::vector<float>& input)
    {
        std::vector<float> output(input.size());
        // Hands over full blocks of 64, so the input's length must be a multiple of 64; otherwise
        // the last call would run past both vectors.
        for (size_t done = 0; done < input.size(); done += 64)
            convolver.process(input.data() + done, output.data() + done, 64);
        return output;
    }

    std::vector<float> oldResponse = decaying(300, 1);
    std::vector<float> newResponse = decaying(2000, 2);
    Vantor::CrossfadingConvolver convolver;
};
} // namespace

TEST(CrossfadingConvolver, NewResponseFadesInOnlyOnceItsConvolutionIsComplete)
{
    Fixture fixture;
    // 20 ms at 44100 Hz is 0.02 * 44100 = 882 samples.
    EXPECT_EQ(fixture.convolver.getFadeLength(), 882);
    const std::vector<float> input = noise(64 * 100, 3);
    const std::vector<float> first(input.begin(), input.begin() + 640);
    const std::vector<float> rest(input.begin() + 640, input.end());
    std::vector<float> output = fixture.process(first);
    fixture.convolver.setResponse(fixture.newResponse.data(), 2000, 0.0f);
    const std::vector<float> later = fixture.process(rest);
    output.insert(output.end(), later.begin(), later.end());

    const std::vector<float> before = run(Convolver(fixture.oldResponse.data(), 300, 64, 0.0f), input);
    const std::vector<float> after = run(Convolver(fixture.newResponse.data(), 2000, 64, 0.0f), input);
    // The new convolver hears input only from sample 640 on. After 2000 more samples its whole
    // response lies over input it has heard, so from 2640 it matches a convolver that ran from the
    // start. The fade then lasts until 3522.
    const int swap = 640, fadeStart = swap + 2000, fadeEnd = fadeStart + 882;
    double lastWeight = 0.0;
    for (int i = 0; i < static_cast<int>(input.size()); ++i)
    {
        const float y = output[static_cast<size_t>(i)], a = before[static_cast<size_t>(i)],
                    b = after[static_cast<size_t>(i)];
        if (i < fadeStart)
            ASSERT_NEAR(y, a, 1e-5f) << "the old response keeps playing whole: " << i;
        else if (i >= fadeEnd)
            ASSERT_NEAR(y, b, 1e-5f) << "the new one is complete: " << i;
        else if (std::fabs(b - a) > 0.05f)
        {
            // Between the two, and moving only towards the new one.
            const double weight = (y - a) / (b - a);
            // The weight is recovered from the output: with a = 0.2, b = 0.6 and y = 0.3 it is
            // 0.25. Samples where a and b lie within 0.05 are left out, since dividing by a small
            // difference would magnify rounding errors.
            ASSERT_GE(weight, lastWeight - 1e-3) << i;
            ASSERT_LE(weight, 1.0 + 1e-3) << i;
            lastWeight = weight;
        }
    }
    // Shows that the fade came close to its end within its span. As lastWeight starts at 0, it
    // also fails if no sample was ever weighed.
    EXPECT_GT(lastWeight, 0.9);
    EXPECT_FALSE(fixture.convolver.isChanging());
    EXPECT_EQ(fixture.convolver.getCurrent().getResponseLength(), 2000);
}

TEST(CrossfadingConvolver, ResponsesPublishedDuringAChangeWaitAndOnlyTheNewestPlays)
{
    Fixture fixture;
    const std::vector<float> silence(64, 0.0f);
    fixture.convolver.setResponse(fixture.newResponse.data(), 2000, 0.0f);
    fixture.process(silence);
    EXPECT_TRUE(fixture.convolver.isChanging());
    const std::vector<float> third = decaying(100, 4), fourth = decaying(120, 5);
    fixture.convolver.setResponse(third.data(), 100, 0.0f);
    fixture.convolver.setResponse(fourth.data(), 120, 0.0f);
    // Starts at 1 because one block of the change has been processed already. The limit of 100
    // ends the loop if the change never finishes.
    int blocks = 1;
    for (; fixture.convolver.isChanging() && blocks < 100; ++blocks)
    {
        // The incoming response counts as the current one from the start of the change, while the
        // old one can still be heard.
        EXPECT_EQ(fixture.convolver.getCurrent().getResponseLength(), 2000);
        fixture.process(silence);
    }
    // 2000 samples to complete the convolution and 882 of fade make 2882, which is 45 blocks and 2
    // samples, rounded up to 46.
    EXPECT_EQ(blocks, (2000 + 882 + 63) / 64) << "the first change runs to its end";
    // A waiting response is taken up by a process call, so one more block is needed before the
    // second change shows.
    fixture.process(silence);
    EXPECT_TRUE(fixture.convolver.isChanging());
    EXPECT_EQ(fixture.convolver.getCurrent().getResponseLength(), 120) << "the newest, not the one before it";
}

TEST(CrossfadingConvolver, PreparationAndClearingSwitchAtOnce)
{
    Fixture fixture;
    fixture.convolver.setResponse(fixture.newResponse.data(), 2000, 0.0f);
    fixture.process(noise(64, 6));
    ASSERT_TRUE(fixture.convolver.isChanging());
    // Clearing in mid-change drops the old response and keeps the new one: the length is still
    // 2000 further down.
    fixture.convolver.clearHistory();
    EXPECT_FALSE(fixture.convolver.isChanging());
    const std::vector<float> silent = fixture.process(std::vector<float>(640, 0.0f));
    EXPECT_EQ(*std::max_element(silent.begin(), silent.end()), 0.0f) << "no memory of earlier input";

    fixture.convolver.setBlockSize(100);
    EXPECT_EQ(fixture.convolver.getCurrent().getBlockSize(), 128);
    EXPECT_EQ(fixture.convolver.getCurrent().getResponseLength(), 2000) << "the response survives";
    EXPECT_FALSE(fixture.convolver.isChanging());
}

// Before the first block after preparing or a reset nothing sounds that a fade would hide (nor in a
// block of no samples): the newest response plays from that block on, as a host that restores a
// state before playing expects.
TEST(CrossfadingConvolver, TheFirstBlockAfterPreparingOrAResetPlaysTheNewestAtOnce)
{
    Fixture fixture(false);
    const std::vector<float> input = noise(64 * 10, 8);
    const std::vector<float> expected = run(Convolver(fixture.newResponse.data(), 2000, 64, 0.0f), input);
    // The first pass uses the convolver as prepared, the second one after playing and a reset.
    // Both must give the new response from the first sample, with no fade mixed in.
    for (const bool reset : { false, true })
    {
        if (reset)
        {
            fixture.process(input);
            fixture.convolver.setResponse(fixture.oldResponse.data(), 300, 0.0f);
            // The input is 640 samples and the change to the old response takes 300 + 882 = 1182,
            // so the reset below arrives in the middle of it.
            fixture.process(input);
            ASSERT_TRUE(fixture.convolver.isChanging());
            fixture.convolver.clearHistory();
        }
        // A host hands over parameters in a block of no samples first.
        fixture.convolver.process(input.data(), nullptr, 0);
        // Published after the empty call, so if that call counted as the first block, this
        // response would fade in instead.
        fixture.convolver.setResponse(fixture.newResponse.data(), 2000, 0.0f);
        const std::vector<float> output = fixture.process(input);
        EXPECT_FALSE(fixture.convolver.isChanging()) << (reset ? "after a reset" : "after preparing");
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(output[i], expected[i], 1e-5f) << (reset ? "after a reset, at " : "after preparing, at ") << i;
    }
}

TEST(CrossfadingConvolver, ProcessingAllocatesNothingDuringAChange)
{
    Fixture fixture;
    fixture.convolver.setResponse(fixture.newResponse.data(), 2000, 0.0f);
    std::vector<float> block = noise(64, 7);
    AllocationCounter allocations;
    // 40 calls of 64 and 40 of 17 make 3240 samples, more than the 2882 a change takes, so its
    // start, fade and end all fall within the count. The 17s also move the calls off the block
    // boundaries.
    for (int i = 0; i < 80; ++i)
        fixture.convolver.process(block.data(), block.data(), i % 2 == 0 ? 64 : 17);
    EXPECT_EQ(allocations.count(), 0);
    EXPECT_FALSE(fixture.convolver.isChanging());
}

// Run under ThreadSanitizer too: responses built on one thread while another plays.
TEST(CrossfadingConvolver, ResponsesCrossThreadsWhileAudioRuns)
{
    Fixture fixture;
    std::atomic<bool> done{ false };
    std::thread producer(
        [&]
        {
            for (int i = 0; i < 60; ++i)
            {
                // Each response has a length of its own, from 50 to 2233 samples, so the length
                // alone tells which one is playing.
                const std::vector<float> response = decaying(50 + 37 * i, static_cast<unsigned>(i));
                fixture.convolver.setResponse(response.data(), static_cast<int>(response.size()), 0.0f);
                std::this_thread::yield();
            }
            // Set after the last response is published, so once the loop below sees it there is
            // nothing more to come.
            done = true;
        });
    std::vector<float> block = noise(64, 8);
    while (!done)
    {
        std::vector<float> output(64);
        fixture.convolver.process(block.data(), output.data(), 64);
        for (float y : output)
            ASSERT_TRUE(std::isfinite(y));
    }
    producer.join();
    // A change may still be running, and the last response has to wait for it. That takes at most
    // 2233 + 882 samples, about 49 blocks, so 200 leave ample room.
    for (int i = 0; i < 200 && fixture.convolver.getCurrent().getResponseLength() != 50 + 37 * 59; ++i)
        fixture.process(block);
    EXPECT_EQ(fixture.convolver.getCurrent().getResponseLength(), 50 + 37 * 59) << "the last one wins";
}
