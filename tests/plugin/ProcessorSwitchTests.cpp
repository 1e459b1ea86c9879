/*
 * Plays steady tones through the whole processor and measures how hard the output jumps when a
 * setting is switched, then checks that bypass is a pure delay. A Switch row describes one case;
 * render turns it into audio by applying its changes at block starts through set, which sends host
 * bypass to the bypassed flag and everything else to a parameter. The switch test makes a new
 * processor for each case and compares the steps around a switch with those of the settled sound
 * on both sides.
 */
#include "tests/SignalHelpers.h"
#include "tests/WaveFileBytes.h"
#include "tests/plugin/ProcessorTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// Every switch a musician makes while playing, and a few knob moves, heard through the whole
// processor on a steady tone: the largest sample step in the switch's block and the 20 ms after it,
// against the steady signal's own largest step before and after the switch.
namespace
{
using namespace ProcessorParameters;

constexpr double rate = 48000.0;
constexpr int blockSize = 256;
// Not a parameter index: the host's bypass.
constexpr int hostBypass = -1;

struct Stereo
{
    std::vector<double> left, right;
};

// Four sines of 0.06 add up to at most 0.24, close to the single sine's 0.2, so both inputs drive
// the amp about equally hard.
std::vector<double> chord(int count)
{
    std::vector<double> x(static_cast<size_t>(count), 0.0);
    for (const double hz : { 110.0, 138.59, 164.81, 220.0 })
    {
        const auto tone = sineWave(0.06, hz, rate, count);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += tone[i];
    }
    return x;
}

class ProcessorSwitches : public ProcessorFixture
{
protected:
    // The switch test also calls this by hand, because googletest runs it only for the processor
    // the fixture was built with.
    void SetUp() override
    {
        processor->enableAllBuses();
        processor->prepareToPlay(rate, blockSize);
    }

    void set(int index, float value)
    {
        if (index == hostBypass)
            bypassed = value >= 0.5f;
        else
            setFromHost(index, value);
    }

    struct Change
    {
        // A sample position that has to be a multiple of blockSize. render compares it with block
        // starts only, so a change at any other position would never be applied.
        size_t at;
        int index;
        float value;
    };

    // The input on both channels; each change runs before the block that starts at its position.
    Stereo render(const std::vector<double>& input, const std::vector<Change>& changes)
    {
        std::vector<float> left(input.begin(), input.end()), right = left;
        juce::MidiBuffer midi;
        for (size_t start = 0; start < input.size(); start += static_cast<size_t>(blockSize))
        {
            for (const Change& c : changes)
                if (c.at == start)
                    set(c.index, c.value);
            const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(blockSize), input.size() - start));
            // The buffer refers to the two vectors instead of copying them, so the processed sound
            // replaces the input in place and is what render returns. The last block is shorter
            // when the input does not fill it.
            float* channels[] = { left.data() + start, right.data() + start };
            juce::AudioBuffer<float> buffer(channels, 2, n);
            if (bypassed)
                processor->processBlockBypassed(buffer, midi);
            else
                processor->processBlock(buffer, midi);
        }
        return { std::vector<double>(left.begin(), left.end()), std::vector<double>(right.begin(), right.end()) };
    }

    bool bypassed = false;
};

struct Switch
{
    const char* name;
    int index;
    float from, to;
    // Settings made before the tone starts.
    std::vector<std::pair<int, float>> settings;
    // The cabinet plays a user impulse response that delays and colours the signal.
    bool userImpulseResponse = false;
};

size_t samples(double seconds)
{
    return static_cast<size_t>(seconds * rate) / blockSize * blockSize;
}
} // namespace

