/*
 * Checks delay lines by feeding known samples and comparing the outputs with exact expected
 * values. Ramps of 1, 2, 3, ... make an output name the input it came from, so a wrong delay shows
 * as a wrong number. Whole and fractional taps count back from the newest sample, which is 1 back.
 * The cases also cover growth, rate changes, reset and copied state. The later ones sum several
 * taps and compare lines on lent memory with lines that own theirs.
 */
#include "dsp/effects/DelayLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Feeds 1, 2, 3, ... and returns the outputs.
std::vector<float> feedRamp(Vantor::DelayLine<float>& line, int count, float first = 1.0f)
{
    std::vector<float> outputs;
    for (int i = 0; i < count; ++i)
        outputs.push_back(line.processSample(first + static_cast<float>(i)));
    return outputs;
}
} // namespace

TEST(DelayLine, DelaysByItsLengthInSamples)
{
    Vantor::DelayLine<float> line(44100.0f, 441);
    EXPECT_EQ(line.getCapacity(), 882);
    const std::vector<float> out = feedRamp(line, 1000);
    for (int i = 0; i < 441; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], 0.0f) << i;
    // Output i is input i - 441, and input n has the value n + 1: out[441] is 1 and out[999] is
    // 559.
    for (int i = 441; i < 1000; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], static_cast<float>(i - 441 + 1)) << i;

    Vantor::DelayLine<double> none(44100.0f, 1);
    none.changeDelay(0);
    EXPECT_EQ(none.processSample(3.5), 3.5) << "a delay of 0 returns the input itself";
}

TEST(DelayLine, GrowsOnlyWhenADelayDoesNotFit)
{
    Vantor::DelayLine<float> line(44100.0f, 441);
    feedRamp(line, 900);
    line.changeDelay(200);
    EXPECT_EQ(line.getCapacity(), 882);
    // Sample 901 comes back as 901 - 200 = 701, written before the change, so shortening a delay
    // must not clear what is stored.
    EXPECT_EQ(line.processSample(901.0f), 701.0f) << "the buffer is kept; the read moves";

    line.changeDelay(1000);
    EXPECT_EQ(line.getCapacity(), 1764);
    EXPECT_EQ(line.getDelay(), 1000);
    // The 900 samples fed earlier would show up here if growing kept them. Instead the new 1
    // appears after exactly 1000 zeros.
    const std::vector<float> out = feedRamp(line, 1001);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], 0.0f) << "growing empties the line";
    EXPECT_EQ(out[1000], 1.0f);
}

TEST(DelayLine, TapsReadBehindTheWriteIndex)
{
    Vantor::DelayLine<double> line(1000.0f, 10);
    for (double x : { 1.0, 2.0, 4.0, 8.0 })
        line.processSample(x);
    EXPECT_EQ(line.tap(1), 8.0);
    EXPECT_EQ(line.tap(3), 2.0);
    // A fractional tap blends its two neighbours linearly: 1.5 gives (8 + 4) / 2 = 6, and 2.25
    // gives 0.75 x 4 + 0.25 x 2 = 3.5.
    EXPECT_EQ(line.tapInterpolated(1.5), 6.0);
    EXPECT_EQ(line.tapInterpolated(2.25), 3.5);
    EXPECT_NEAR(line.tapMilliseconds(3.0), 2.0, 1e-6) << "3 ms at 1000 Hz";

    // Reads across the start of the buffer wrap to its end.
    Vantor::DelayLine<double> wrapped(1000.0f, 2);
    for (double x : { 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0 })
        wrapped.processSample(x);
    // Writing starts at index 2, the delay, in a buffer of 4, so seven writes end at (2 + 7) mod 4
    // = 1. The newest sample, 7, is then in slot 0 and 6 in slot 3, which is why the tap at 1.5
    // has to wrap.
    EXPECT_EQ(wrapped.getWriteIndex(), 1);
    EXPECT_EQ(wrapped.tapInterpolated(1.5), 6.5);
    EXPECT_EQ(wrapped.tap(4), 4.0);
}

