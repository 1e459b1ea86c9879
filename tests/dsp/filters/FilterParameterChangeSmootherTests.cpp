/*
 * Checks that a new parameter target reaches the wrapped filter as a gradual glide, with the
 * coefficients recomputed on the way. makeSmoother puts a low-pass at a known knob position and
 * hands it to the smoother; setTargetParameter then starts a glide, and processing samples moves
 * it on. Results are read back through getFilter: parameter values, coefficients and the
 * recomputation count. The expected step counts follow from a step that closes one hundredth of
 * the remaining distance, repeated until less than 0.001 is left.
 */
#include "dsp/filters/FilterParameterChangeSmoother.h"
#include "foundation/MathConstants.h"

#include "dsp/filters/ParametricIIRFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace Vantor;

// The smoothed filter types of the amplifier models compile.
template class Vantor::FilterParameterChangeSmoother<double, ParametricIIRFilter<double, 2, 1, TDFII, 0>>;
// Explicit instantiation compiles the member functions of the class template even where no test
// calls them.
template class Vantor::FilterParameterChangeSmoother<double, ParametricIIRFilter<double, 4, 2, TDFII, 0>>;
template class Vantor::FilterParameterChangeSmoother<double, ParametricIIRFilter<double, 5, 1, TDFII, 0>>;

namespace
{

// A second-order low-pass whose corner and damping follow the knobs; counts its recomputations.
template <int P>
class KnobLowPass : public ParametricIIRFilter<double, 2, P, TDFII>
{
public:
    // The announcement waits for this constructor body because a virtual call from a base
    // constructor would not reach the override below, and the counter would not be initialised
    // yet.
    explicit KnobLowPass(float rate) : ParametricIIRFilter<double, 2, P, TDFII>(rate) { this->announceParameters(); }

    void computeCoefficients() override
    {
        ++computations;
        // Knob 0 moves the corner from 200 Hz to 2200 Hz, so 0.5 gives 1200 Hz. With two knobs the
        // second sets Q between 0.5 and 1.5; with one knob Q stays at 0.7.
        const double w = Vantor::twoPi<double> * (200.0 + 2000.0 * this->getParameter(0));
        const double q = P > 1 ? 0.5 + this->getParameter(P - 1) : 0.7;
        // Coefficients stand in ascending powers of s: 1 / (1 + s/(q w) + s^2/w^2), which has unit
        // gain at DC.
        this->analogDenominator = { 1.0, 1.0 / (q * w), 1.0 / (w * w) };
        this->analogNumerator = { 1.0, 0.0, 0.0 };
        this->updateDigitalCoefficients();
    }

    // Construction and the start values already raise this count, so tests compare it with a value
    // taken just before the glide.
    int computations = 0;
};

template <int P>
using Smoother = FilterParameterChangeSmoother<double, KnobLowPass<P>>;

template <int P>
std::unique_ptr<Smoother<P>> makeSmoother(float rate, float start = 0.5f)
{
    // The start values go in before the smoother takes ownership, so a later glide begins at them
    // with matching coefficients.
    auto filter = std::make_unique<KnobLowPass<P>>(rate);
    for (int i = 0; i < P; ++i)
        filter->setParameter(i, start, true);
    // 0.001 is the distance at which a parameter counts as arrived, 0.01 the share of the
    // remaining distance covered per step.
    return std::make_unique<Smoother<P>>(std::move(filter), 0.001f, 0.01f);
}

double input(int n)
{
    // The click on every 17th sample adds broadband content to the slow sine.
    return std::sin(0.02 * n) + (n % 17 == 0 ? 0.5 : 0.0);
}

// Glide steps until the smoother stops, one sample per step at 44.1 kHz.
template <int P>
int stepsToArrive(Smoother<P>& smoother, int limit = 10000)
{
    // An idle smoother gives 0. A glide that does not end gives the limit instead of hanging the
    // test.
    int steps = 0;
    while (smoother.isSmoothing() && steps < limit)
    {
        smoother.processSample(0.0);
        ++steps;
    }
    return steps;
}

} // namespace

