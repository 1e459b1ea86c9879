#include "plugin/core/ParameterApplier.h"
#include "plugin/core/ParameterFeed.h"
#include "plugin/core/ProcessingBlock.h"
#include "plugin/core/ProcessorParameters.h"
#include "plugin/core/ProcessorUnits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

using namespace ProcessorParameters;

namespace
{
// The processor's units and chain, fed through one feed, with a loop that runs blocks as the
// processor does until every other thread is done.
struct FedChain
{
    ProcessorUnits units;
    ProcessingBlock block{ ProcessingBlockUnits::of(units) };
    ParameterApplier applier{ units.getHandles() };
    ParameterFeed feed{ applier };
    const Vantor::Program program = createPrototypeProgram();

    FedChain()
    {
        feed.apply(ampModel, 0.05f, program); // the first amp slot, whose knobs are turned
        block.prepare(48000.0, 64);
    }

    // Runs blocks beside the given threads' work until each is done; true when the audio stayed finite.
    bool playWhile(const std::vector<std::function<void()>>& work)
    {
        std::atomic<int> running{ static_cast<int>(work.size()) };
        std::vector<std::thread> threads;
        for (const auto& job : work)
            threads.emplace_back(
                [&job, &running]
                {
                    job();
                    running.fetch_sub(1);
                });
        std::vector<float> left(64), right(64);
        bool finite = true;
        for (int b = 0; running.load() > 0; ++b)
        {
            for (int i = 0; i < 64; ++i)
                left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] =
                    0.3f * static_cast<float>(std::sin(0.03 * (b * 64 + i)));
            feed.runPendingSwitches(program);
            ProcessingBlock::Controls controls;
            controls.inputGain = applier.getInputGain();
            controls.outputGain = applier.getOutputGain();
            block.process(left.data(), right.data(), 2, 64, controls);
            for (int i = 0; i < 64; ++i)
                finite = finite && std::isfinite(left[static_cast<size_t>(i)]) &&
                         std::isfinite(right[static_cast<size_t>(i)]);
        }
        for (std::thread& thread : threads)
            thread.join();
        return finite;
    }

    float ampValue(int index) { return units.getAmpSimulator(0).getParameterValue(index - firstAmpParameter); }
};

constexpr int sweeps = 200;

float sweepValue(int sweep, int offset)
{
    return static_cast<float>((sweep * 7 + offset) % 17) / 16.0f;
}
} // namespace

// Automation of one tone stack knob while the editor turns another: both reach the one network of
// the first amp. Under ThreadSanitizer two producers in its hand-over are a data race; the last
// value of each thread is the one the amp keeps.
TEST(ParameterFeedThreads, TwoThreadsTurningKnobsOfOneNetworkWhileAudioRuns)
{
    FedChain chain;
    const int bass = ampControl(1, ampBass), treble = ampControl(1, ampTreble);
    auto turn = [&chain](int index, int offset)
    {
        return [&chain, index, offset]
        {
            for (int sweep = 0; sweep < sweeps; ++sweep)
                chain.feed.apply(index, sweepValue(sweep, offset), chain.program);
            chain.feed.apply(index, 0.25f + 0.5f * static_cast<float>(offset), chain.program);
        };
    };
    EXPECT_TRUE(chain.playWhile({ turn(bass, 0), turn(treble, 1) }));
    EXPECT_EQ(chain.ampValue(bass), 0.25f);
    EXPECT_EQ(chain.ampValue(treble), 0.75f);
}

// Programs picked, each applied whole in index order, while automation moves knobs and switches.
TEST(ParameterFeedThreads, PickingProgramsWhileAnotherThreadAutomates)
{
    FedChain chain;
    const int automated[] = { ampControl(1, ampBass),
                              ampControl(1, ampGain),
                              delayTime,
                              noiseGateThreshold,
                              cabMicX,
                              reverbStatus,
                              outputLevel };
    auto pickPrograms = [&chain]
    {
        for (int pick = 0; pick < sweeps / 10; ++pick)
            for (int index = 0; index < count; ++index)
                if (index != ampModel)
                    chain.feed.apply(index, sweepValue(pick, index), chain.program);
    };
    auto automate = [&chain, &automated]
    {
        for (int sweep = 0; sweep < sweeps; ++sweep)
            for (const int index : automated)
                chain.feed.apply(index, sweepValue(sweep, 3 * index), chain.program);
    };
    EXPECT_TRUE(chain.playWhile({ pickPrograms, automate }));
}
