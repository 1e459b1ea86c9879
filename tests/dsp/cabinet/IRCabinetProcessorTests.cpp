/*
 * Feeds known signals through a mono cabinet processor and compares the output with references the
 * tests compute themselves: two stand-alone filters, an analog prototype, or a direct convolution.
 * The tests that run the processor build their own unit through one small wrapper, so no state
 * passes from test to test. Within a test the unit keeps its state from call to call, so a changed
 * response or delay is followed by silence before it is measured. The last tests check what reset
 * and a new block size keep or clear, and that processing allocates no memory.
 */
#include "dsp/cabinet/IRCabinetProcessor.h"
#include "tests/AllocationCounter.h"
#include "tests/AnalogResponse.h"
#include "tests/SignalHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using Processor = Vantor::IRCabinetProcessor<float, 1>;

// The largest block the units are prepared for; longer signals have to be split before they reach
// the processor.
constexpr int blockSize = 256;

struct PreparedProcessor
{
    explicit PreparedProcessor(float rate = 44100.0f) : processor(rate) { processor.prepare(rate, blockSize); }

    // Takes the samples by value, works in place on that copy and returns it, so the caller's
    // signal stays as it was. Filter, delay and convolver states carry on from the previous call.
    std::vector<float> process(std::vector<float> samples)
    {
        for (size_t done = 0; done < samples.size(); done += blockSize)
        {
            // The last block may be shorter: 1000 samples go in as three blocks of 256 and one of
            // 232.
            const int n = static_cast<int>(std::min<size_t>(blockSize, samples.size() - done));
            processor.processMono(samples.data() + done, samples.data() + done, n);
        }
        return samples;
    }

    // There is no reset first, so whatever still rings from earlier input is added to the result.
    // The length must be at least 1, because the impulse is written to sample 0.
    std::vector<float> impulseResponse(int length)
    {
        std::vector<float> impulse(static_cast<size_t>(length), 0.0f);
        impulse[0] = 1.0f;
        return process(impulse);
    }

    // Long enough of silence for any change of response to finish.
    void settle() { process(std::vector<float>(44100, 0.0f)); }

    Processor processor;
};

std::vector<double> asDouble(const std::vector<float>& x)
{
    return std::vector<double>(x.begin(), x.end());
}
} // namespace

TEST(IRCabinetProcessor, ANewUnitPassesAnImpulseThroughItsTwoFiltersOnly)
{
    PreparedProcessor unit;
    const std::vector<float> out = unit.impulseResponse(512);

    // The reference runs in double precision with the two corner frequencies set by hand, 10 Hz
    // and 22 kHz, so the test also pins those values in the processor.
    Vantor::VicanekFilter<double> highPass, lowPass;
    highPass.frequency = 10.0f;
    highPass.type = Vantor::VicanekFilter<double>::highPass;
    lowPass.frequency = 22000.0f;
    lowPass.type = Vantor::VicanekFilter<double>::lowPass;
    highPass.update();
    lowPass.update();
    for (int i = 0; i < 512; ++i)
    {
        const double expected = lowPass.processSample(highPass.processSample(i == 0 ? 1.0 : 0.0));
        ASSERT_NEAR(out[static_cast<size_t>(i)], expected, 1e-6) << i;
    }
}

TEST(SpeakerResonanceFilter, PrototypeHasTheSpeakersColouring)
{
    const Vantor::SpeakerResonanceFilter<double> filter(44100.0f);
    const auto gainAt = [&filter](double hz)
    { return analogMagnitudeDb(filter.analogNumerator, filter.analogDenominator, hz); };
    const struct
    {
        double hz, decibels;
    } figures[] = { { 0.0, 1.45 },     { 20.0, -0.14 },   { 100.0, -4.64 },
                    { 1000.0, -0.41 }, { 5000.0, -4.49 }, { 20000.0, -5.84 } };
    for (const auto& figure : figures)
        EXPECT_NEAR(gainAt(figure.hz), figure.decibels, 0.01) << figure.hz << " Hz";

    // Searches for the dip in 0.25 Hz steps instead of trusting one frequency, so both its depth
    // and its place are checked. The place gets 5 Hz of room because the curve is nearly flat
    // around its lowest point.
    double dip = 0.0, deepest = 0.0;
    for (double hz = 40.0; hz <= 120.0; hz += 0.25)
        if (gainAt(hz) < deepest)
        {
            deepest = gainAt(hz);
            dip = hz;
        }
    EXPECT_NEAR(deepest, -6.73, 0.01);
    EXPECT_NEAR(dip, 70.0, 5.0);
    for (double hz = 300.0; hz <= 700.0; hz += 10.0)
        EXPECT_LT(std::fabs(gainAt(hz)), 0.15) << hz << " Hz";
}

TEST(IRCabinetProcessor, ResonanceDipsNearSeventyHertz)
{
    // A fresh unit for each measurement keeps the ringing of one tone out of the next.
    const auto gainAt = [](float amount, double frequency)
    {
        PreparedProcessor unit;
        unit.processor.setResonanceAmount(amount);
        const std::vector<double> x = sineWave(0.5, frequency, 44100.0, 44100);
        const std::vector<float> y = unit.process(std::vector<float>(x.begin(), x.end()));
        return decibels(toneAmplitude(asDouble(y), frequency, 44100.0, 22050) / 0.5);
    };
    // Taking the difference of two frequencies cancels any gain common to both. The prototype is
    // near 0 dB at 400 Hz and about -6.73 dB at the dip, hence 6.7.
    EXPECT_NEAR(gainAt(1.0f, 400.0) - gainAt(1.0f, 70.0), 6.7, 0.4);
    EXPECT_NEAR(gainAt(0.0f, 400.0) - gainAt(0.0f, 70.0), 0.0, 0.05) << "no colouring without the amount";
}

