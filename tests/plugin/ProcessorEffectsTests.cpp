#include "tests/plugin/ProcessorTestSupport.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// The effects heard through the whole processor, with the amp and the cabinet switched off so
// that the chain between them is the oversampler's filters alone.
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int noiseGateStatus = 2;
constexpr int noiseGateThreshold = 3;
constexpr int odStatus = 17;
constexpr int ampStatus = 19;

struct Stereo
{
    std::vector<float> left, right;
};

double largestStep(const std::vector<float>& x, size_t from, size_t to)
{
    double step = 0.0;
    for (size_t i = std::max<size_t>(from, 1); i < to && i < x.size(); ++i)
        step = std::max(step, (double)std::abs(x[i] - x[i - 1]));
    return step;
}

double rms(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double)x[i] * x[i];
    return std::sqrt(sum / (double)(to - from));
}

// A plucked string: eight harmonics, each decaying faster than the one below.
std::vector<float> pluck(double frequency, double rate, double seconds, double level = 0.4)
{
    std::vector<float> x((size_t)(rate * seconds));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double)i / rate;
        double sum = 0.0;
        for (int k = 1; k <= 8; ++k)
            sum += std::exp(-t * (1.0 + k)) / k * std::sin(2.0 * pi * k * frequency * t + 0.7 * k);
        x[i] = (float)(level * sum);
    }
    return x;
}

class ProcessorEffects : public ProcessorFixture
{
protected:
    void prepare(double rate, int blockSize = 256)
    {
        sampleRate = rate;
        block = blockSize;
        processor->enableAllBuses();
        processor->prepareToPlay(rate, blockSize);
        for (const int index : { odStatus, ampStatus, (int)ProcessorParameters::cabStatus })
            setFromHost(index, 0.0f);
    }

    // The input on both channels through the processor; before each block whose start is a
    // key of `changes`, its parameter change runs.
    struct Change
    {
        size_t at;
        int index;
        float value;
    };
    Stereo render(const std::vector<float>& input, const std::vector<Change>& changes = {})
    {
        Stereo out{ input, input };
        juce::MidiBuffer midi;
        for (size_t start = 0; start < input.size(); start += (size_t)block)
        {
            for (const Change& c : changes)
                if (c.at >= start && c.at < start + (size_t)block)
                    setFromHost(c.index, c.value);
            const int n = (int)std::min<size_t>((size_t)block, input.size() - start);
            float* channels[] = { out.left.data() + start, out.right.data() + start };
            juce::AudioBuffer<float> buffer(channels, 2, n);
            processor->processBlock(buffer, midi);
        }
        return out;
    }

    Vantor::GuitarTuner::Reading tunerReading()
    {
        Vantor::GuitarTuner::Reading reading;
        processor->getUnits().tuner.getReading(reading);
        return reading;
    }

    double sampleRate = 48000.0;
    int block = 256;
};
} // namespace

TEST_F(ProcessorEffects, TheGateSilencesHissAndLetsAPluckThrough)
{
    prepare(48000.0);
    setFromHost(noiseGateThreshold, 0.4f); // -54 dB
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> hiss(48000);
    for (float& x : hiss)
        x = 0.0005f * noise(random); // under -66 dB
    const std::vector<float> string = pluck(110.0, 48000.0, 1.0);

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
            render(pluck(f, rate, 0.5));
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
    std::vector<float> tone(48000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = (float)(0.3 * std::sin(2.0 * pi * 220.0 * (double)i / 48000.0));
    const double own = largestStep(render(tone).left, 4800, 48000);

    for (const int index : { noiseGateStatus, (int)ProcessorParameters::tunerStatus })
    {
        const auto out = render(tone, { { 9600, index, 1.0f }, { 24000, index, 0.0f }, { 36000, index, 1.0f } });
        EXPECT_LE(largestStep(out.left, 4800, 48000), own * 1.05) << index;
        setFromHost(index, 0.0f);
    }
}
