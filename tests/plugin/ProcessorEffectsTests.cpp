#include "foundation/MathConstants.h"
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
        for (size_t start = 0; start < input.size(); start += static_cast<size_t>(block))
        {
            for (const Change& c : changes)
                if (c.at >= start && c.at < start + static_cast<size_t>(block))
                    setFromHost(c.index, c.value);
            const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), input.size() - start));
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

namespace
{
// The index of the largest magnitude in x[from .. to).
size_t loudest(const std::vector<double>& x, size_t from, size_t to)
{
    size_t best = from;
    for (size_t i = from; i < to; ++i)
        if (std::abs(x[i]) > std::abs(x[best]))
            best = i;
    return best;
}

// The normalised value of a plain time on the processor's delay-time range, 1 to 2000 ms.
float delayTimeValue(float ms)
{
    return (ms - 1.0f) / 1999.0f;
}
} // namespace

TEST_F(ProcessorEffects, ADelayedImpulseEchoesAtTheDelayTimeAndPingPongs)
{
    prepare(48000.0, 256);
    setFromHost(routing, 0.5f); // mono into the stereo post effects
    setFromHost(delayPosition, 1.0f);
    setFromHost(delayStatus, 1.0f);
    setFromHost(delayBpmSync, 0.0f);
    setFromHost(delayTime, delayTimeValue(100.0f)); // 4800 samples
    setFromHost(delayFeedback, 0.5f);
    setFromHost(delayMix, 1.0f);
    setFromHost(reverbStatus, 0.0f);
    render(std::vector<double>(48000, 0.0));

    std::vector<double> x(4 * 4800 + 2400, 0.0);
    x[0] = 0.5;
    const auto out = render(x);
    const size_t direct = loudest(out.left, 0, 2400);
    const struct
    {
        int multiple;
        bool left;
    } echoes[] = { { 1, true }, { 2, false }, { 3, true }, { 4, false } };
    for (const auto& e : echoes)
    {
        const size_t from = direct + static_cast<size_t>(e.multiple) * 4800 - 200, to = from + 400;
        const auto& heard = e.left ? out.left : out.right;
        const auto& quiet = e.left ? out.right : out.left;
        EXPECT_EQ(loudest(heard, from, to), direct + (size_t)e.multiple * 4800) << e.multiple;
        EXPECT_LT(peak(std::vector<double>(quiet.begin() + (long)from, quiet.begin() + (long)to)),
                  1e-3 * std::abs(heard[direct + (size_t)e.multiple * 4800]))
            << e.multiple;
    }
    // Each echo half the one before.
    EXPECT_NEAR(out.right[direct + 9600] / out.left[direct + 4800], 0.5, 0.01);
}

TEST_F(ProcessorEffects, TheReverbsTailDecays)
{
    // The starting program's reverb (every host value at 0.5: wet 0.25, 100 ms pre-delay,
    // time 0.55), after the amp.
    prepare(48000.0, 256);
    setFromHost(reverbPosition, 1.0f);
    setFromHost(reverbStatus, 1.0f);
    setFromHost(delayStatus, 0.0f);
    render(std::vector<double>(4800, 0.0));
    std::vector<double> x(48000 * 10, 0.0);
    x[0] = 1.0;
    auto out = render(x).left;
    out[loudest(out, 0, 480)] = 0.0; // the dry impulse
    double previous = rms(out, 48000, 96000);
    for (size_t second = 2; second < 10; ++second)
    {
        const double level = rms(out, second * 48000, (second + 1) * 48000);
        EXPECT_LT(level, previous) << second;
        previous = level;
    }
    // RT60 from the backward-integrated energy between -5 and -25 dB.
    std::vector<double> remaining(out.size() + 1, 0.0);
    for (size_t i = out.size(); i-- > 0;)
        remaining[i] = remaining[i + 1] + out[i] * out[i];
    const auto timeAt = [&](double dB)
    {
        size_t i = 0;
        while (i < out.size() && 10.0 * std::log10(remaining[i] / remaining[0]) > dB)
            ++i;
        return static_cast<double>(i) / 48000.0;
    };
    const double rt60 = 3.0 * (timeAt(-25.0) - timeAt(-5.0));
    RecordProperty("RT60", std::to_string(rt60));
    std::printf("[ reverb ] RT60 at the starting program: %.2f s\n", rt60);
    EXPECT_GT(rt60, 0.5);
}

TEST_F(ProcessorEffects, ChangingTheDelayTimeOrReverbSizeOrSwitchingThemMakesNoClick)
{
    // A sine with its echoes and its reverberation stays a sine of drifting level and phase; a
    // click is a step larger than a sine of the output's peak can make.
    prepare(48000.0, 128);
    setFromHost(routing, 0.5f);
    setFromHost(delayPosition, 1.0f);
    setFromHost(reverbPosition, 1.0f);
    setFromHost(delayBpmSync, 0.0f);
    setFromHost(delayStatus, 1.0f);
    setFromHost(reverbStatus, 1.0f);
    // The amp, pedal and cabinet fade out on silence: a driven amp heard during its switch fade would
    // leave echoes that are no sine.
    render(std::vector<double>(4800, 0.0));
    const double frequency = 220.0;
    const std::vector<double> tone = sineWave(0.3, frequency, 48000.0, 48000 * 4);
    const double sineStep = 2.0 * std::sin(Vantor::pi<double> * frequency / 48000.0);
    const struct
    {
        int index;
        float first, second;
    } changes[] = {
        { delayTime, delayTimeValue(150.0f), delayTimeValue(420.0f) },
        { reverbTime, 0.1f, 0.9f },
        { reverbPreDelay, 0.0f, 0.8f },
        { delayStatus, 0.0f, 1.0f },
        { reverbStatus, 0.0f, 1.0f },
        { delayTempo, 0.2f, 0.7f },
    };
    for (const auto& c : changes)
    {
        if (c.index == delayTempo)
            setFromHost(delayBpmSync, 1.0f);
        const auto out = render(tone, { { 48000, c.index, c.first }, { 96000, c.index, c.second } });
        for (const auto* channel : { &out.left, &out.right })
            EXPECT_LE(largestStep(*channel, 24000, channel->size()), 1.05 * sineStep * peak(*channel, 24000))
                << c.index;
    }
}