TEST(FilterParameterChangeSmoother, IdleSmootherIsTheBareFilter)
{
    // Both filters sit at knob 0.5, the default of the bare one, so the outputs can be compared
    // exactly.
    auto smoother = makeSmoother<1>(48000.0f);
    KnobLowPass<1> bare(48000.0f);
    for (int n = 0; n < 200; ++n)
        EXPECT_EQ(bare.processSample(input(n)), smoother->processSample(input(n)));
    EXPECT_FALSE(smoother->isSmoothing());
    EXPECT_EQ(48000.0f, smoother->getSampleRate());
}

TEST(FilterParameterChangeSmoother, FullRangeGlideTakes688Steps)
{
    auto smoother = makeSmoother<1>(44100.0f, 0.0f);
    smoother->setTargetParameter(0, 1.0f);
    // After n steps 0.99^n of the distance is left: about 0.001003 at 687 and 0.000993 at 688, the
    // first value under the threshold.
    EXPECT_EQ(688, stepsToArrive(*smoother));

    const float reached = smoother->getFilter().getParameter(0);
    EXPECT_NEAR(0.99901f, reached, 1e-5f);
    // The parameter rests where the glide stopped; it is not snapped to the target.
    EXPECT_LT(reached, 1.0f);

    KnobLowPass<1> atReached(44100.0f);
    // The final coefficients must belong to the value reached, not to the step before it.
    atReached.setParameter(0, reached, true);
    EXPECT_EQ(atReached.digitalDenominator, smoother->getFilter().digitalDenominator);
}

// Blocks that start, cross and follow the end of a 688-step glide.
TEST(FilterParameterChangeSmoother, BlocksGiveTheSampleBySampleOutputThroughAGlide)
{
    auto samples = makeSmoother<1>(44100.0f, 0.0f), blocks = makeSmoother<1>(44100.0f, 0.0f);
    samples->setTargetParameter(0, 1.0f);
    blocks->setTargetParameter(0, 1.0f);
    int n = 0;
    // The running totals are 1, 101, 101, 601, 801 and 865, so the glide ends inside the block of
    // 200 and the last block runs idle. The empty block must change nothing.
    for (int length : { 1, 100, 0, 500, 200, 64 })
    {
        std::vector<double> expected, block;
        for (int i = 0; i < length; ++i, ++n)
        {
            expected.push_back(samples->processSample(input(n)));
            block.push_back(input(n));
        }
        blocks->processBlock(block.data(), block.data(), length);
        ASSERT_EQ(expected, block) << n;
        ASSERT_EQ(samples->isSmoothing(), blocks->isSmoothing()) << n;
        ASSERT_EQ(samples->getFilter().getParameter(0), blocks->getFilter().getParameter(0)) << n;
    }
    EXPECT_FALSE(blocks->isSmoothing());
}

TEST(FilterParameterChangeSmoother, TargetEqualToTheValueStillTakesOneStep)
{
    auto smoother = makeSmoother<1>(44100.0f);
    const int before = smoother->getFilter().computations;
    // Setting a target starts a glide without comparing it with the current value; the first step
    // then finds the parameter arrived, at the cost of one recomputation.
    smoother->setTargetParameter(0, 0.5f);
    EXPECT_EQ(1, stepsToArrive(*smoother));
    EXPECT_EQ(before + 1, smoother->getFilter().computations);
}

