/*
 * Steps one processor through a list of switches on a thread of its own and checks that this
 * thread allocated nothing. The main thread builds and prepares the processor and the sample
 * arrays first, so that their allocations stay out of the count. The audio thread then makes its
 * counter, applies one change at a time and plays a few short blocks after it. The result is read
 * only after the join.
 */
#include "plugin/PluginProcessor.h"
#include "plugin/core/ProcessorParameters.h"
#include "tests/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

// Every switch a musician makes, and the host's bypass, between short blocks on the audio
// thread, so that fades start, turn back and end inside and across blocks: none allocates.
TEST(ProcessorAllocation, SwitchesAndTheirFadesAllocateNothingOnTheAudioThread)
{
    std::unique_ptr<OrvoSonorumVxAudioProcessor> processor(
        static_cast<OrvoSonorumVxAudioProcessor*>(createPluginFilter()));
    processor->enableAllBuses();
    processor->prepareToPlay(48000.0, 96);

    using namespace ProcessorParameters;
    // No parameter has this index: it tells the loop to change which process call it makes instead
    // of setting a host parameter.
    constexpr int bypass = -1;
    const struct
    {
        int index;
        float value;
    } changes[] = {
        { odStatus, 1.0f },        { odStatus, 0.0f },       { odStatus, 1.0f },     { stompsStatus, 0.0f },
        { stompsStatus, 1.0f },    { ampModel, 0.25f },      { ampModel, 0.42f },    { ampModel, 0.6f },
        { ampModel, 0.0f },        { ampModel, 0.75f },      { ampModel, 0.95f },    { ampStatus, 0.0f },
        { ampModel, 0.25f },       { ampStatus, 1.0f },      { routing, 1.0f },      { routing, 0.5f },
        { routing, 0.0f },         { routing, 1.0f },        { routing, 0.0f },      { noiseGateStatus, 1.0f },
        { delayStatus, 1.0f },     { reverbStatus, 1.0f },   { cabStatus, 0.0f },    { tunerStatus, 0.0f },
        { delayPosition, 0.8f },   { reverbPosition, 0.8f }, { cabStatus, 1.0f },    { bypass, 1.0f },
        { bypass, 0.0f },          { bypass, 1.0f },         { routing, 1.0f },      { bypass, 0.0f },
        { noiseGateStatus, 0.0f }, { delayStatus, 0.0f },    { reverbStatus, 0.0f },
    };

    std::vector<float> left(96), right(96);
    float* channels[] = { left.data(), right.data() };
    juce::MidiBuffer midi;
    // Stays at -1 if the thread never reaches its last line, so the test cannot pass without
    // having counted.
    long allocations = -1;

    std::thread audioThread(
        [&]
        {
            AllocationCounter counter;
            bool bypassed = false;
            int blockIndex = 0;
            for (const auto& change : changes)
            {
                if (change.index == bypass)
                    bypassed = change.value >= 0.5f;
                else
                    processor->getHostParameter(change.index).setValueNotifyingHost(change.value);
                // A fade is 480 samples: the next change comes in its middle, the one after it later.
                for (int b = 0; b < 3 + (blockIndex % 5); ++b, ++blockIndex)
                {
                    // Lengths run from 32 to 96, never past the prepared block size or the arrays.
                    // The first five blocks have 32, 69, 41, 78 and 50 samples, 270 together, so
                    // the second change arrives inside the first 480-sample fade.
                    const int n = 32 + (blockIndex * 37) % 65;
                    for (int i = 0; i < n; ++i)
                    {
                        left[static_cast<size_t>(i)] =
                            0.3f * static_cast<float>(std::sin(0.02 * (blockIndex * 96 + i)));
                        right[static_cast<size_t>(i)] = 0.5f * left[static_cast<size_t>(i)];
                    }
                    // Refers to the two arrays and owns no samples, so making one for each block
                    // adds nothing to the count.
                    juce::AudioBuffer<float> block(channels, 2, n);
                    if (bypassed)
                        processor->processBlockBypassed(block, midi);
                    else
                        processor->processBlock(block, midi);
                }
            }
            allocations = counter.count();
        });
    audioThread.join();

    EXPECT_EQ(allocations, 0);
}