TEST_F(ProcessorSwitches, NoSwitchStepsBeyondTwiceTheSteadySignalsOwn)
{
    const std::vector<std::pair<int, float>> postEffects = {
        { delayStatus, 1.0f }, { delayPosition, 1.0f }, { reverbStatus, 1.0f }, { reverbPosition, 1.0f }
    };
    // The amp values are chosen to fall inside their slots: 0.25 gives 1.5 and so slot 1, 0.42
    // gives 2.52 and so slot 2, 0.95 gives 5.7 and so slot 5. Each row is played from its first
    // value to its second and back again.
    const Switch switches[] = {
        { "OD Status", odStatus, 0.0f, 1.0f, {} },
        { "Stomps Status", stompsStatus, 1.0f, 0.0f, { { odStatus, 1.0f } } },
        // Slots by number ("Amp Model" picks slot floor(6 * value)), with the pedal on as by default, and off.
        { "Amp Model 1>2", ampModel, 0.25f, 0.42f, {} },
        { "Amp Model 0>1", ampModel, 0.05f, 0.25f, {} },
        { "Amp Model 2>3", ampModel, 0.42f, 0.55f, {} },
        { "Amp Model 4>5", ampModel, 0.75f, 0.95f, {} },
        { "Amp Model 1>2 dry", ampModel, 0.25f, 0.42f, { { odStatus, 0.0f } } },
        { "Amp Status", ampStatus, 1.0f, 0.0f, {} },
        { "Routing stereo", routing, 0.0f, 0.5f, {} },
        { "Routing dual", routing, 0.0f, 1.0f, {} },
        { "Routing stereo+", routing, 0.0f, 0.5f, postEffects },
        { "Routing dual+", routing, 0.0f, 1.0f, postEffects },
        { "Routing st-dual+", routing, 0.5f, 1.0f, postEffects },
        // Knobs moved at a block start: they glide as they always did.
        { "Amp2 Gain", ampControl(2, ampGain), 0.5f, 0.9f, {} },
        { "Amp2 Mode", ampControl(2, ampMode), 0.0f, 1.0f, {} },
        { "Input Level", inputLevel, 0.5f, 0.7f, {} },
        { "Output Level", outputLevel, 0.5f, 0.7f, {} },
        { "Gate Status", noiseGateStatus, 0.0f, 1.0f, { { noiseGateThreshold, 0.9f } } },
        { "Delay Status", delayStatus, 0.0f, 1.0f, {} },
        { "Reverb Status", reverbStatus, 0.0f, 1.0f, {} },
        { "Delay Position", delayPosition, 0.0f, 1.0f, { { delayStatus, 1.0f } } },
        { "Reverb Position", reverbPosition, 0.0f, 1.0f, { { reverbStatus, 1.0f } } },
        { "Cab Status", cabStatus, 1.0f, 0.0f, { { cabModel, 1.0f } }, true },
        { "Host Bypass", hostBypass, 0.0f, 1.0f, {} },
    };
    // Each run settles until 0.3 s, switches near 0.6 s, switches back near 1.1 s and ends at 1.6
    // s. The window is one block plus 768 samples, 1024 in all, and is over well before the next
    // steady stretch begins.
    const size_t settle = samples(0.3), there = samples(0.6), back = samples(1.1), end = samples(1.6);
    const size_t steady = samples(0.25), window = static_cast<size_t>(blockSize) + samples(0.02);

    const juce::File impulseResponse =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("switch-cabinet.wav");
    WaveFileBytes wave;
    wave.sampleRate = rate;
    wave.samples.assign(480, 0.0f);
    // The first 24 samples stay zero, a delay of half a millisecond at 48 kHz. After that a
    // decaying pattern of three positive and four negative samples colours the sound, so the
    // cabinet's output differs clearly from its input.
    for (size_t i = 24; i < wave.samples.size(); ++i)
        wave.samples[i] = 0.6f * std::exp(-static_cast<float>(i) / 60.0f) * (i % 7 < 3 ? 1.0f : -0.5f);
    wave.write(impulseResponse.getFullPathName().toStdString());

    double worst = 0.0;
    for (const Switch& s : switches)
        for (const bool useChord : { false, true })
        {
            // A new processor for each case keeps echoes, reverb tails and settings of the one
            // before out of the measurement.
            processor = std::unique_ptr<OrvoSonorumVxAudioProcessor>(
                static_cast<OrvoSonorumVxAudioProcessor*>(createPluginFilter()));
            SetUp();
            bypassed = false;
            set(ampModel, 0.25f); // the classic rhythm amp
            for (const auto& [index, value] : s.settings)
                set(index, value);
            // The impulse response is loaded before the tone starts, so its own loading cannot
            // count as a step of the switch.
            if (s.userImpulseResponse)
            {
                const Vantor::String path(impulseResponse.getFullPathName().toRawUTF8());
                ASSERT_TRUE(processor->setProgramMetadata("IRPath", path).wasOk());
            }
            set(s.index, s.from);
            const std::vector<double> input =
                useChord ? chord(static_cast<int>(end)) : sineWave(0.2, 220.0, rate, static_cast<int>(end));
            const Stereo out = render(input, { { there, s.index, s.to }, { back, s.index, s.from } });

            for (const auto* channel : { &out.left, &out.right })
            {
                const double before = largestStep(*channel, settle, there);
                const double between = largestStep(*channel, back - steady, back);
                const double after = largestStep(*channel, end - steady, end);
                // The larger of the two steady steps is the yardstick, because a switch to a
                // louder or brighter sound rightly brings larger steps. With 0.01 before, 0.03
                // after and 0.045 at the switch the ratio is 1.5 and passes, while against the
                // quieter side alone it would be 4.5.
                const double on = largestStep(*channel, there, there + window) / std::max(before, between);
                const double off = largestStep(*channel, back, back + window) / std::max(between, after);
                // Each ratio is printed even when it passes, so a change in the sound can be
                // compared case by case.
                std::printf("%-17s %-5s %-5s there %5.2f  back %5.2f\n", s.name, useChord ? "chord" : "sine",
                            channel == &out.left ? "left" : "right", on, off);
                EXPECT_LE(on, 2.0) << s.name << (useChord ? " chord" : " sine");
                EXPECT_LE(off, 2.0) << s.name << (useChord ? " chord" : " sine");
                worst = std::max({ worst, on, off });
            }
        }
    std::printf("largest ratio %.2f\n", worst);
    impulseResponse.deleteFile();
}

