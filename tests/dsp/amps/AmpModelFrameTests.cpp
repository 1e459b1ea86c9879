/*
 * Checks how a model's frame settles and resets, using a probe whose chain is a single push-pull
 * power stage. The probe settles while it is constructed, asking the test after each pass whether
 * to stop, so the results can be read as soon as it exists. The second test then changes bias and
 * tube type, resets and expects silence.
 */
#include "dsp/amps/AmpModelFrame.h"
#include "dsp/valves/PushPullCurveCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Vantor;

namespace
{
// The second row repeats the first, giving both sides of the push-pull stage equal circuits.
const double powerCircuit[] = { 467.0, 464.0, 5600.0, 1000.0, 2200.0, 1.0, 1e50, 1e50, 0.0, 0.0, 0.0,
                                467.0, 464.0, 5600.0, 1000.0, 2200.0, 1.0, 1e50, 1e50, 0.0, 0.0, 0.0 };

// A model whose chain is only the power stage, settled with a pass the test decides.
class SettleProbe final : public AmpModelFrame
{
public:
    SettleProbe(float rate, std::function<bool(int)> atRestOnPass) : AmpModelFrame("Probe", 1, rate, 1.0, 0)
    {
        // Must exist, with its curves installed, before settling starts, because processChain uses
        // it without a check.
        powerStage = std::make_unique<ParametricPushPullPentodeCoupledStages>(powerCircuit, 0, -45.0, -1.06,
                                                                              (double)rate, false);
        installTabulatedPushPullCurves(*powerStage, numSelectableTubeTypes);
        defineParameters({ { "Status", 1.0f } });
        int pass = 0;
        settleToSteadyState(
            [&]
            {
                ratesSeen = getSampleRate();
                return atRestOnPass(++pass);
            },
            [&] { ++stores; });
    }

    float ratesSeen = 0.0f;
    int stores = 0;

protected:
    void processChain(const double* input, double* output, int n, int) noexcept override
    {
        for (int i = 0; i < n; ++i)
            output[i] = powerStage->processSample(input[i]);
    }
    void resetChain() override {}
    void parameterChanged(int index, float value) override
    {
        if (index == 0)
            setStatus(value);
    }
};
} // namespace

TEST(AmpModelFrame, SettleStopsAtRestOnANonNumberOrAtItsLimit)
{
    struct Case
    {
        std::function<bool(int)> atRest;
        int passes;
    };
    const int limit = (int)(AmpModelFrame::settleLimitSeconds * 11025.0f);
    const Case cases[] = {
        { [](int pass) { return pass == 37; }, 37 },
        { [](int pass) { return pass == 5 && AmpModelFrame::isAtRest(NAN); }, 5 },
        { [](int) { return false; }, limit },
    };
    // Rest is judged by magnitude, with 1e-9 still inside.
    EXPECT_TRUE(AmpModelFrame::isAtRest(-1e-9));
    EXPECT_FALSE(AmpModelFrame::isAtRest(2e-9));
    for (const auto& c : cases)
    {
        SettleProbe probe(44100.0f, c.atRest);
        EXPECT_EQ(probe.getSettlePasses(), c.passes);
        EXPECT_EQ(probe.ratesSeen, 11025.0f);
        EXPECT_EQ(probe.getSampleRate(), 44100.0f);
        EXPECT_EQ(probe.stores, 1);
    }
}

TEST(AmpModelFrame, PowerStageRestsAtItsBiasAfterResetForEverySelectableType)
{
    SettleProbe probe(44100.0f, [](int) { return true; });
    for (float bias : { 0.27f, 0.5f, 1.0f })
        for (int type = 0; type < AmpModelFrame::numSelectableTubeTypes; ++type)
        {
            probe.getPowerStage().setParameter(0, bias);
            probe.getPowerStage().setTubeType(type);
            // Comes after the bias and type are set, so the stage is put to rest at the new
            // values.
            probe.reset();
            double out[64] = {}, in[64] = {};
            probe.processMono(in, out, 64);
            for (double y : out)
                ASSERT_NEAR(y, 0.0, 1e-9) << bias << " " << type;
        }
}
