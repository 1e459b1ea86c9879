#include "plugin/core/ParameterApplier.h"
#include "plugin/core/ProcessingBlock.h"
#include "plugin/core/ProcessorParameters.h"
#include "plugin/core/ProcessorUnits.h"
#include "tests/SignalHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace ProcessorParameters;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// The processor's units and chain from the starting program, with the tuner, the gate, the pedal,
// the amp and the cabinet off, so that an impulse passes through as one.
struct EffectChain
{
    EffectChain()
    {
        for (int i = 0; i < count; ++i)
            applier.applyParameter(i, program.getParameterValue(i), program);
        for (const int index : { tunerStatus, noiseGateStatus, odStatus, ampStatus, cabStatus })
            set(index, 0.0f);
        block.prepare(rate, blockSize);
    }

    void set(int index, float value)
    {
        program.setParameterValue(index, value);
        applier.applyParameter(index, value, program);
    }

    // The left output for the input on both channels, block by block as the processor runs them.
    std::vector<double> render(const std::vector<double>& input, float routing)
    {
        ProcessingBlock::Controls controls;
        controls.routing = routing;
        std::vector<float> left(input.begin(), input.end()), right = left;
        for (size_t start = 0; start < left.size(); start += blockSize)
        {
            applier.runPendingSwitches();
            block.process(left.data() + start, right.data() + start, 2,
                          static_cast<int>(std::min<size_t>(blockSize, left.size() - start)), controls);
        }
        return std::vector<double>(left.begin(), left.end());
    }

    ProcessorUnits units;
    ParameterApplier applier{ units.getHandles() };
    ProcessingBlock block{ ProcessingBlockUnits::of(units) };
    Vantor::Program program = createPrototypeProgram();
};

size_t loudest(const std::vector<double>& x, size_t to)
{
    size_t best = 0;
    for (size_t i = 0; i < to; ++i)
        if (std::abs(x[i]) > std::abs(x[best]))
            best = i;
    return best;
}
} // namespace

TEST(ProcessorEffectStorage, TheInstanceAtThePositionSoundsInEveryRoutingWhateverRanBefore)
{
    // The instances before the amp and the one after the cabinet share their storage: every move
    // between routings and positions leaves the instance that should sound with what it needs,
    // among them the stereo delay after the cabinet, which needs both lines.
    const struct
    {
        float routing, position;
    } steps[] = {
        { 1.0f, 0.0f }, { 0.5f, 0.0f }, // the right chain stops while its instances play
        { 0.5f, 1.0f }, { 1.0f, 1.0f }, { 1.0f, 0.0f }, { 0.0f, 0.0f }, { 0.0f, 1.0f },
    };
    for (const bool reverb : { false, true })
    {
        SCOPED_TRACE(reverb ? "reverb" : "delay");
        EffectChain chain;
        chain.set(delayStatus, reverb ? 0.0f : 1.0f);
        chain.set(reverbStatus, reverb ? 1.0f : 0.0f);
        chain.set(delayBpmSync, 0.0f);
        chain.set(delayTime, (100.0f - 1.0f) / 1999.0f); // 4800 samples
        chain.set(delayFeedback, 0.0f);
        chain.set(delayMix, 1.0f);
        chain.set(reverbWetLevel, 1.0f);
        chain.set(reverbPreDelay, 0.0f);
        for (const auto& step : steps)
        {
            SCOPED_TRACE(::testing::Message() << "routing " << step.routing << " position " << step.position);
            chain.set(reverb ? reverbPosition : delayPosition, step.position);
            chain.render(std::vector<double>(9600, 0.0), step.routing);
            std::vector<double> x(24000, 0.0);
            x[0] = 0.5;
            const std::vector<double> out = chain.render(x, step.routing);
            const size_t direct = loudest(out, 2400);
            if (reverb)
                EXPECT_GT(rms(out, direct + 4800, direct + 19200), 1e-5 * std::abs(out[direct])); // silence without
            else
                EXPECT_GT(
                    peak(std::vector<double>(out.begin() + (long)direct + 4700, out.begin() + (long)direct + 4900)),
                    0.5 * std::abs(out[direct]));
        }
    }
}

TEST(ProcessorEffectStorage, FollowsTheRateUpAndDown)
{
    // The longest delay (6 s) in one double line per set; both networks of a reverb in one float
    // set, as one reverb asks for them.
    EffectChain chain;
    for (const double hostRate : { 192000.0, 48000.0, 44100.0 })
    {
        chain.block.prepare(hostRate, blockSize);
        const std::size_t longestDelay = static_cast<std::size_t>(std::ceil(6.0 * hostRate));
        EXPECT_EQ(chain.units.delayLines.getSetSize(), longestDelay + 1) << hostRate;
        EXPECT_EQ(chain.units.reverbNetworks.getSetSize(), chain.units.reverbs[2].getStorageSize()) << hostRate;
        EXPECT_EQ(chain.units.delayLines.getNumSets(), 2);
        EXPECT_EQ(chain.units.reverbNetworks.getNumSets(), 2);
    }
}
