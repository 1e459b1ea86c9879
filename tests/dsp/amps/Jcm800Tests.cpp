#include "dsp/amps/Jcm800.h"
#include "tests/dsp/amps/SignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Vantor;

namespace
{
class Jcm800Test : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { shared = new Jcm800("Classic Rhythm", 44100.0f); }
    static void TearDownTestSuite()
    {
        delete shared;
        shared = nullptr;
    }

    void SetUp() override
    {
        amp().setSampleRate(176400.0f);
        for (int i = 0; i < Jcm800::numParameters; ++i)
            amp().setParameterValue(i, amp().getParameterSavedValue(i));
        amp().reset();
    }

    static Jcm800& amp() { return *shared; }

    static std::vector<double> run(const std::vector<double>& input)
    {
        std::vector<double> output(input.size());
        amp().processMono(input.data(), output.data(), (int)input.size());
        return output;
    }

    static double peak(const std::vector<double>& x, size_t from = 0)
    {
        double m = 0.0;
        for (size_t i = from; i < x.size(); ++i)
            m = std::max(m, std::abs(x[i]));
        return m;
    }

    static inline Jcm800* shared = nullptr;
};

bool hasFreshSet(const std::atomic<unsigned>& published)
{
    return (published.load() & 4u) != 0;
}
} // namespace

TEST_F(Jcm800Test, StagesGiveTheReferenceSourceResistances)
{
    EXPECT_NEAR(amp().getFirstTriode().getOutputResistance(), 38461.538, 1e-3);
    EXPECT_NEAR(amp().getFirstTriode().getOutputScale(), 1.0261643, 1e-7);
    EXPECT_NEAR(amp().getSecondTriode().getOutputResistance(), 91017.7, 0.05);
    EXPECT_NEAR(amp().getCathodeFollower().getFollowerOutputResistance(), 1680.368, 1e-3);

    EXPECT_DOUBLE_EQ(
        static_cast<const Jcm800Interstage12&>(amp().getHighGainNetwork().getFilter()).getSourceResistance(),
        amp().getFirstTriode().getOutputResistance());
    EXPECT_EQ(static_cast<const Jcm800Interstage12&>(amp().getLowGainNetwork().getFilter()).getSourceResistance(),
              5000.0);
    EXPECT_EQ(amp().getChannel(), 1);
    EXPECT_EQ(amp().getOutputGain(), 5e-4);
}

TEST_F(Jcm800Test, ModeTypeAndStatusDecoding)
{
    struct Case
    {
        float value;
        int expected;
    };
    for (const Case& c :
         { Case{ 0.5f, 1 }, Case{ 0.4999f, 0 }, Case{ 1.0f, 1 }, Case{ 0.0f, 0 }, Case{ NAN, 0 }, Case{ 3.0f, 1 } })
    {
        amp().setParameterValue(Jcm800::mode, c.value);
        EXPECT_EQ(amp().getChannel(), c.expected) << c.value;
    }
    for (const Case& c : { Case{ 0.3333f, 0 }, Case{ 0.34f, 1 }, Case{ 0.6667f, 2 }, Case{ 1.0f, 2 }, Case{ -1.0f, 0 },
                           Case{ NAN, 0 } })
    {
        amp().setParameterValue(Jcm800::pentodesType, c.value);
        EXPECT_EQ(amp().getPowerStage().getTubeType(), c.expected) << c.value;
    }
    for (const Case& c : { Case{ 0.5f, AudioProcessor::Active }, Case{ 0.49f, AudioProcessor::Bypassed },
                           Case{ 1.0f, AudioProcessor::Active } })
    {
        amp().setParameterValue(Jcm800::status, c.value);
        EXPECT_EQ(amp().getProcessingState(), c.expected) << c.value;
    }
    amp().setParameterValue(Jcm800::biasMain, 0.27f);
    EXPECT_NEAR(amp().getPowerStage().getGridBias(), -51.9, 1e-5);
}

TEST_F(Jcm800Test, SilenceGivesSilenceAfterSettlingInBothModesAndEveryValveType)
{
    EXPECT_GT(amp().getSettlePasses(), 1);
    EXPECT_LT(amp().getSettlePasses(), (int)(AmpModelFrame::settleLimitSeconds * 44100.0f / 4.0f));
    for (float type : { 0.0f, 0.5f, 1.0f })
        for (float mode : { 1.0f, 0.0f })
        {
            amp().setParameterValue(Jcm800::pentodesType, type);
            amp().setParameterValue(Jcm800::biasMain, 0.27f);
            amp().setParameterValue(Jcm800::mode, mode);
            amp().reset();
            EXPECT_LT(peak(run(std::vector<double>(4096, 0.0))), 1e-9) << type << " " << mode;
        }
}

