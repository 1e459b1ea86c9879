#include "plugin/PluginProcessor.h"
#include "plugin/core/ProcessorParameters.h"
#include "tests/AllocationCounter.h"
#include "tests/WaveFileBytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A host whose tempo the test moves between blocks.
struct MovingTempoPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setBpm(bpm);
        return position;
    }

    double bpm = 104.0;
};
} // namespace

// What a host does on its audio thread: automation through the host parameters (as
// VST3 delivers it) between blocks of every length, in every routing. Work the
// changes ask of the message thread (a cabinet that follows the amp) stays queued.
TEST(ProcessorAllocation, HostBlocksAndAutomationAllocateNothingOnTheAudioThread)
{
    std::unique_ptr<OrvoSonorumVxAudioProcessor> processor(
        static_cast<OrvoSonorumVxAudioProcessor*>(createPluginFilter()));
    processor->enableAllBuses();
    processor->prepareToPlay(48000.0, 128);
    MovingTempoPlayHead playHead;
    processor->setPlayHead(&playHead);

    using namespace ProcessorParameters;
    const struct
    {
        int index;
        float value;
    } changes[] = {
        { delayStatus, 1.0f },
        { delayPosition, 0.7f },
        { reverbStatus, 1.0f },
        { reverbPosition, 0.2f },
        { stompsStatus, 1.0f },
        { ampModel, 0.25f },
        { ampModel, 0.9f },
        { delayBpmSync, 1.0f },
        { inputLevel, 0.7f },
        { outputLevel, 0.4f },
        { cabModel, 0.6f },
        { cabStatus, 0.0f },
        { firstAmpParameter, 1.0f },
        { ampControl(1, ampGain), 0.8f },
        { tunerStatus, 0.0f },
        { delayStatus, 0.0f },
        { reverbStatus, 0.0f },
        { cabMicX, 0.3f },
        { delayBpmSync, 0.0f },
        { cabStatus, 1.0f },
        // Every effect parameter, the delay synced and not, the reverb before and after the amp.
        { tunerStatus, 1.0f },
        { noiseGateStatus, 1.0f },
        { noiseGateThreshold, 0.3f },
        { delayStatus, 1.0f },
        { delayTime, 1.0f },
        { delayFeedback, 0.9f },
        { delayMix, 0.8f },
        { delayTime, 0.01f },
        { delayBpmSync, 1.0f },
        { delayTempo, 1.0f },
        { delayTempo, 0.0f },
        { delayPosition, 0.2f },
        { reverbStatus, 1.0f },
        { reverbWetLevel, 0.9f },
        { reverbPreDelay, 1.0f },
        { reverbTime, 0.0f },
        { reverbTime, 1.0f },
        { reverbPreDelay, 0.0f },
        { reverbPosition, 0.9f },
        { delayTempo, 0.6f },
        { noiseGateStatus, 0.0f },
        { tunerStatus, 0.0f },
    };
    // The tempos the host reports in turn; at the slow ones the long divisions are longer than the
    // delay lines, which must cut them rather than grow.
    const double tempos[] = { 104.0, 20.0, 1.0, 300.0, 0.0, 60.0 };
    const int lengths[] = { 128, 64, 300, 0, 1, 127 };
    const float routings[] = { 0.0f, 0.5f, 1.0f };

    std::vector<float> left(512), right(512);
    float* channels[] = { left.data(), right.data() };
    juce::MidiBuffer midi;
    long allocations = -1;

    std::thread audioThread(
        [&]
        {
            AllocationCounter counter;
            int blockIndex = 0;
            for (const float routingValue : routings)
            {
                processor->getHostParameter(routing).setValueNotifyingHost(routingValue);
                for (const auto& change : changes)
                {
                    processor->getHostParameter(change.index).setValueNotifyingHost(change.value);
                    playHead.bpm = tempos[(blockIndex / 2) % 6];
                    const int n = lengths[blockIndex % 6];
                    for (int i = 0; i < n; ++i)
                    {
                        left[static_cast<size_t>(i)] =
                            0.3f * static_cast<float>(std::sin(0.02 * (blockIndex * 128 + i)));
                        right[static_cast<size_t>(i)] = 0.5f * left[static_cast<size_t>(i)];
                    }
                    juce::AudioBuffer<float> block(channels, 2, n);
                    processor->processBlock(block, midi);
                    ++blockIndex;
                }
            }
            allocations = counter.count();
        });
    audioThread.join();

    EXPECT_EQ(allocations, 0);
    processor->setPlayHead(nullptr);
}

