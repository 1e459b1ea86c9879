/*
 * Checks a crossfader that takes ownership of two instances of one processor type, one sounding
 * and one holding the settings to fade to. A change to a registered parameter waits for a later
 * process call, which hands it to the next instance and blends the two outputs with a weight
 * rising from 0 to 1 over the fade length. The roles swap after the block in which that length is
 * reached. Parameters that were not registered go to both instances at once. The processor here is
 * a plain linear gain, so expected samples can be worked out by hand from the weight.
 */
#include "dsp/effects/ProcessorCrossfader.h"
#include "framework/ParameterCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// y = gain x + bias (+ offset); gain and bias are crossfaded in the fixture, offset is not.
// The stereo shapes keep the channels apart: left +, right - for mono to stereo.
struct GainProcessor
{
    enum : uint32_t
    {
        Gain = 0,
        Bias = 1,
        Offset = 2
    };

    float sampleRate = 44100.0f;
    float gain = 1.0f;
    float bias = 0.0f;
    float offset = 0.0f;
    // Counts resets, so a test can tell that the instance leaving the output was reset exactly
    // once.
    int resets = 0;

    // An id other than Gain or Bias lands in offset, here and in getParameter, so a wrong id
    // raises no error.
    void setParameter(uint32_t id, float value) { (id == Gain ? gain : id == Bias ? bias : offset) = value; }
    float getParameter(uint32_t id) const { return id == Gain ? gain : id == Bias ? bias : offset; }
    void setSampleRate(float rate) { sampleRate = rate; }
    float getSampleRate() const { return sampleRate; }
    void reset() { ++resets; }

    float apply(float x) const { return gain * x + bias + offset; }
    void processBlock(const float* in, float* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = apply(in[i]);
    }
    void processBlock(const float* in, float* left, float* right, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The input is read into x before either output is written, because left may be the
            // same buffer as in; otherwise the right channel would be computed from the finished
            // left sample.
            const float x = in[i];
            left[i] = apply(x);
            right[i] = -apply(x);
        }
    }
    void processBlock(const float* inLeft, const float* inRight, float* left, float* right, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const float l = inLeft[i], r = inRight[i];
            left[i] = apply(l);
            // The factor 2 on the right input makes the channels differ, so swapped or shared
            // channels change the result.
            right[i] = apply(2.0f * r);
        }
    }
};

using Crossfader = Vantor::ProcessorCrossfader<GainProcessor, float>;

// The rate is written into both instances before they are moved in, since the crossfader gets no
// rate of its own and takes the fade length from theirs: 10 ms at 100000 Hz gives 1000 samples.
// Only Gain and Bias are registered; Offset stays the direct parameter.
std::unique_ptr<Crossfader> makeCrossfader(float fadeMilliseconds, int curve = 0, float rate = 44100.0f)
{
    auto first = std::make_unique<GainProcessor>();
    auto second = std::make_unique<GainProcessor>();
    first->sampleRate = second->sampleRate = rate;
    auto crossfader = std::make_unique<Crossfader>(std::move(first), std::move(second), fadeMilliseconds, curve);
    crossfader->addCrossfadedParameter(GainProcessor::Gain);
    crossfader->addCrossfadedParameter(GainProcessor::Bias);
    crossfader->setBlockSize(512);
    return crossfader;
}

// Runs in place on a block of ones, so without a fade each sample equals gain + bias + offset, and
// during a fade it shows the weight directly.
std::vector<float> processOnes(Crossfader& crossfader, int n)
{
    std::vector<float> block(static_cast<size_t>(n), 1.0f);
    crossfader.process(block.data(), block.data(), n);
    return block;
}
} // namespace

TEST(ProcessorCrossfader, FadesLinearlyAndSwapsAfterTheBlockThatReachesTheLength)
{
    auto crossfader = makeCrossfader(10.0f);
    EXPECT_EQ(crossfader->getFadeLength(), 441);
    crossfader->setParameter(GainProcessor::Gain, 3.0f);
    EXPECT_EQ(crossfader->getCurrent().gain, 1.0f) << "nothing changes before the audio thread takes it";

    const std::vector<float> out = processOnes(*crossfader, 512);
    EXPECT_EQ(out[0], 1.0f) << "the fade starts from the current instance";
    // Sample i has weight i / 441, so sample 220 is about 1.998 and sample 440 is still just short
    // of 3.
    EXPECT_NEAR(out[220], 1.0f + 2.0f * 220.0f / 441.0f, 1e-5f);
    EXPECT_LT(out[440], 3.0f);
    for (int i = 441; i < 512; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], 3.0f) << "the last 71 samples take weight 1: " << i;

    EXPECT_FALSE(crossfader->isFading());
    EXPECT_EQ(crossfader->getCurrent().gain, 3.0f);
    EXPECT_EQ(crossfader->getNext().gain, 3.0f) << "the instances agree after a fade";
    EXPECT_EQ(crossfader->getNext().resets, 1) << "the one that stopped sounding is reset";
    EXPECT_EQ(processOnes(*crossfader, 4), std::vector<float>(4, 3.0f));
}

