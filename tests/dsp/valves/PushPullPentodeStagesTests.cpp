/*
 * Checks the push-pull power stage, which drives two valve sides in opposite directions, reads
 * each side's plate voltage from its curve and high-passes the difference. Parameters set the
 * bias, one offset per side and the valve type; each type has its own pair with its own filter
 * state. Many tests rebuild the output by hand from the sides' curves and an equally primed
 * filter, then demand exact equality. Others cover clamping, silence, reset, block processing,
 * sample rate changes and a stage that tabulates its own curves.
 */
#include "dsp/valves/PushPullCurveCache.h"
#include "dsp/valves/PushPullPentodeStages.h"
#include "foundation/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace Vantor;
using Stages = ParametricPushPullPentodeCoupledStages;

constexpr double rate = 176400.0;

// Both sides of the high-gain amp's power stage.
constexpr double uberschall[] = { 525, 510, 4700, 1500, 2200, 1, 1e50, 1e50, 0, 0, 0,
                                  525, 510, 4700, 1500, 2200, 1, 1e50, 1e50, 0, 0, 0 };

// Built as the amp models build it: no tabulation, shared curves for types 0..2, then
// the pairs primed at their resting drives.
std::unique_ptr<Stages> makeModelPowerStage(int initialType = 1)
{
    auto stages = std::make_unique<Stages>(uberschall, initialType, -45.0, -1.06, rate, false);
    installTabulatedPushPullCurves(*stages);
    // The third pair is primed 12 V lower because its drives carry a correction of -12 V: -45 - 12
    // = -57. Primed at another voltage, its filter would see a jump on the first silent sample and
    // the tests for exact silence would fail.
    stages->setStagesState(0, -45.0, -45.0);
    stages->setStagesState(1, -45.0, -45.0);
    stages->setStagesState(2, -57.0, -57.0);
    return stages;
}

// The pair's output filter, rebuilt: 10 Hz at the stage's rate, primed like setState.
RCHighPassFilter primedFilter(double previousInput)
{
    RCHighPassFilter filter(10.0, rate);
    // The last input is the given plate difference and the last output zero, so feeding the same
    // difference again yields 0.
    filter.setState(previousInput, 0.0, true);
    return filter;
}

TEST(PushPullPentodeStages, ParametersMapAndClampToTheirRanges)
{
    // One object runs through the rows, so a row's expectation includes what earlier rows left
    // behind: the bias stays at -60 V after the NaN row, and the first offset stays at 10 V once
    // parameter 1 has been set to 1.
    Stages stages(uberschall, 0, -45.0, -1.06, rate, false);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    const struct
    {
        // Parameter 0 maps 0..1 to -60..-30 V and parameters 1 and 2 map it to -10..10 V, so 0.75
        // gives -10 + 0.75 * 20 = 5. Values outside the range are clamped, and NaN lands on the
        // lower end.
        int index;
        float value;
        double bias, first, second;
    } cases[] = {
        { 0, 0.5f, -45.0, 0.0, 0.0 },    { 0, 0.0f, -60.0, 0.0, 0.0 },   { 0, 1.0f, -30.0, 0.0, 0.0 },
        { 0, -2.0f, -60.0, 0.0, 0.0 },   { 0, 7.0f, -30.0, 0.0, 0.0 },   { 0, nan, -60.0, 0.0, 0.0 },
        { 1, 0.0f, -60.0, -10.0, 0.0 },  { 1, 1.0f, -60.0, 10.0, 0.0 },  { 2, 0.75f, -60.0, 10.0, 5.0 },
        { 2, 3.0f, -60.0, 10.0, 10.0 },  { 4, 0.2f, -60.0, 10.0, 10.0 }, // no such parameter
        { -1, 0.2f, -60.0, 10.0, 10.0 },
    };

    for (const auto& c : cases)
    {
        stages.setParameter(c.index, c.value);
        EXPECT_EQ(stages.getGridBias(), c.bias) << c.index << " " << c.value;
        EXPECT_EQ(stages.getFirstOffset(), c.first) << c.index << " " << c.value;
        EXPECT_EQ(stages.getSecondOffset(), c.second) << c.index << " " << c.value;
        EXPECT_EQ(stages.getTubeType(), 0);
    }
}

