/*
 * Feeds short test signals through TS999 pedals and checks the output, the applied drive
 * resistance and the tone glide. Each test builds its own pedals and sends samples through run(),
 * which works on the caller's pedal, so successive calls act as successive blocks of one signal.
 * Parameters are set between blocks and take hold as samples are processed, so the drive and tone
 * tests push a single zero sample before they read a value.
 */
#include "dsp/amps/TS999.h"
#include "foundation/MathConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Vantor;

namespace
{
std::vector<double> run(TS999& pedal, const std::vector<double>& input)
{
    std::vector<double> output(input.size());
    pedal.processMono(input.data(), output.data(), static_cast<int>(input.size()));
    return output;
}
} // namespace

// The 1e-12 bound holds from sample 0, so a new pedal must start at its resting point and not
// settle into it. The 500 samples at 0.3 then disturb its state, and the second run of zeros
// checks that reset() brings back that same point.
TEST(TS999, SilenceStaysSilentFromTheFirstSampleAndAfterReset)
{
    for (float rate : { 44100.0f, 176400.0f })
    {
        TS999 pedal("Overdrive", rate);
        for (const double y : run(pedal, std::vector<double>(2000, 0.0)))
            ASSERT_NEAR(y, 0.0, 1e-12) << rate;

        run(pedal, std::vector<double>(500, 0.3));
        pedal.reset();
        for (const double y : run(pedal, std::vector<double>(100, 0.0)))
            ASSERT_NEAR(y, 0.0, 1e-12) << rate;
    }
}

TEST(TS999, DriveSetsTheFeedbackResistanceAtTheNextBlock)
{
    struct Case
    {
        float drive;
        double ohms;
    };
    // The ohms follow 51000 + 1000000 * t with t = v / (5.5 - 4.5 v): at 0.5, t = 0.5 / 3.25 =
    // 0.153846, giving 204846.15. NaN comes after 1.0, so its 51000 is a real move down to the
    // value of drive 0 and not a kept old value.
    const Case cases[] = { { 0.0f, 51000.0 }, { 0.5f, 204846.15 }, { 1.0f, 1051000.0 }, { NAN, 51000.0 } };
    TS999 pedal("Overdrive", 44100.0f);
    for (const auto& c : cases)
    {
        const double before = pedal.getAppliedDriveResistance();
        pedal.setParameterValue(TS999::driveSlot, c.drive);
        EXPECT_EQ(pedal.getAppliedDriveResistance(), before);
        run(pedal, { 0.0 });
        EXPECT_NEAR(pedal.getAppliedDriveResistance(), c.ohms, 0.01) << c.drive;
    }
}

TEST(TS999, ToneGlidesInOnePercentStepsPerUpdateInterval)
{
    struct Case
    {
        float rate;
        int interval;
    };
    for (const Case c : { Case{ 44100.0f, 1 }, Case{ 176400.0f, 4 } })
    {
        TS999 pedal("Overdrive", c.rate);
        EXPECT_EQ(pedal.getToneLevelSmoother().getUpdateInterval(), c.interval);
        pedal.setParameterValue(TS999::toneSlot, 1.0f);
        // 0.5 to 1.0 arrives within 0.001 on the 619th update, which comes at sample 618 intervals in.
        const int lastUpdateSample = 618 * c.interval;
        // Updates fall on samples 0, interval, 2 * interval and so on, so this run holds 618 of
        // them: 618 samples at interval 1, 2472 at interval 4. The distance left is 0.5 *
        // 0.99^618, just above 0.001.
        run(pedal, std::vector<double>(static_cast<size_t>(lastUpdateSample), 0.0));
        EXPECT_TRUE(pedal.getToneLevelSmoother().isSmoothing());
        pedal.reset(); // a reset does not stop the glide
        EXPECT_TRUE(pedal.getToneLevelSmoother().isSmoothing());
        run(pedal, { 0.0 });
        EXPECT_FALSE(pedal.getToneLevelSmoother().isSmoothing());
        EXPECT_NEAR(pedal.getToneLevelSmoother().getFilter().getParameter(0), 1.0f, 0.001f);
    }
}

