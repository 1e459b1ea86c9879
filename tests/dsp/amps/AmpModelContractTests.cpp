// What every amp model promises through its frame, run for each model: rest after settling in every
// path and valve type, a reset that returns to that rest, finite output whatever the knobs say, empty
// blocks that change nothing, clamped selections, and stages that follow the rate with their crossfades
// kept in milliseconds. Every model of the slot table runs it.

#include "dsp/amps/AmpSlotTable.h"
#include "foundation/MathConstants.h"
#include "tests/SignalHelpers.h"
#include "tests/dsp/amps/AmpModelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace Vantor;

namespace
{
// What a loud signal through every setting stays below.
template <typename Model>
constexpr double outputBound = 1.0;

// Its power stage's 463 V swing, through the gains after it (4, 1.75, a 50 Hz boost of 1.41 and the
// output gain 0.001), reaches about 4.6.
template <>
constexpr double outputBound<BassAmp> = 5.0;

template <typename Model>
class AmpModelContract : public AmpModelFixture<Model>
{
protected:
    // The model's constants under one name, which each test reaches through TestFixture, so that a
    // test body need not name the model type.
    struct Traits
    {
        static constexpr int pentodesType = Model::pentodesType;
        static constexpr int biasMain = Model::biasMain;
        // The leading :: reaches the variable template outside the class; without it the name
        // would mean this member itself.
        static constexpr double outputBound = ::outputBound<Model>;
    };
};

using ModelTypes = AmpSlotTable::Models<::testing::Types>;
TYPED_TEST_SUITE(AmpModelContract, ModelTypes);
} // namespace

TYPED_TEST(AmpModelContract, SilenceGivesSilenceAfterSettlingInEveryPathValveTypeAndRate)
{
    using Traits = typename TestFixture::Traits;
    auto& model = this->amp();
    EXPECT_GT(model.getSettlePasses(), 0);
    // Settling runs at a quarter of the 44.1 kHz the model is built with, so this is the pass
    // count at which it gives up. Staying strictly below it shows that the model came to rest by
    // itself.
    EXPECT_LT(model.getSettlePasses(), (int)(AmpModelFrame::settleLimitSeconds * 44100.0f / 4.0f));
    for (float rate : { 176400.0f, 192000.0f, 44100.0f })
        for (float bias : { 0.27f, 0.5f, 1.0f })
            for (float type : { 0.0f, 0.5f, 1.0f })
                for (float channel : { 1.0f, 0.0f })
                {
                    // The reset comes after the rate and all three settings, so the rest that is
                    // checked is the one for this combination and no signal or glide from the one
                    // before is left in it. The three type values select types 0, 1 and 2.
                    model.setSampleRate(rate);
                    model.setParameterValue(Traits::pentodesType, type);
                    model.setParameterValue(Traits::biasMain, bias);
                    model.setParameterValue(model.getChannelParameter(), channel);
                    model.reset();
                    EXPECT_LT(peak(this->run(std::vector<double>(4096, 0.0))), 1e-9)
                        << rate << " Hz, bias " << bias << ", type " << type << ", channel " << channel;
                }
}

TYPED_TEST(AmpModelContract, ResetReturnsEveryStageToTheSettledState)
{
    auto& model = this->amp();
    const auto probe = sineWave(0.3, 220.0, 176400.0, 6000);
    for (float channel : { 1.0f, 0.0f })
    {
        model.setParameterValue(model.getChannelParameter(), channel);
        this->run(std::vector<double>(40000, 0.0)); // glides and crossfades end
        model.reset();
        // The first run gives the reference from a fresh reset. The louder tone at another
        // frequency then moves the stages away from rest, and the second reset has to undo all of
        // it. The comparison is exact, without a tolerance, so even a small remainder in one
        // stage's state fails the test.
        const auto first = this->run(probe);
        this->run(sineWave(0.9, 97.0, 176400.0, 20000));
        model.reset();
        EXPECT_EQ(this->run(probe), first) << channel;
    }
}

TYPED_TEST(AmpModelContract, NonNumberParametersKeepTheOutputFinite)
{
    auto& model = this->amp();
    // Starts at 1 because parameter 0 is the status, where a non-number selects Bypassed and the
    // run would no longer exercise the chain. The values stay in place together, so the run below
    // has every other parameter at NAN at once.
    for (int i = 1; i < model.getNumParameters(); ++i)
        model.setParameterValue(i, NAN);
    for (const double y : this->run(sineWave(0.5, 300.0, 176400.0, 20000)))
        ASSERT_TRUE(std::isfinite(y));
}