TEST(PushPullPentodeStages, ValveTypeSelectionIsClampedAtBothEnds)
{
    Stages stages(uberschall, 99, -45.0, -1.06, rate, false);
    EXPECT_EQ(stages.getTubeType(), 6);
    EXPECT_EQ(Stages(uberschall, -4, -45.0, -1.06, rate, false).getTubeType(), 0);

    const struct
    {
        // The type is 7 times the value, cut to an integer and clamped to 0..6: 0.14 gives 0.98
        // and type 0, 0.143 gives 1.001 and type 1, and 1.0 gives 7, which is held at 6.
        float value;
        int type;
    } parameterCases[] = {
        { 1.0f, 6 }, { 0.999f, 6 }, { 0.14f, 0 }, { 0.143f, 1 },
        { 0.5f, 3 }, { -0.5f, 0 },  { 5.0f, 6 },  { std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const auto& c : parameterCases)
    {
        stages.setParameter(3, c.value);
        EXPECT_EQ(stages.getTubeType(), c.type) << c.value;
    }

    const struct
    {
        int index, type;
    } indexCases[] = {
        { 0, 0 },
        { 1, 1 },
        { 2, 2 },
        { 3, 3 },
        { 4, 4 },
        { 5, 5 },
        { 6, 6 },
        { 7, 6 },
        { 8, 6 },
        { -1, 0 },
        { -2, 0 },
        { std::numeric_limits<int>::max(), 6 },
        { std::numeric_limits<int>::min(), 0 },
    };
    for (const auto& c : indexCases)
    {
        stages.setTubeType(c.index);
        EXPECT_EQ(stages.getTubeType(), c.type) << c.index;
    }

    EXPECT_EQ(stages.getStages(-3), stages.getStages(0));
    EXPECT_EQ(stages.getStages(12), stages.getStages(6));
}

TEST(PushPullPentodeStages, SidesReadTheirCurvesAtTheirOwnDrives)
{
    auto stages = makeModelPowerStage(0);
    const PushPullPentodeCoupledStages& pair = *stages->getStages(0);
    const auto& first = pair.getFirstSide();
    const auto& second = pair.getSecondSide();

    // The sides' curves differ, so equal drives do not cancel.
    EXPECT_NEAR(first.outputVoltage(-45.0), 381.63999, 1e-5);
    EXPECT_NEAR(second.outputVoltage(-45.0), 410.45107, 1e-5);

    // A positive input drives the first side up and the second down by 6 % more, and
    // the difference of the plates is high-passed without a scale.
    const double inputs[] = { 1.0, -3.0, 20.0, 0.0 };
    RCHighPassFilter reference = primedFilter(first.outputVoltage(-45.0) - second.outputVoltage(-45.0));
    for (double x : inputs)
    {
        // For x = 20 the first side is read at -25 V and the second at -45 - 21.2 = -66.2 V. The
        // comparison is exact, so the drives must be summed in an order that rounds as the stage's
        // does.
        const double expected =
            reference.processSample(first.outputVoltage(-45.0 + x) - second.outputVoltage(-45.0 - 1.06 * x));
        EXPECT_EQ(stages->processSample(x), expected) << x;
    }
}

TEST(PushPullPentodeStages, OffsetsAndBiasCorrectionsMoveTheDrives)
{
    auto stages = makeModelPowerStage(0);
    const PushPullPentodeCoupledStages& pair2 = *stages->getStages(2);

    // Type 2 runs 12 V colder: primed at -57 V, silence gives exactly 0.
    stages->setTubeType(2);
    EXPECT_EQ(stages->processSample(0.0), 0.0);

    // Offsets go to one side each: a first offset of +10 V and a second of -10 V.
    stages->setParameter(1, 1.0f);
    stages->setParameter(2, 0.0f);
    // The silent sample above left the filter with this same difference as its input and zero as
    // its output, so a freshly primed reference stands where the pair's filter does.
    RCHighPassFilter reference =
        primedFilter(pair2.getFirstSide().outputVoltage(-57.0) - pair2.getSecondSide().outputVoltage(-57.0));
    const double x = 2.0;
    const double expected =
        reference.processSample(pair2.getFirstSide().outputVoltage(-45.0 + x + 10.0 - 12.0) -
                                pair2.getSecondSide().outputVoltage(-1.06 * x - 45.0 - 10.0 - 12.0));
    EXPECT_EQ(stages->processSample(x), expected);
}

TEST(PushPullPentodeStages, SilenceGivesSilenceFromFreshAndResetStages)
{
    auto stages = makeModelPowerStage();
    for (int type : { 1, 0, 2 })
    {
        stages->setTubeType(type);
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ(stages->processSample(0.0), 0.0) << "type " << type;
    }

    // Loud input: bounded by the plate swing and finite, then a reset returns to rest.
    stages->setTubeType(1);
    // At 100 Hz a period is 1764 samples, so the loop covers a little over two. The bound lies
    // just above twice the 525 V supply, which leaves room for the filter to overshoot a full
    // plate swing.
    for (int i = 0; i < 4000; ++i)
    {
        const double y = stages->processSample(400.0 * std::sin(2.0 * Vantor::pi<double> * 100.0 * i / rate));
        ASSERT_TRUE(std::isfinite(y)) << i;
        ASSERT_LT(std::abs(y), 1100.0) << i;
    }
    stages->reset();
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(stages->processSample(0.0), 0.0);

    // Types without curves stay silent rather than failing.
    stages->setTubeType(5);
    EXPECT_EQ(stages->processSample(3.0), 0.0);
}

// Blocks between changes of type, bias and offset, and a type without curves.
TEST(PushPullPentodeStages, BlocksGiveTheSampleBySampleOutput)
{
    auto samples = makeModelPowerStage(0), blocks = makeModelPowerStage(0);
    // At a bias of -45 V this amplitude takes the first side from -645 to 555 V, and the
    // assertions below check that both lie outside the tables, so the blocks pass through the
    // curves' extensions as well.
    const double amplitude = 600.0; // past both ends of the curves
    for (int type : { 0, 1, 2 })
        for (const auto* side :
             { &samples->getStages(type)->getFirstSide(), &samples->getStages(type)->getSecondSide() })
        {
            const TransferCurve& curve = *side->getCurves().outputVoltage;
            ASSERT_LT(-45.0 - amplitude, curve.getX(0));
            ASSERT_GT(-45.0 + amplitude, curve.getX(curve.getNumPoints() - 1));
        }
    struct Step
    {
        int parameter; // -1 for none, 3 for the type
        float value;
        int length;
    };
    // The rows run in order on stages that keep their state. Through the cast, 0.4 selects type 2
    // and 0.8 type 5, which has no curves, before 0.0 returns to type 0; the lengths include a
    // single sample and an empty block.
    const Step steps[] = { { -1, 0.0f, 300 }, { 0, 0.3f, 1 },  { 1, 0.8f, 57 }, { 2, 0.1f, 0 },
                           { 3, 0.4f, 200 },  { 3, 0.8f, 64 }, { 3, 0.0f, 100 } };
    int n = 0;
    for (const auto& step : steps)
    {
        for (auto* stages : { samples.get(), blocks.get() })
            if (step.parameter == 3)
                stages->setTubeType(static_cast<int>(7.0f * step.value));
            else if (step.parameter >= 0)
                stages->setParameter(step.parameter, step.value);
        std::vector<double> expected, block;
        for (int i = 0; i < step.length; ++i, ++n)
        {
            const double x = amplitude * std::sin(2.0 * Vantor::pi<double> * 220.0 * n / rate);
            expected.push_back(samples->processSample(x));
            block.push_back(x);
        }
        // Input and output are the same array, so in-place processing is checked too.
        blocks->processBlock(block.data(), block.data(), step.length);
        ASSERT_EQ(expected, block) << n;
    }
}

TEST(PushPullPentodeStages, SampleRateReachesThePairsFilters)
{
    auto stages = makeModelPowerStage(0);
    stages->setSampleRate(44100.0);
    EXPECT_EQ(stages->getSampleRate(), 44100.0);
    EXPECT_EQ(stages->getStages(4)->getSampleRate(), 44100.0);
    EXPECT_EQ(stages->getStages(4)->getFirstSide().getSampleRate(), 44100.0);

    const PushPullPentodeCoupledStages& pair = *stages->getStages(0);
    // The pair was primed at the old rate and must keep that state when the rate changes, since
    // the reference is primed at 44100 Hz directly. An input of 5 V puts the sides at -40 and
    // -50.3 V.
    RCHighPassFilter reference(10.0, 44100.0);
    reference.setState(pair.getFirstSide().outputVoltage(-45.0) - pair.getSecondSide().outputVoltage(-45.0), 0.0, true);
    const double expected = reference.processSample(pair.getFirstSide().outputVoltage(-40.0) -
                                                    pair.getSecondSide().outputVoltage(-45.0 - 5.3));
    EXPECT_EQ(stages->processSample(5.0), expected);
}

TEST(PushPullPentodeStages, TabulatingStageBuildsAndPrimesEveryType)
{
    // A short-range circuit (100 ohm grid resistor) keeps the fourteen tabulations quick.
    constexpr double bassman[] = { 432, 430, 100, 470, 2200, 1, 1e50, 1e50, 0, 0, 0,
                                   432, 430, 100, 470, 2200, 1, 1e50, 1e50, 0, 0, 0 };
    Stages stages(bassman, 3, -45.0, -1.06, rate, true);

    for (int type = 0; type < Stages::numValveTypes; ++type)
    {
        const PushPullPentodeCoupledStages& pair = *stages.getStages(type);
        ASSERT_NE(pair.getFirstSide().getCurves().outputVoltage, nullptr) << type;
        ASSERT_NE(pair.getSecondSide().getCurves().screenCurrent, nullptr) << type;

        // Every pair is primed at bias + its correction.
        stages.setTubeType(type);
        EXPECT_EQ(stages.processSample(0.0), 0.0) << type;
    }
}

} // namespace