// The gain goes from 1 to 0, so the output is 1 minus the weight, and with 1000 samples the index
// divided by 1000 is the position p. Both checks fit a weight of p / (9 - 8p): 0.9 / 1.8 = 0.5 at
// sample 900, and 0.5 / 5 = 0.1 at sample 500, which leaves 0.9.
TEST(ProcessorCrossfader, SlowThenFastCurveReachesHalfAtNineTenths)
{
    auto crossfader = makeCrossfader(10.0f, 1, 100000.0f);
    crossfader->setBlockSize(1000);
    ASSERT_EQ(crossfader->getFadeLength(), 1000);
    crossfader->setParameter(GainProcessor::Gain, 0.0f);
    const std::vector<float> out = processOnes(*crossfader, 1000);
    EXPECT_NEAR(out[900], 0.5f, 1e-5f);
    EXPECT_NEAR(out[500], 1.0f - 0.5f / (9.0f - 4.0f), 1e-5f);
}

TEST(ProcessorCrossfader, ChangesDuringAFadeWaitAndOnlyTheLastCounts)
{
    auto crossfader = makeCrossfader(10.0f);
    crossfader->setParameter(GainProcessor::Gain, 3.0f);
    processOnes(*crossfader, 100);
    ASSERT_TRUE(crossfader->isFading());
    crossfader->setParameter(GainProcessor::Gain, 5.0f);
    crossfader->setParameter(GainProcessor::Gain, 7.0f);
    // 100 + 400 samples pass the 441 of the fade, so it ends inside this block. The waiting 7 is
    // not taken up in the remainder of the block, which is why both instances read 3 here.
    processOnes(*crossfader, 400);
    EXPECT_EQ(crossfader->getNext().gain, 3.0f) << "the running fade keeps its target";
    ASSERT_FALSE(crossfader->isFading());
    EXPECT_EQ(crossfader->getCurrent().gain, 3.0f);

    // A single sample is enough to pick up the waiting value and start the second fade; the 512
    // samples after it complete that fade.
    processOnes(*crossfader, 1);
    EXPECT_TRUE(crossfader->isFading());
    EXPECT_EQ(crossfader->getNext().gain, 7.0f);
    processOnes(*crossfader, 512);
    EXPECT_EQ(crossfader->getCurrent().gain, 7.0f);
    EXPECT_FALSE(crossfader->isFading());
}

TEST(ProcessorCrossfader, OneFadeCarriesEveryChangeOfABlockAndEqualValuesStartNone)
{
    auto crossfader = makeCrossfader(10.0f);
    // Gain already is 1, so the request must be dropped; a fade between equal instances would only
    // hold up later changes.
    crossfader->setParameter(GainProcessor::Gain, 1.0f);
    processOnes(*crossfader, 1);
    EXPECT_FALSE(crossfader->isFading()) << "the value the current instance has";

    crossfader->setParameter(GainProcessor::Gain, 2.0f);
    crossfader->setParameter(GainProcessor::Bias, 0.5f);
    // Two fades in a row would need 882 samples, so being finished after 512 proves that both
    // values travelled in one.
    processOnes(*crossfader, 512);
    EXPECT_FALSE(crossfader->isFading()) << "one fade for both";
    for (GainProcessor* instance : { &crossfader->getCurrent(), &crossfader->getNext() })
    {
        EXPECT_EQ(instance->gain, 2.0f);
        EXPECT_EQ(instance->bias, 0.5f);
    }

    crossfader->setParameter(GainProcessor::Bias, -0.5f);
    processOnes(*crossfader, 1);
    ASSERT_TRUE(crossfader->isFading());
    EXPECT_EQ(crossfader->getNext().gain, 2.0f) << "the next fade differs only in the bias";
    EXPECT_EQ(crossfader->getNext().bias, -0.5f);
}