// Every parameter swept over its range while a loud signal plays, at the rates the processor runs the
// models at (44.1 and 48 kHz four times over, 96 kHz twice): the output stays finite and bounded.
TYPED_TEST(AmpModelContract, SweepingEveryParameterNeverRunsAway)
{
    using Traits = typename TestFixture::Traits;
    auto& model = this->amp();
    std::vector<double> input(2048);
    for (float rate : { 176400.0f, 192000.0f })
    {
        model.setSampleRate(rate);
        model.reset();
        // The two tones can add up to 3.0 at most, and the buffer is refilled for each rate so
        // that they keep their frequencies.
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = 2.0 * std::sin(2.0 * Vantor::pi<double> * 330.0 * static_cast<double>(i) / rate) +
                       std::sin(2.0 * Vantor::pi<double> * 2900.0 * static_cast<double>(i) / rate);
        for (int p = 1; p < model.getNumParameters(); ++p)
        {
            for (float value : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
            {
                // There is no reset between values, so each one takes effect on stages still
                // charged by the block before, and its glide or crossfade runs under the loud
                // signal.
                model.setParameterValue(p, value);
                const auto output = this->run(input);
                ASSERT_TRUE(std::all_of(output.begin(), output.end(), [](double y) { return std::isfinite(y); }))
                    << "parameter " << p << " at " << value << ", " << rate << " Hz";
                ASSERT_LT(peak(output), Traits::outputBound)
                    << "parameter " << p << " at " << value << ", " << rate << " Hz";
            }
            // Back to the saved value before the next parameter moves, so a failure names the one
            // parameter that caused it.
            model.setParameterValue(p, model.getParameterSavedValue(p));
        }
    }
}

// Every parameter but "Status" set from another thread while audio runs: the hand-overs keep the
// output finite (and, under ThreadSanitizer, free of data races).
TYPED_TEST(AmpModelContract, ParametersSetFromAnotherThreadWhileAudioRuns)
{
    auto& model = this->amp();
    std::atomic<bool> done{ false };
    std::atomic<int> sweeps{ 0 };
    std::thread automation(
        [&]
        {
            // The step of 1/16 is exact in a float, so v reaches 1.0 after 16 steps and then wraps
            // to 0. The counter goes up after each value has been given to all the parameters, not
            // after each full ramp, so 20 counts are one ramp of 17 values and the start of the
            // next.
            for (float v = 0.0f; !done.load(); v = v >= 1.0f ? 0.0f : v + 0.0625f, sweeps.fetch_add(1))
                for (int i = 1; i < model.getNumParameters(); ++i)
                    model.setParameterValue(i, v);
        });
    // Collected in a flag and checked after the join: a failing ASSERT in the loop would return
    // from the test with the thread still joinable, and destroying it would end the whole program.
    bool finite = true;
    std::vector<double> input(256);
    // Both conditions must be met before the loop ends. With a block count alone, the audio could
    // be over before the other thread had started, and nothing would have run side by side.
    for (int block = 0; block < 100 || sweeps.load() < 20; ++block)
    {
        // The phase carries on from block to block, so the input itself has no steps at the block
        // joins.
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = 0.3 * std::sin(0.02 * static_cast<double>(block * 256 + static_cast<int>(i)));
        for (const double y : this->run(input))
            finite = finite && std::isfinite(y);
    }
    // The flag must be set before the join, or the thread would loop forever. The join must come
    // before the return, because the thread uses locals of this test by reference.
    done = true;
    automation.join();
    EXPECT_TRUE(finite);
}

TYPED_TEST(AmpModelContract, SelectionsAreClampedAndANonNumberCountsAsZero)
{
    using Traits = typename TestFixture::Traits;
    auto& model = this->amp();
    struct Case
    {
        float value;
        int expected;
    };
    for (const Case& c : { Case{ 0.5f, 1 }, Case{ 0.4999f, 0 }, Case{ 1.0f, 1 }, Case{ 0.0f, 0 }, Case{ NAN, 0 },
                           Case{ 3.0f, 1 }, Case{ -2.0f, 0 } })
    {
        model.setParameterValue(model.getChannelParameter(), c.value);
        // A model with a single path has only channel 0, so the expected 1 is lowered to 0 for it.
        EXPECT_EQ(model.getChannel(), std::min(c.expected, model.getNumPaths() - 1)) << c.value;
    }
    // The three types share the range in thirds, with values tried close to both boundaries:
    // 0.3333 still gives type 0 and 0.34 gives type 1, while 0.6667 already gives type 2. The full
    // 1.0 must stay at 2 rather than reach a fourth type.
    for (const Case& c : { Case{ 0.3333f, 0 }, Case{ 0.34f, 1 }, Case{ 0.6667f, 2 }, Case{ 1.0f, 2 }, Case{ -1.0f, 0 },
                           Case{ NAN, 0 }, Case{ 9.0f, 2 } })
    {
        model.setParameterValue(Traits::pentodesType, c.value);
        EXPECT_EQ(model.getPowerStage().getTubeType(), c.expected) << c.value;
    }
    for (const Case& c : { Case{ 0.5f, AudioProcessor::Active }, Case{ 0.49f, AudioProcessor::Bypassed },
                           Case{ NAN, AudioProcessor::Bypassed }, Case{ 1.0f, AudioProcessor::Active } })
    {
        model.setParameterValue(0, c.value);
        EXPECT_EQ(model.getProcessingState(), c.expected) << c.value;
    }
}

// The frame takes the last four parameters as the power stage's, so each model must end its list with them.
TYPED_TEST(AmpModelContract, TheLastFourParametersReachThePowerStage)
{
    using Traits = typename TestFixture::Traits;
    auto& model = this->amp();
    // These two positions leave exactly the three biases between them, at biasMain + 0 to 2, which
    // the loop below relies on. ASSERT ends the test here if the list is ordered otherwise, since
    // the indices would then mean something else.
    ASSERT_EQ(Traits::biasMain, model.getNumParameters() - 4);
    ASSERT_EQ(Traits::pentodesType, model.getNumParameters() - 1);
    const auto& power = model.getPowerStage();
    const auto biases = [&power] {
        return std::vector<double>{ power.getGridBias(), power.getFirstOffset(), power.getSecondOffset() };
    };
    for (int k = 0; k < 3; ++k)
    {
        // Takes the values before the change and replaces only entry k with what it became, so the
        // last comparison fails if a neighbour moved as well. The values are read right after the
        // set, with no audio in between, so the change has to reach the power stage at once.
        auto expected = biases();
        model.setParameterValue(Traits::biasMain + k, 0.9f);
        const auto moved = biases();
        EXPECT_NE(moved[(size_t)k], expected[(size_t)k]) << "bias parameter " << k;
        expected[static_cast<size_t>(k)] = moved[static_cast<size_t>(k)];
        EXPECT_EQ(moved, expected) << "bias parameter " << k << " moves only its own value";
    }
}

TYPED_TEST(AmpModelContract, AnEmptyBlockChangesNothing)
{
    auto& model = this->amp();
    const auto first = sineWave(0.4, 196.0, 176400.0, 3000);
    const auto second = sineWave(0.4, 261.6, 176400.0, 3000);
    this->run(std::vector<double>(40000, 0.0));
    model.reset();
    this->run(first);
    // The reference is the second tone straight after the first. Below, the same sequence gets an
    // empty block at the join, where the stages hold the charge of a playing signal and a
    // disturbed state would show in the output.
    const auto expected = this->run(second);

    model.reset();
    this->run(first);
    // The 7.0 marks the output as untouched; a write of even one sample would replace it.
    double in = 1.0, out = 7.0;
    model.processMono(&in, &out, 0);
    EXPECT_EQ(out, 7.0);
    EXPECT_EQ(this->run(second), expected);
}

// Each path runs stage by stage over its block: sample by sample (blocks of one) and in longer blocks it gives the
// same output bit for bit, with every stage's state carried from block to block.
TYPED_TEST(AmpModelContract, EveryPathGivesTheSameOutputWhateverTheBlocks)
{
    auto& model = this->amp();
    std::vector<double> input = sineWave(2.0, 196.0, 176400.0, 5000);
    // The level alternates every 1000 samples between 2.0 and 0.2, so the stages are driven hard
    // and then recover, and they carry a changing state across the block borders.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] *= (i / 1000) % 2 != 0 ? 0.1 : 1.0;
    const auto runInBlocks = [&model, &input](int blockSize)
    {
        model.reset();
        std::vector<double> output(input.size());
        for (size_t start = 0; start < input.size(); start += static_cast<size_t>(blockSize))
        {
            // The last block takes what is left: 5000 samples in blocks of 7 end with 2, and in
            // blocks of 512 with 392.
            const int n = static_cast<int>(std::min(static_cast<size_t>(blockSize), input.size() - start));
            model.processMono(input.data() + start, output.data() + start, n);
        }
        return output;
    };
    for (int path = 0; path < model.getNumPaths(); ++path)
    {
        if (model.getNumPaths() > 1)
            model.setParameterValue(model.getChannelParameter(), static_cast<float>(path));
        // Lets the glides and crossfades of the path change end before the reference is taken, so
        // that all the runs start from the same settings.
        this->run(std::vector<double>(40000, 0.0));
        const std::vector<double> expected = runInBlocks(1);
        // Guards the comparison below, which two silent outputs would pass as well.
        EXPECT_GT(peak(expected), 1e-3) << "path " << path;
        for (const int blockSize : { 7, 512 })
        {
            const std::vector<double> actual = runInBlocks(blockSize);
            for (size_t i = 0; i < input.size(); ++i)
                ASSERT_EQ(expected[i], actual[i]) << "path " << path << ", blocks of " << blockSize << ", sample " << i;
        }
    }
}

TYPED_TEST(AmpModelContract, EveryStageFollowsTheRateAndCrossfadesKeepTenMilliseconds)
{
    auto& model = this->amp();
    ASSERT_GT(model.getNumStages(), 0);
    struct Case
    {
        float rate;
        int length;
    };
    // Ten milliseconds in samples, rounded to the nearest: 22050 Hz gives 220.5 and so 221. The
    // rates go up and down, so lengths must be worked out anew at each change.
    for (const Case& c : { Case{ 44100.0f, 441 }, Case{ 192000.0f, 1920 }, Case{ 22050.0f, 221 },
                           Case{ 176400.0f, 1764 }, Case{ 48000.0f, 480 }, Case{ 96000.0f, 960 } })
    {
        model.setSampleRate(c.rate);
        EXPECT_EQ(model.getPowerStage().getSampleRate(), (double)c.rate);
        int crossfading = 0;
        for (int i = 0; i < model.getNumStages(); ++i)
        {
            EXPECT_EQ(model.getStageSampleRate(i), (double)c.rate) << "stage " << i;
            const int length = model.getStageCrossfadeLength(i);
            // A negative length marks a stage without a crossfade. The count makes sure that at
            // least one stage was really measured.
            if (length >= 0)
            {
                ++crossfading;
                EXPECT_EQ(length, c.length) << "stage " << i << " at " << c.rate;
            }
        }
        EXPECT_GT(crossfading, 0);
    }
}

// The settle step itself, on a probe whose chain reports what the test decides.
namespace
{
class SettleProbe final : public AmpModelFrame
{
public:
    SettleProbe(std::function<double(int pass, int path)> chainOutput)
        : AmpModelFrame("Probe", 5, 44100.0f, spec()), output(std::move(chainOutput))
    {
        defineParameters({ { "Status", 1.0f } });
        // Settles in the constructor's body, when the members have their initial values and output
        // holds the test's function, both of which processChain needs. The class is final, so the
        // overrides below are the ones called. The list gives the order of the paths within a
        // pass.
        settleToSteadyState({ 1, 0 });
    }

    float rateSeen = 0.0f;
    int stores = 0;
    std::vector<int> pathsSeen;

protected:
    void processChain(const double*, double* y, int n, int path) noexcept override
    {
        rateSeen = getSampleRate();
        // The first four calls are enough to show the path order over two passes, and the list
        // stays short when settling runs to its limit.
        if (pathsSeen.size() < 4)
            pathsSeen.push_back(path);
        // The whole block holds one value, chosen from the current pass and path, so the test
        // alone decides when a path counts as resting.
        for (int i = 0; i < n; ++i)
            y[i] = output(getSettlePasses(), path);
    }
    void storeSettledState() override { ++stores; }
    void knobChanged(int, float) override {}

private:
    // Static because it is called for the base class's constructor argument, before the object
    // exists.
    static ModelSpec spec()
    {
        PentodeCircuit tube;
        tube.plateSupplyVoltage = 467.0;
        tube.screenSupplyVoltage = 464.0;
        tube.gridResistance = 5600.0;
        tube.screenResistance = 1000.0;
        tube.plateResistance = 2200.0;
        tube.cathodeResistance = 1.0;
        return { 1.0, 0, -1, { tube } };
    }

    std::function<double(int, int)> output;
};
} // namespace

TEST(AmpModelFrame, SettleEndsWhenEveryPathRestsOnANonNumberOrAtItsLimit)
{
    struct Case
    {
        std::function<double(int, int)> output;
        int passes;
    };
    const int limit = static_cast<int>(AmpModelFrame::settleLimitSeconds * 11025.0f);
    const Case cases[] = {
        { [](int pass, int) { return pass >= 37 ? 1e-10 : 1.0; }, 37 },
        { [](int pass, int path) { return path == 1 || pass >= 12 ? 0.0 : 1.0; }, 12 }, // both paths must rest
        { [](int pass, int) { return pass == 5 ? NAN : 1.0; }, 5 },
        { [](int, int) { return 1.0; }, limit },
    };
    for (const auto& c : cases)
    {
        SettleProbe probe(c.output);
        // Whichever way settling ends, it ran at a quarter of the rate, the full rate is back
        // afterwards and the settled state was stored exactly once.
        EXPECT_EQ(probe.getSettlePasses(), c.passes);
        EXPECT_EQ(probe.rateSeen, 11025.0f);
        EXPECT_EQ(probe.getSampleRate(), 44100.0f);
        EXPECT_EQ(probe.stores, 1);
        EXPECT_EQ(probe.pathsSeen, (std::vector<int>{ 1, 0, 1, 0 }));
    }
}