// The message thread changes the user impulse response while the audio thread plays through
// it: files are read and converted on the message thread; the audio thread fades from one
// prepared convolver to the next and allocates nothing.
TEST(ProcessorAllocation, ImpulseResponsesChangingWhileAudioRunsAllocateNothingOnTheAudioThread)
{
    const std::string folder = std::filesystem::temp_directory_path().string();
    const Vantor::String files[] = { Vantor::String((folder + "/short.wav").c_str()),
                                     Vantor::String((folder + "/long.wav").c_str()), Vantor::String::getEmpty() };
    for (int f = 0; f < 2; ++f)
    {
        WaveFileBytes wave;
        wave.sampleRate = f == 0 ? 48000.0 : 44100.0;
        for (int i = 0; i < (f == 0 ? 2000 : 20000); ++i)
            wave.samples.push_back(std::exp(-0.001f * static_cast<float>(i)) * std::cos(0.1f * static_cast<float>(i)));
        wave.write(files[f].toRawUTF8());
    }

    std::unique_ptr<OrvoSonorumVxAudioProcessor> processor(
        static_cast<OrvoSonorumVxAudioProcessor*>(createPluginFilter()));
    processor->enableAllBuses();
    processor->prepareToPlay(48000.0, 128);
    processor->getHostParameter(ProcessorParameters::cabModel).setValueNotifyingHost(1.0f);
    processor->getHostParameter(ProcessorParameters::routing).setValueNotifyingHost(1.0f);

    std::atomic<bool> swapping{ true };
    std::atomic<long> allocations{ -1 };
    std::atomic<bool> finite{ true };
    std::thread audioThread(
        [&]
        {
            std::vector<float> left(128), right(128);
            float* channels[] = { left.data(), right.data() };
            juce::MidiBuffer midi;
            AllocationCounter counter;
            // Past the last change, long enough for its fade to end.
            for (int block = 0; swapping || block % 2000 != 0; ++block)
            {
                for (int i = 0; i < 128; ++i)
                    left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] =
                        0.3f * static_cast<float>(std::sin(0.05 * (block * 128 + i)));
                juce::AudioBuffer<float> buffer(channels, 2, 128);
                processor->processBlock(buffer, midi);
                for (float x : left)
                    if (!std::isfinite(x))
                        finite = false;
            }
            allocations = counter.count();
        });
    for (int change = 0; change < 12; ++change)
    {
        EXPECT_TRUE(processor->setProgramMetadata("IRPath", files[change % 3]).wasOk());
        std::this_thread::sleep_for(std::chrono::milliseconds(change % 4 == 0 ? 0 : 20));
    }
    swapping = false;
    audioThread.join();

    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(finite);
}

// Automation of the microphone from the host's audio thread and from the editor on the message
// thread: every new position is rendered on the message thread, and the audio thread, which fades
// to each, allocates nothing.
TEST(ProcessorAllocation, MovingTheMicrophoneWhileAudioRunsAllocatesNothingOnTheAudioThread)
{
    using namespace ProcessorParameters;
    std::unique_ptr<OrvoSonorumVxAudioProcessor> processor(
        static_cast<OrvoSonorumVxAudioProcessor*>(createPluginFilter()));
    processor->enableAllBuses();
    processor->prepareToPlay(48000.0, 128);
    processor->getHostParameter(routing).setValueNotifyingHost(1.0f);
    const int microphone[] = { cabMicX, cabMicY, cabMicZ, cabMicW };

    std::atomic<bool> moving{ true };
    std::atomic<long> allocations{ -1 };
    std::atomic<bool> finite{ true };
    std::thread audioThread(
        [&]
        {
            std::vector<float> left(128), right(128);
            float* channels[] = { left.data(), right.data() };
            juce::MidiBuffer midi;
            AllocationCounter counter;
            // Past the last move, long enough for its fade to end.
            for (int block = 0; moving || block % 2000 != 0; ++block)
            {
                if (block % 16 == 0)
                    processor->getHostParameter(microphone[block / 16 % 4])
                        .setValueNotifyingHost(0.05f * static_cast<float>(block / 64 % 20));
                for (int i = 0; i < 128; ++i)
                    left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] =
                        0.3f * static_cast<float>(std::sin(0.05 * (block * 128 + i)));
                juce::AudioBuffer<float> buffer(channels, 2, 128);
                processor->processBlock(buffer, midi);
                for (float x : left)
                    if (!std::isfinite(x))
                        finite = false;
            }
            allocations = counter.count();
        });
    for (int move = 0; move < 40; ++move)
    {
        processor->getHostParameter(microphone[move % 4]).setValueNotifyingHost(0.025f * static_cast<float>(move));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    moving = false;
    audioThread.join();

    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(finite);
}
