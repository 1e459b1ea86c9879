/*
 * Makes sure that processing does not touch the heap once the chain is prepared. The first test
 * shows that the counter notices the usual ways to allocate, without which a count of zero would
 * mean nothing. The second applies 21 changes under each of three routings, one change before each
 * block, and expects no allocation in all 63 rounds. Units, program and sample buffers are created
 * before the counter starts.
 */
#include "tests/AllocationCounter.h"

#include "plugin/core/ParameterApplier.h"
#include "plugin/core/ProcessingBlock.h"
#include "plugin/core/ProcessorParameters.h"
#include "plugin/core/ProcessorUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

using namespace ProcessorParameters;

namespace
{
// Storing a pointer in a volatile counts as a visible effect, which keeps the compiler from
// dropping an allocation that is freed straight away.
void* volatile sink = nullptr;
} // namespace

TEST(ProcessingBlockAllocation, TheCounterSeesEveryKindOfAllocation)
{
    AllocationCounter counter;
    sink = std::malloc(24);
    std::free(sink);
    sink = std::aligned_alloc(16, 64);
    std::free(sink);
    auto* number = new int(7);
    sink = number;
    delete number;
    // One each for malloc, aligned_alloc and new; the releases do not count.
    EXPECT_EQ(counter.count(), 3);
}

TEST(ProcessingBlockAllocation, BlocksAllocateNothingAfterPrepare)
{
    ProcessorUnits units;
    ParameterApplier applier(units.getHandles());
    const Vantor::Program program = ProcessorParameters::createPrototypeProgram();
    ProcessingBlock block(ProcessingBlockUnits::of(units));
    block.prepare(48000.0, 128);

    // Changes the audio thread may apply between blocks: sections on and off and
    // moved, the pedal board, amp models, cabinet, gains, tempo sync.
    const struct
    {
        int index;
        float value;
    } changes[] = {
        { delayStatus, 1.0f },        { delayPosition, 0.7f }, { reverbStatus, 1.0f },   { reverbPosition, 0.2f },
        { stompsStatus, 1.0f },       { odStatus, 1.0f },      { ampModel, 0.9f },       { ampModel, 0.1f },
        { noiseGateThreshold, 0.8f }, { tunerStatus, 1.0f },   { delayTime, 0.3f },      { delayBpmSync, 1.0f },
        { reverbTime, 0.6f },         { inputLevel, 0.7f },    { outputLevel, 0.4f },    { cabMicX, 0.6f },
        { cabStatus, 0.0f },          { delayPosition, 0.2f }, { reverbPosition, 0.8f }, { delayStatus, 0.0f },
        { reverbStatus, 0.0f },
    };
    // Host blocks shorter than, equal to and longer than the prepared size, and empty.
    const int lengths[] = { 128, 64, 300, 0, 1, 127 };
    const float routings[] = { 0.0f, 0.5f, 1.0f };

    // Large enough for the longest block, 300 samples, and allocated ahead of the counter.
    std::vector<float> left(512), right(512);
    long allocations = 0;
    {
        AllocationCounter counter;
        int blockIndex = 0;
        for (const float routing : routings)
            for (const auto& change : changes)
            {
                applier.applyParameter(change.index, change.value, program);
                applier.runPendingSwitches();

                // blockIndex runs on across the routings, so a change can meet another length each
                // time: the first one comes at blocks 0, 21 and 42, with 128, 0 and 128 samples.
                // Block 3 is empty, so the first bad sample falls in block 10, which is one sample
                // long.
                const int n = lengths[blockIndex % 6];
                for (int i = 0; i < n; ++i)
                {
                    left[i] = 0.3f * static_cast<float>(std::sin(0.02 * (blockIndex * 128 + i)));
                    right[i] = 0.5f * left[i];
                }
                // Now and then a bad sample, so that the guard resets the units.
                if (blockIndex % 7 == 3 && n > 0)
                    right[0] = std::numeric_limits<float>::quiet_NaN();

                ProcessingBlock::Controls controls;
                controls.inputGain = applier.getInputGain();
                controls.outputGain = applier.getOutputGain();
                controls.routing = routing;
                // The tempo steps through 90 to 94 from block to block, so that a synced delay has
                // something to follow.
                controls.hostTempo = 90.0 + blockIndex % 5;
                block.process(left.data(), right.data(), blockIndex % 11 == 5 ? 1 : 2, n, controls);
                ++blockIndex;
            }
        // Read while the counter is alive but compared after its scope, which keeps the test
        // framework's own work out of the count.
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0);
}