TEST(FilterParameterChangeSmoother, UpdateIntervalFollowsTheRate)
{
    struct Case
    {
        float rate;
        int interval;
    };
    // The interval is the rate over 44.1 kHz, cut to a whole number and at least 1: 192000 / 44100
    // = 4.35 gives 4. This keeps the glide time similar across rates.
    for (const auto& c :
         { Case{ 22050.0f, 1 }, Case{ 44100.0f, 1 }, Case{ 88200.0f, 2 }, Case{ 176400.0f, 4 }, Case{ 192000.0f, 4 } })
    {
        auto smoother = makeSmoother<1>(44100.0f);
        smoother->setSampleRate(c.rate);
        EXPECT_EQ(c.interval, smoother->getUpdateInterval()) << c.rate;
        EXPECT_EQ(c.interval, makeSmoother<1>(c.rate)->getUpdateInterval()) << c.rate;
    }

    // At 88.2 kHz a step comes every second sample, the first at the next even count.
    auto smoother = makeSmoother<1>(88200.0f);
    const int before = smoother->getFilter().computations;
    smoother->setTargetParameter(0, 0.0f);
    for (int n = 0; n < 10; ++n)
        smoother->processSample(0.0);
    // Ten samples at interval 2 make five steps, far too few to end the glide from 0.5 to 0.
    EXPECT_EQ(before + 5, smoother->getFilter().computations);
}

TEST(FilterParameterChangeSmoother, ResetClearsTheFilterAndTheGlideGoesOn)
{
    auto smoother = makeSmoother<1>(44100.0f, 0.0f);
    for (int n = 0; n < 50; ++n)
        smoother->processSample(input(n));
    smoother->setTargetParameter(0, 1.0f);
    for (int n = 0; n < 100; ++n)
        smoother->processSample(input(n));

    smoother->reset();
    EXPECT_TRUE(smoother->isSmoothing());
    EXPECT_EQ(0.0, smoother->getFilter().realization.state[0]);
    EXPECT_EQ(0.0, smoother->getFilter().realization.state[1]);
    // Of the 688 steps 100 were taken before the reset, so 588 remain: reset clears the signal
    // state but not the glide position.
    EXPECT_EQ(588, stepsToArrive(*smoother));
}

TEST(FilterParameterChangeSmoother, GlideEndsWhenEveryParameterHasArrived)
{
    auto smoother = makeSmoother<2>(44100.0f, 0.5f);
    smoother->setTargetParameter(0, 0.502f); // within the threshold after 69 steps
    smoother->setTargetParameter(1, 1.0f);   // needs 622
    const int steps = stepsToArrive(*smoother);
    // At 600 steps the second parameter is still about 0.0012 away. The first has by then shrunk
    // its gap of 0.002 to about 0.000005, which the tight tolerance below tells apart from
    // stopping at the threshold.
    EXPECT_GT(steps, 600);
    EXPECT_NEAR(1.0f, smoother->getFilter().getParameter(1), 0.001f);
    // The first parameter kept moving toward its target meanwhile.
    EXPECT_NEAR(0.502f, smoother->getFilter().getParameter(0), 1e-5f);
}

TEST(FilterParameterChangeSmoother, TargetsFromAnotherThreadWhileProcessing)
{
    auto smoother = makeSmoother<2>(176400.0f);
    std::atomic<bool> done{ false };
    std::thread parameterThread(
        [&]
        {
            // The parameter index alternates while the value cycles through 0 to 1 in tenths; as 2
            // and 11 share no factor, both parameters get all eleven values.
            for (int k = 0; !done.load(); ++k)
            {
                smoother->setTargetParameter(k % 2, static_cast<float>(k % 11) / 10.0f);
                std::this_thread::yield();
            }
            smoother->setTargetParameter(0, 0.25f);
            smoother->setTargetParameter(1, 0.75f);
        });

    double sum = 0.0;
    for (int n = 0; n < 100000; ++n)
        sum += smoother->processSample(input(n));
    // The thread sets its final targets after it sees the flag, and the join makes sure they are
    // in place before the glide is run out below.
    done = true;
    parameterThread.join();
    // One NaN or infinite output would carry through the sum, so a single check covers the whole
    // run.
    EXPECT_TRUE(std::isfinite(sum));

    // The last targets are never lost, whenever they arrived.
    for (int n = 0; n < 20000 && smoother->isSmoothing(); ++n)
        smoother->processSample(0.0);
    EXPECT_NEAR(0.25f, smoother->getFilter().getParameter(0), 0.001f);
    EXPECT_NEAR(0.75f, smoother->getFilter().getParameter(1), 0.001f);
}