TEST(ProcessorCrossfader, DirectChangesReachBothInstancesAtOnceEvenDuringAFade)
{
    auto crossfader = makeCrossfader(10.0f);
    crossfader->setParameter(GainProcessor::Gain, 3.0f);
    processOnes(*crossfader, 10);
    // No process call follows, so the value must have been written straight into both instances,
    // while the running gain fade, 10 samples in, goes on.
    crossfader->setParameter(GainProcessor::Offset, 0.25f);
    EXPECT_EQ(crossfader->getCurrent().offset, 0.25f);
    EXPECT_EQ(crossfader->getNext().offset, 0.25f);
    EXPECT_TRUE(crossfader->isFading());
}

TEST(ProcessorCrossfader, FadeKeepsItsTimeAcrossRatesAndResetRestartsIt)
{
    auto crossfader = makeCrossfader(200.0f);
    EXPECT_EQ(crossfader->getFadeLength(), 8820);
    crossfader->setSampleRate(96000.0f);
    EXPECT_EQ(crossfader->getFadeLength(), 19200);
    EXPECT_EQ(crossfader->getCurrent().sampleRate, 96000.0f);
    EXPECT_EQ(crossfader->getNext().sampleRate, 96000.0f);

    crossfader->setParameter(GainProcessor::Gain, 3.0f);
    processOnes(*crossfader, 512);
    // 512 of 19200 samples have passed. Had the weight carried on, the next sample would be about
    // 1.053; exactly 1 shows the position went back to 0 while the target was kept.
    crossfader->reset();
    EXPECT_TRUE(crossfader->isFading()) << "a reset does not end the fade";
    EXPECT_EQ(processOnes(*crossfader, 1)[0], 1.0f) << "the weight starts again from 0";
}

TEST(ProcessorCrossfader, AFadeOfNoSamplesSwitchesAtOnce)
{
    auto crossfader = makeCrossfader(0.0f);
    EXPECT_EQ(crossfader->getFadeLength(), 0);
    crossfader->setParameter(GainProcessor::Gain, 3.0f);
    const std::vector<float> out = processOnes(*crossfader, 8);
    // A weight of position / length would be 0 / 0 at the first sample here, so a NaN would show
    // up in this loop.
    for (float x : out)
        ASSERT_TRUE(std::isfinite(x));
    EXPECT_EQ(out[0], 1.0f) << "its first sample still comes from the current instance";
    EXPECT_EQ(out[1], 3.0f);
    EXPECT_FALSE(crossfader->isFading());
    EXPECT_EQ(crossfader->getCurrent().gain, 3.0f);
}

TEST(ProcessorCrossfader, InPlaceFadesEqualSeparateBuffersInEveryShape)
{
    std::vector<float> left(300), right(300);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = std::sin(0.05f * static_cast<float>(i));
        right[i] = std::cos(0.03f * static_cast<float>(i));
    }
    // Builds a new crossfader and copies the inputs for each run, so the two runs differ only in
    // where the output goes. A 5 ms fade is 220.5 samples, so 300 samples hold the whole fade and
    // a stretch at full weight.
    auto run = [&](bool inPlace, int shape)
    {
        auto crossfader = makeCrossfader(5.0f);
        crossfader->setParameter(GainProcessor::Gain, -2.0f);
        std::vector<float> l = left, r = right, outL(300), outR(300);
        // In place, the output overwrites the input that both instances must still read during the
        // fade. If the second one read what the first had written, the results would differ from
        // the run with separate buffers. In shape 1, r serves only as a destination.
        float* destinationL = inPlace ? l.data() : outL.data();
        float* destinationR = inPlace ? r.data() : outR.data();
        if (shape == 0)
            crossfader->process(l.data(), destinationL, 300);
        else if (shape == 1)
            crossfader->process(l.data(), destinationL, destinationR, 300);
        else
            crossfader->process(l.data(), r.data(), destinationL, destinationR, 300);
        // Mono leaves the right buffer untouched, and it holds the cosine in one run and zeros in
        // the other, so it is left out of the comparison.
        return std::vector<std::vector<float>>{ std::vector<float>(destinationL, destinationL + 300),
                                                shape == 0 ? std::vector<float>()
                                                           : std::vector<float>(destinationR, destinationR + 300) };
    };
    for (int shape = 0; shape < 3; ++shape)
        EXPECT_EQ(run(true, shape), run(false, shape)) << "shape " << shape;
}
