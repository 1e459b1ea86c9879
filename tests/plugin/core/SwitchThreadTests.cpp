/*
 * Sets one thread that changes parameters against another that processes audio, sharing the units
 * and the applier between them. The automation thread calls applyParameter() and stores the
 * routing; the test thread runs the pending switches, reads the gains and the routing, and
 * processes a block. Two atomics tie their lifetimes together: sweeps tells the audio loop when it
 * has seen enough, and audioDone ends the automation.
 */
#include "plugin/core/ParameterApplier.h"
#include "plugin/core/ProcessingBlock.h"
#include "plugin/core/ProcessorParameters.h"
#include "plugin/core/ProcessorUnits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// Every switch, and the routing the block reads, changed from one thread while another runs the
// chain as the processor does (the switches taken at each block start): the hand-overs must keep
// the audio finite and, under ThreadSanitizer, free of data races.
TEST(SwitchThreads, SwitchingEverythingWhileAudioRuns)
{
    using namespace ProcessorParameters;
    ProcessorUnits units;
    ProcessingBlock block(ProcessingBlockUnits::of(units));
    ParameterApplier applier(units.getHandles());
    const Vantor::Program program = createPrototypeProgram();
    // Done before the automation thread starts, so that preparing never runs beside a switch.
    block.prepare(48000.0, 64);

    std::atomic<bool> audioDone{ false };
    std::atomic<float> routingValue{ 0.0f };
    std::atomic<int> sweeps{ 0 };
    std::thread automation(
        [&]
        {
            const int switches[] = { tunerStatus,  noiseGateStatus, stompsStatus, delayStatus, delayPosition,
                                     reverbStatus, reverbPosition,  odStatus,     ampStatus,   ampModel,
                                     cabStatus,    inputLevel,      outputLevel };
            int sweep = 0;
            while (!audioDone.load())
            {
                // Each parameter goes through 0, 0.45 and 0.9 in successive sweeps, and index
                // decides where it begins, so the switches do not all move the same way at once.
                for (const int index : switches)
                    applier.applyParameter(index, static_cast<float>((sweep + index) % 3) * 0.45f, program);
                routingValue.store(static_cast<float>(sweep % 3) * 0.5f);
                sweeps.fetch_add(1);
                ++sweep;
                std::this_thread::yield();
            }
        });

    std::vector<float> left(64), right(64);
    bool finite = true;
    // At least 100 blocks, and more until ten sweeps are done, so a thread that starts late still
    // overlaps with the audio.
    for (int b = 0; b < 100 || sweeps.load() < 10; ++b)
    {
        for (int i = 0; i < 64; ++i)
            left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] =
                0.3f * static_cast<float>(std::sin(0.03 * (b * 64 + i)));
        applier.runPendingSwitches();
        ProcessingBlock::Controls controls;
        controls.inputGain = applier.getInputGain();
        controls.outputGain = applier.getOutputGain();
        controls.routing = routingValue.load();
        block.process(left.data(), right.data(), 2, 64, controls);
        for (int i = 0; i < 64; ++i)
            finite =
                finite && std::isfinite(left[static_cast<size_t>(i)]) && std::isfinite(right[static_cast<size_t>(i)]);
    }
    // Must come before join(), since the automation loop ends only on this flag.
    audioDone.store(true);
    automation.join();
    EXPECT_TRUE(finite);
    EXPECT_GE(sweeps.load(), 10);
}
