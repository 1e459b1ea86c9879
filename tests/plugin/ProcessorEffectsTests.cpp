#include "tests/SignalHelpers.h"
#include "tests/plugin/ProcessorTestSupport.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// The effects heard through the whole processor, with the amp and the cabinet switched off so
// that the chain between them is the oversampler's filters alone.
namespace
{
using namespace ProcessorParameters;

struct Stereo
{
    std::vector<double> left, right;
};

class ProcessorEffects : public ProcessorFixture
{
protected:
    void prepare(double rate, int blockSize = 256)
    {
        block = blockSize;
        processor->enableAllBuses();
        processor->prepareToPlay(rate, blockSize);
        for (const int index : { odStatus, ampStatus, cabStatus })
            setFromHost(index, 0.0f);
    }

    // The input on both channels through the processor; each change runs before the block that
    // holds its sample position.
    struct Change
    {
        size_t at;
        int index;
        float value;
    };
    Stereo render(const std::vector<double>& input, const std::vector<Change>& changes = {})
    {
        std::vector<float> left(input.begin(), input.end()), right = left;
        juce::MidiBuffer midi;
        for (size_t start = 0; start < input.size(); start += (size_t)block)
        {
            for (const Change& c : changes)
                if (c.at >= start && c.at < start + (size_t)block)
                    setFromHost(c.index, c.value);
            const int n = (int)std::min<size_t>((size_t)block, input.size() - start);
            float* channels[] = { left.data() + start, right.data() + start };
            juce::AudioBuffer<float> buffer(channels, 2, n);
            processor->processBlock(buffer, midi);
        }
        return { std::vector<double>(left.begin(), left.end()), std::vector<double>(right.begin(), right.end()) };
    }

    Vantor::GuitarTuner::Reading tunerReading()
    {
        Vantor::GuitarTuner::Reading reading;
        processor->getUnits().tuner.getReading(reading);
        return reading;
    }

    int block = 256;
};
} // namespace

TEST_F(ProcessorEffects, TheGateSilencesHissAndLetsAPluckThrough)
{
    prepare(48000.0);
    setFromHost(noiseGateThreshold, 0.4f); // -54 dB
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<double> hiss(48000);
    for (double& x : hiss)
        x = 0.0005 * noise(random); // under -66 dB
    const std::vector<double> string = pluckedString(110.0, 48000.0, 1.0);

    setFromHost(noiseGateStatus, 0.0f);
    const double hissOpen = rms(render(hiss).left, 24000, 48000);
    const double pluckOpen = rms(render(string).left, 0, 24000);
    setFromHost(noiseGateStatus, 1.0f);
    const double hissGated = rms(render(hiss).left, 24000, 48000);
    const double pluckGated = rms(render(string).left, 0, 24000);

    EXPECT_LT(hissGated, hissOpen * 0.01);
    EXPECT_NEAR(pluckGated / pluckOpen, 1.0, 0.05);
}

TEST_F(ProcessorEffects, TheTunerReadsGuitarAndBassStringsWithinTwoCents)
{
    const double strings[] = {
        82.4069, 110.0, 146.8324, 195.9977, 246.9417, 329.6276, 41.2034, 55.0, 73.4162, 97.9989
    };
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
    {
        prepare(rate, 512);
        for (const double f : strings)
        {
            render(pluckedString(f, rate, 0.5));
            const auto reading = tunerReading();
            EXPECT_LT(std::abs(1200.0 * std::log2(reading.frequency / f)), 2.0) << rate << " Hz, " << f;
        }
    }
}

TEST_F(ProcessorEffects, SwitchingTheGateOrTunerMakesNoClick)
{
    // A threshold of 0 dB keeps the gate shut on the tone: switching it is a jump between
    // silence and the tone unless the switch fades.
    prepare(48000.0, 128);
    setFromHost(noiseGateThreshold, 1.0f);
    setFromHost(noiseGateStatus, 0.0f);
    const std::vector<double> tone = sineWave(0.3, 220.0, 48000.0, 48000);
    const double own = largestStep(render(tone).left, 4800, 48000);

    for (const int index : { noiseGateStatus, tunerStatus })
    {
        const auto out = render(tone, { { 9600, index, 1.0f }, { 24000, index, 0.0f }, { 36000, index, 1.0f } });
        EXPECT_LE(largestStep(out.left, 4800, 48000), own * 1.05) << index;
        setFromHost(index, 0.0f);
    }
}