TEST(DelayLine, KeepsItsTimeWhenTheRateChanges)
{
    Vantor::DelayLine<float> line(44100.0f, 441);
    line.setSampleRate(48000.0f);
    // 441 samples at 44.1 kHz are 10 ms, which is 480 samples at 48 kHz. That still fits in 882,
    // so the buffer does not grow.
    EXPECT_EQ(line.getDelay(), 480);
    EXPECT_EQ(line.getCapacity(), 882);
    line.setSampleRate(44100.0f);
    EXPECT_EQ(line.getDelay(), 441);

    feedRamp(line, 500);
    const int readIndex = line.getReadIndex();
    line.setSampleRate(44100.0f);
    EXPECT_EQ(line.getReadIndex(), readIndex) << "the same rate changes nothing";
    // After 500 samples the next write would be number 501, and 441 before it is 60: read() gives
    // what the next processSample would return.
    EXPECT_EQ(line.read(), 60.0f);
}

TEST(DelayLine, ResetSilencesButKeepsDelayAndCapacity)
{
    Vantor::DelayLine<float> line(44100.0f, 3);
    feedRamp(line, 5);
    line.reset();
    EXPECT_EQ(line.getDelay(), 3);
    EXPECT_EQ(line.getCapacity(), 6);
    EXPECT_EQ(line.getWriteIndex(), 3);
    EXPECT_EQ(feedRamp(line, 4), (std::vector<float>{ 0.0f, 0.0f, 0.0f, 1.0f }));

    Vantor::DelayLine<float> copy(44100.0f, 3);
    copy.copyStateFrom(line);
    // Both lines hold the ramp 1 to 4, so the fifth sample brings out 2. A copy that had missed
    // the state would return 0.
    EXPECT_EQ(copy.processSample(9.0f), line.processSample(9.0f));

    // Every slot written (twice over): after a reset no read of any kind reaches what was there,
    // and what is written afterwards reads back at once.
    Vantor::DelayLine<double> full(1000.0f, 4);
    for (int i = 0; i < 3 * full.getCapacity(); ++i)
        full.processSample(100.0 + i);
    full.reset();
    // The loop includes both ends, 0 and the full capacity, so the offsets at the edges of the
    // buffer must be silent as well.
    for (int k = 0; k <= full.getCapacity(); ++k)
        EXPECT_EQ(full.tap(k), 0.0) << k;
    EXPECT_EQ(full.read(), 0.0);
    full.processSample(1.0);
    full.processSample(2.0);
    EXPECT_EQ(full.tap(1), 2.0);
    EXPECT_EQ(full.tap(2), 1.0);
    EXPECT_EQ(full.tap(3), 0.0);
    EXPECT_EQ(full.tapInterpolated(2.5), 0.5) << "half of the oldest written sample, half silence";
    EXPECT_EQ(full.processSample(3.0), 0.0);
    EXPECT_EQ(full.processSample(4.0), 0.0);
    EXPECT_EQ(full.processSample(5.0), 1.0) << "the delay of 4 reaches the first sample written";
}

TEST(DelayLine, ALineWithNoDelayStillHasASample)
{
    // A rate below 100 Hz gives the delay mixer a delay of 0 samples.
    Vantor::DelayLine<float> line(50.0f, 0);
    EXPECT_EQ(line.getCapacity(), 1);
    EXPECT_EQ(line.processSample(2.0f), 2.0f);
    line.changeDelay(4);
    // A delay of 4 needs at least 5 slots: a delay of 0 returns the input itself, so the newest
    // sample takes up one slot besides the 4 behind it.
    EXPECT_GT(line.getCapacity(), 4);
    EXPECT_EQ(feedRamp(line, 5), (std::vector<float>{ 0.0f, 0.0f, 0.0f, 0.0f, 1.0f }));
}