TEST_F(ProcessorSwitches, BypassedOutputIsTheInputDelayedByTheReportedLatency)
{
    for (const double hostRate : { 44100.0, 48000.0, 96000.0 })
    {
        // Preparing again for each rate comes before the latency is read, since the latency may
        // depend on the rate.
        processor->prepareToPlay(hostRate, blockSize);
        const int latency = processor->getLatencySamples();
        ASSERT_GT(latency, 0) << hostRate;
        bypassed = true;
        // A delta on the left, a delta of the other sign a little later on the right, each in the middle of a block
        // and the second crossing into the next.
        std::vector<float> left(4 * blockSize, 0.0f), right(4 * blockSize, 0.0f);
        left[static_cast<size_t>(blockSize) + 100] = 1.0f;
        // Position 509, three samples before a block ends. The 1024 samples rendered leave room
        // for a latency of up to 514; beyond that this delta would fall outside and the right
        // channel would be checked against silence only.
        right[static_cast<size_t>(blockSize) * 2 - 3] = -0.5f;
        // The blocks are processed in place, so the inputs are copied before they are overwritten.
        const std::vector<float> inLeft = left, inRight = right;
        juce::MidiBuffer midi;
        for (int start = 0; start < 4 * blockSize; start += blockSize)
        {
            float* channels[] = { left.data() + start, right.data() + start };
            juce::AudioBuffer<float> buffer(channels, 2, blockSize);
            processor->processBlockBypassed(buffer, midi);
        }
        for (size_t i = 0; i < left.size(); ++i)
        {
            // With a latency of 60, the left delta at 356 would have to appear at 416, and the
            // first 60 samples be zero. The comparison is exact, so even a tiny gain change or
            // some interpolation would fail.
            const float wantLeft = i >= static_cast<size_t>(latency) ? inLeft[i - static_cast<size_t>(latency)] : 0.0f;
            const float wantRight =
                i >= static_cast<size_t>(latency) ? inRight[i - static_cast<size_t>(latency)] : 0.0f;
            ASSERT_EQ(left[i], wantLeft) << hostRate << " Hz, sample " << i;
            ASSERT_EQ(right[i], wantRight) << hostRate << " Hz, sample " << i;
        }
    }
}