TEST(TS999, InputOffsetIsRemovedAtAnyRate)
{
    for (float rate : { 44100.0f, 96000.0f, 192000.0f })
    {
        TS999 pedal("Overdrive", rate);
        const auto out = run(pedal, std::vector<double>(static_cast<size_t>(2.0f * rate), 0.25));
        EXPECT_NEAR(out.back(), 0.0, 1e-4) << rate;
        for (const double y : out)
            ASSERT_TRUE(std::isfinite(y));
    }
}

TEST(TS999, DriveClipsHarder)
{
    // A 1 kHz sine of 20 mV: more drive, more output and a flatter top.
    auto crest = [](float drive)
    {
        TS999 pedal("Overdrive", 44100.0f);
        pedal.setParameterValue(TS999::driveSlot, drive);
        pedal.setParameterValue(TS999::levelSlot, 1.0f);
        std::vector<double> in(44100);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = 0.02 * std::sin(2.0 * Vantor::pi<double> * 1000.0 * static_cast<double>(i) / 44100.0);
        const auto out = run(pedal, in);
        double peak = 0.0, power = 0.0;
        // The first half second is left out as settling. The 22050 samples kept hold 500 whole
        // cycles of 1 kHz, so no part cycle skews the RMS. Peak over RMS is 1.414 for a sine and 1
        // for a square wave, so a lower figure means a flatter top.
        for (size_t i = 22050; i < out.size(); ++i)
        {
            peak = std::max(peak, std::abs(out[i]));
            power += out[i] * out[i];
        }
        return std::make_pair(peak, peak / std::sqrt(power / 22050.0));
    };
    const auto low = crest(0.0f), high = crest(1.0f);
    EXPECT_GT(high.first, low.first);
    EXPECT_LT(high.second, low.second);
}

TEST(TS999, RateChangeAndBackBetweenBlocksKeepsTheCircuitsState)
{
    std::vector<double> input(1000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.5 * std::sin(2.0 * Vantor::pi<double> * 440.0 * static_cast<double>(i) / 48000.0);
    const std::vector<double> first(input.begin(), input.begin() + 500), second(input.begin() + 500, input.end());
    TS999 steady("Overdrive", 48000.0f), changed("Overdrive", 48000.0f);
    run(steady, first);
    run(changed, first);
    // No sample is processed between the two changes, so together they must act as no change. The
    // steady twin supplies the output to match.
    changed.setSampleRate(96000.0f);
    changed.setSampleRate(48000.0f);
    const auto expected = run(steady, second), actual = run(changed, second);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(actual[i], expected[i], 1e-9) << i;
}

TEST(TS999, OutputIsTheSameWhateverTheBlocks)
{
    // Blocks of one or two samples solve each follower alone; longer blocks solve both followers' middle samples
    // side by side. Both must give the same output bit for bit, including where a follower takes a second step.
    std::vector<double> input(3000);
    // Bursts of 300 samples alternate with 300 of silence. The sine is cut mid-cycle, falling from
    // about 1.27 at sample 299 to 0 at sample 300, which gives the solver large jumps.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (i / 300) % 2 != 0
                       ? 0.0
                       : 1.5 * std::sin(2.0 * Vantor::pi<double> * 3000.0 * static_cast<double>(i) / 44100.0);
    TS999 whole("Overdrive", 44100.0f);
    whole.setParameterValue(TS999::driveSlot, 0.7f);
    const auto expected = run(whole, input);
    for (size_t blockSize : { 1, 2, 3, 64 })
    {
        TS999 pieces("Overdrive", 44100.0f);
        pieces.setParameterValue(TS999::driveSlot, 0.7f);
        std::vector<double> actual;
        for (size_t start = 0; start < input.size(); start += blockSize)
        {
            // The last block may be shorter: with 64 it holds 3000 - 46 * 64 = 56 samples.
            const size_t end = std::min(input.size(), start + blockSize);
            const auto out = run(pieces, std::vector<double>(input.begin() + static_cast<long>(start),
                                                             input.begin() + static_cast<long>(end)));
            actual.insert(actual.end(), out.begin(), out.end());
        }
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ(actual[i], expected[i]) << "blocks of " << blockSize << ", sample " << i;
    }
}