TEST_F(Jcm800Test, ResetReturnsTheFirstTriodeToItsSettledState)
{
    const std::vector<double> settled(amp().getFirstTriode().getVoltages(), amp().getFirstTriode().getVoltages() + 4);
    run(sineWave(1.0, 200.0, 176400.0, 8000));
    EXPECT_NE(amp().getFirstTriode().getVoltages()[1], settled[1]);
    amp().reset();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(amp().getFirstTriode().getVoltages()[k], settled[(size_t)k]) << k;
}

TEST_F(Jcm800Test, UnchangedCoefficientsPublishNothing)
{
    auto& published = amp().getPowerAmp().publishedSet;
    amp().setParameterValue(Jcm800::presence, 1.0f);
    EXPECT_TRUE(hasFreshSet(published));
    run({ 0.0 });
    EXPECT_FALSE(hasFreshSet(published));
    amp().setParameterValue(Jcm800::presence, 0.999f); // the same clamped pot position
    EXPECT_FALSE(hasFreshSet(published));
    amp().setParameterValue(Jcm800::volume, 0.5f); // the current value
    EXPECT_FALSE(hasFreshSet(published));
}

TEST_F(Jcm800Test, CrossfadesKeepTenMillisecondsAcrossRateChanges)
{
    struct Case
    {
        float rate;
        int length;
    };
    for (const Case& c :
         { Case{ 44100.0f, 441 }, Case{ 192000.0f, 1920 }, Case{ 176400.0f, 1764 }, Case{ 96000.0f, 960 } })
    {
        amp().setSampleRate(c.rate);
        EXPECT_EQ(amp().getTonestack().getCrossfadeLength(), c.length) << c.rate;
        EXPECT_EQ(amp().getPowerAmp().getCrossfadeLength(), c.length) << c.rate;
        EXPECT_EQ(amp().getCouplingNetwork().getSampleRate(), c.rate);
    }
}

TEST_F(Jcm800Test, GainGlidesOnlyOnThePathThatRuns)
{
    amp().setParameterValue(Jcm800::mode, 1.0f);
    amp().setParameterValue(Jcm800::gain, 1.0f);
    EXPECT_EQ(amp().getHighGainNetwork().getTargetParameter(0), 1.0f);
    EXPECT_EQ(amp().getLowGainNetwork().getTargetParameter(0), 1.0f);
    run(std::vector<double>(4 * 700, 0.0));
    EXPECT_NEAR(amp().getHighGainNetwork().getFilter().getParameter(0), 1.0f, 0.001f);
    EXPECT_EQ(amp().getLowGainNetwork().getFilter().getParameter(0), 0.5f);

    amp().setParameterValue(Jcm800::mode, 0.0f);
    run(std::vector<double>(4 * 700, 0.0));
    EXPECT_NEAR(amp().getLowGainNetwork().getFilter().getParameter(0), 1.0f, 0.001f);
}

TEST_F(Jcm800Test, HighGainModeAddsTheFirstTriodesGain)
{
    auto level = [&](float mode)
    {
        amp().setParameterValue(Jcm800::mode, mode);
        amp().reset();
        const auto out = run(sineWave(0.001, 500.0, 176400.0, 35280));
        return toneAmplitude(out, 500.0, 176400.0, 17640);
    };
    const double low = level(0.0), high = level(1.0);
    EXPECT_GT(low, 0.0);
    EXPECT_GT(20.0 * std::log10(high / low), 20.0);
}

TEST_F(Jcm800Test, NonNumberKnobsCountAsZero)
{
    for (int knob : { Jcm800::gain, Jcm800::bass, Jcm800::mids, Jcm800::treble, Jcm800::presence, Jcm800::volume })
        amp().setParameterValue(knob, NAN);
    EXPECT_EQ(amp().getTonestack().getFilter().getParameter(0), 0.0f);
    EXPECT_EQ(amp().getPowerAmp().getFilter().getParameter(0), 0.0f);
    EXPECT_EQ(amp().getHighGainNetwork().getTargetParameter(0), 0.0f);
    for (const double y : run(sineWave(0.5, 300.0, 176400.0, 20000)))
        ASSERT_TRUE(std::isfinite(y));
}

TEST_F(Jcm800Test, AnEmptyBlockChangesNothing)
{
    // Long enough for every glide and crossfade the fixture's set-up started to end.
    const std::vector<double> settle(40000, 0.0);
    const auto first = sineWave(0.4, 196.0, 176400.0, 3000);
    const auto second = sineWave(0.4, 261.6, 176400.0, 3000);
    run(settle);
    amp().reset();
    run(first);
    const auto expected = run(second);

    amp().reset();
    run(first);
    double in = 1.0, out = 7.0;
    amp().processMono(&in, &out, 0);
    EXPECT_EQ(out, 7.0);
    EXPECT_EQ(run(second), expected);
}