TEST(FractionalTappedDelayLine, TapsKeepTheirTimesInMilliseconds)
{
    Vantor::FractionalTappedDelayLine line;
    EXPECT_EQ(line.readTaps(), 0.0) << "no taps";
    line.addTap(19.7, 0.51);
    line.addTap(29.3, 0.44);
    // Positions are milliseconds times samples per millisecond: 19.7 x 44.1 = 868.77 here, and
    // 19.7 x 48 = 945.6 after the rate change.
    EXPECT_NEAR(line.getTapPosition(0), 868.77, 1e-9);
    EXPECT_NEAR(line.getTapPosition(1), 1292.13, 1e-9);
    line.setSampleRate(48000.0f);
    EXPECT_NEAR(line.getTapPosition(0), 945.6, 1e-9);
    EXPECT_NEAR(line.getTapPosition(1), 1406.4, 1e-9);
    EXPECT_EQ(line.getLine().getDelay(), 48000);

    for (int i = 0; i < 20; ++i)
        line.addTap(1.0, 0.0);
    EXPECT_EQ(line.getNumTaps(), 22);
    EXPECT_EQ(line.getTapGain(1), 0.44) << "growing keeps the taps";
}

TEST(FractionalTappedDelayLine, SumsFractionalReadsBeforeTheNextWrite)
{
    Vantor::FractionalTappedDelayLine line;
    line.addTap(1000.0 / 44100.0, 1.0);       // 1 sample: the newest
    line.addTap(2.5 * 1000.0 / 44100.0, 2.0); // between 2 and 3 samples back
    for (double x : { 1.0, 10.0, 100.0 })
        line.write(x);
    EXPECT_NEAR(line.readTaps(), 100.0 + 2.0 * (10.0 + 1.0) / 2.0, 1e-6);
    line.reset();
    EXPECT_EQ(line.readTaps(), 0.0);
    EXPECT_EQ(line.getNumTaps(), 2) << "reset keeps the taps";
}

TEST(DelayLine, ALentLineReadsAsAnOwnOneWithinItsReachAndStartsSilent)
{
    // A delay of d on d + 1 lent samples, and taps on as many samples as they reach back.
    std::vector<double> samples(101, 7.0);
    // The lent memory is filled with 7 so that any read of its old contents differs from the
    // silence of the owning line.
    Vantor::DelayLine<double> own(44100.0f, 100), lent(44100.0f, 100, 101, samples.data());
    Vantor::FractionalTappedDelayLine ownTaps;
    Vantor::BasicFractionalTappedDelayLine<double> lentTaps{ Vantor::OnLentSamples{} };
    for (auto* taps : { &ownTaps, &lentTaps })
    {
        taps->addTap(19.7, 0.51);
        taps->addTap(67.1, 0.17);
    }
    // The reach depends on the taps, so they are added before the memory is sized and lent. The
    // longest, 67.1 ms, lies about 2959 samples back, and 5000 steps carry the line past its end.
    std::vector<double> tapSamples(static_cast<size_t>(lentTaps.getReach()), 7.0);
    lentTaps.lend(tapSamples.data(), lentTaps.getReach());
    for (int i = 0; i < 5000; ++i)
    {
        const double x = std::sin(0.37 * i) + 0.001 * i;
        ASSERT_EQ(lent.processSample(x), own.processSample(x)) << i;
        ASSERT_EQ(lentTaps.readTaps(), ownTaps.readTaps()) << i;
        lentTaps.write(x);
        ownTaps.write(x);
    }
    for (int k = 1; k <= 101; ++k)
        ASSERT_EQ(lent.tap(k), own.tap(k)) << k;

    // Lending the same memory again must silence the old samples in it while the delay of 100
    // stays.
    lent.lend(samples.data(), 101);
    EXPECT_EQ(lent.getDelay(), 100);
    EXPECT_EQ(lent.tap(1), 0.0);
    EXPECT_EQ(lent.read(), 0.0);
}