TEST(IRCabinetProcessor, PlaysANewResponseThroughItsFilters)
{
    PreparedProcessor unit;
    // Measured before a response is set, so this holds the filters' own impulse response for the
    // convolution below.
    const std::vector<float> filtersAlone = unit.impulseResponse(1000);
    std::vector<float> response(200);
    for (int i = 0; i < 200; ++i)
        response[static_cast<size_t>(i)] =
            std::cos(0.3f * static_cast<float>(i)) * std::exp(-0.02f * static_cast<float>(i));
    unit.processor.setResponse(response.data(), 200, 0.0f);
    unit.settle();

    // Linear and time-invariant: the response followed by the filters' own.
    const std::vector<float> out = unit.impulseResponse(1000);
    for (int n = 0; n < 1000; ++n)
    {
        // Direct convolution of the two responses: n = 3 sums four products, and from n = 199 on
        // all 200 response samples take part.
        double expected = 0.0;
        for (int k = 0; k <= n && k < 200; ++k)
            expected +=
                static_cast<double>(response[static_cast<size_t>(k)]) * filtersAlone[static_cast<size_t>(n - k)];
        ASSERT_NEAR(out[static_cast<size_t>(n)], expected, 1e-5) << n;
    }
}

TEST(IRCabinetProcessor, DelayStageFadesInAndIsRemovedAtOnce)
{
    // At 48 kHz a delay of 5 ms is a whole 240 samples, so the echo peaks on one sample.
    PreparedProcessor unit(48000.0f);
    unit.processor.setDelayParameter(Vantor::DelayMixer::Mix, 1.0f);
    unit.processor.setDelayParameter(Vantor::DelayMixer::DelayTime, 5.0f);
    // 1024 samples of silence let the fade-in finish; an impulse sent during it would come out at
    // a partial level.
    unit.process(std::vector<float>(blockSize * 4, 0.0f));
    const std::vector<float> delayed = unit.impulseResponse(1024);
    const auto loudest = std::max_element(delayed.begin(), delayed.end());
    EXPECT_EQ(loudest - delayed.begin(), 240) << "ceil (5 x 48)";

    // No silence follows this change, so the very next block has to be free of the delay.
    unit.processor.setDelayParameter(Vantor::DelayMixer::Mix, 0.0f);
    const std::vector<float> direct = unit.impulseResponse(blockSize);
    EXPECT_EQ(std::max_element(direct.begin(), direct.end()) - direct.begin(), 0);
}

TEST(IRCabinetProcessor, ResetForgetsEverySignalAndPreparationKeepsTheResponse)
{
    PreparedProcessor unit;
    unit.processor.setResonanceAmount(0.5f);
    unit.processor.setDelayParameter(Vantor::DelayMixer::Mix, 1.0f);
    // 2048 samples of a constant 0.9 fill the filters, the resonance and the delay line, so a
    // state missed by reset would show up in the silent block after it.
    unit.process(std::vector<float>(blockSize * 8, 0.9f));
    unit.processor.reset();
    const std::vector<float> silence = unit.process(std::vector<float>(blockSize, 0.0f));
    // Checking the largest and the smallest sample catches a remainder of either sign.
    EXPECT_EQ(*std::max_element(silence.begin(), silence.end()), 0.0f);
    EXPECT_EQ(*std::min_element(silence.begin(), silence.end()), 0.0f);

    std::vector<float> response(300, 0.01f);
    unit.processor.setResponse(response.data(), 300, 0.0f);
    unit.settle();
    // A block size of 100 is kept as asked, while the current convolver works in 128, the next
    // power of two. The 300 response samples must survive the new split.
    unit.processor.setBlockSize(100);
    EXPECT_EQ(unit.processor.getConvolverBlockSize(), 100);
    EXPECT_EQ(unit.processor.getConvolver().getCurrent().getBlockSize(), 128);
    EXPECT_EQ(unit.processor.getConvolver().getCurrent().getResponseLength(), 300);
}

TEST(IRCabinetProcessor, ProcessingAllocatesNothingWhileTheResponseChanges)
{
    PreparedProcessor unit;
    std::vector<float> response(5000, 0.001f);
    std::vector<float> block(blockSize, 0.25f);
    unit.processor.setResponse(response.data(), 5000, 0.0f);
    unit.processor.setHighPassFrequency(120.0f);
    unit.processor.setDelayParameter(Vantor::DelayMixer::DelayTime, 3.0f);
    // Created after the vectors and settings, and with no settling before it, so the changes of
    // response, filter and delay are carried out within the counted calls.
    AllocationCounter allocations;
    // Mixing 256 and 31 samples, 4390 in all, moves the calls off the block boundaries.
    for (int i = 0; i < 40; ++i)
        unit.processor.processMono(block.data(), block.data(), i % 3 == 0 ? blockSize : 31);
    EXPECT_EQ(allocations.count(), 0);
}
