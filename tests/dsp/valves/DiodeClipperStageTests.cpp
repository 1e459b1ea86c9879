#include "dsp/valves/DiodeClipperStage.h"
#include "foundation/MathConstants.h"
#include "tests/SignalHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
using namespace Vantor;

constexpr double r1 = 51000.0, r2 = 4700.0, c1 = 4.7e-8, c2 = 5.1e-11, rate = 176400.0;

constexpr double shockleyRecord[] = { 2.228224e-8, 17.691988579516337, 1.92e-7 };
const ShockleyAntiparallelDiodesCurrentModel shockley(shockleyRecord);

// A pair whose current is linear in y - x, with a different conductance per member so
// that the selected member shows in the result.
class LinearPair final : public AntiparallelDiodesCurrentModel
{
public:
    LinearPair(double symmetricG, double asymmetricG, double offset) : gs(symmetricG), ga(asymmetricG), c(offset) {}

    const double* getParameters() const noexcept override { return nullptr; }
    void symmetricCurrentAndDerivatives(double v1, double v2, double& i, double& d1, double& d2) const noexcept override
    {
        i = gs * (v2 - v1) + c;
        d2 = gs;
        d1 = -gs;
    }
    void asymmetricCurrentAndDerivatives(double v1, double v2, double& i, double& d1,
                                         double& d2) const noexcept override
    {
        i = ga * (v2 - v1) + c;
        d2 = ga;
        d1 = -ga;
    }

    double gs, ga, c;
};

// The first sample from rest solved by hand: with all history zero, Vm = x/R2 * k1 and
// the output node is linear in y.
double firstSampleFromRest(double x, double diodeG, double diodeOffset)
{
    const double gC1 = 2.0 * rate * c1, gC2 = 2.0 * rate * c2;
    const double vm = (x / r2) / (gC1 + 1.0 / r2);
    const double legCurrent = (x - vm) / r2;
    const double slope = 1.0 / r1 + gC2 + diodeG;
    return x + (legCurrent - diodeOffset) / slope;
}

std::vector<double> run(DiodeClipperStage& stage, const std::vector<double>& input)
{
    std::vector<double> out;
    for (double x : input)
        out.push_back(stage.processSample(x));
    return out;
}

TEST(DiodeClipperStage, SilenceStaysSilentFromFreshAndResetStages)
{
    DiodeClipperStage stage(&shockley, r1, r2, c1, c2, rate);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(stage.processSample(0.0), 0.0);

    run(stage, sineWave(2.0, 440.0, rate, 2000));
    stage.reset();
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(stage.processSample(0.0), 0.0) << i;
}

TEST(DiodeClipperStage, LinearLawIsSolvedExactlyInOneStepAndConfirmedInTheSecond)
{
    const LinearPair pair(2e-5, 7e-5, 1e-6);
    const struct
    {
        int kind;
        double g;
    } cases[] = { { 0, pair.gs }, { 1, pair.ga } };

    for (const auto& c : cases)
    {
        DiodeClipperStage stage(&pair, r1, r2, c1, c2, rate);
        stage.setDiodePairKind(c.kind);
        const double y = stage.processSample(0.3);
        EXPECT_NEAR(y, firstSampleFromRest(0.3, c.g, pair.c), 1e-12) << "kind " << c.kind;
        EXPECT_EQ(stage.getLastIterationCount(), 2) << "kind " << c.kind;
    }
}

TEST(DiodeClipperStage, PairKindSelectsTheMemberAndIgnoresOtherValues)
{
    const LinearPair pair(2e-5, 7e-5, 0.0);
    DiodeClipperStage stage(&pair, r1, r2, c1, c2, rate);
    EXPECT_EQ(stage.getDiodePairKind(), 0);

    const struct
    {
        int request, expected;
    } steps[] = { { 1, 1 }, { 2, 1 }, { -1, 1 }, { 0, 0 }, { 7, 0 } };
    for (const auto& s : steps)
    {
        stage.setDiodePairKind(s.request);
        EXPECT_EQ(stage.getDiodePairKind(), s.expected) << s.request;
        stage.reset();
        EXPECT_NEAR(stage.processSample(0.3), firstSampleFromRest(0.3, s.expected == 1 ? pair.ga : pair.gs, 0.0), 1e-12)
            << s.request;
    }
}

TEST(DiodeClipperStage, SettersKeepTheCircuitState)
{
    const auto input = sineWave(0.5, 300.0, rate, 400);

    // Setting the values a stage already has must not disturb its continuation.
    DiodeClipperStage plain(&shockley, r1, r2, c1, c2, rate), touched(&shockley, r1, r2, c1, c2, rate);
    for (size_t i = 0; i < input.size(); ++i)
    {
        if (i == 200)
        {
            touched.setResistance(r1);
            touched.setCapacitance(c1);
            touched.setSampleRate(rate);
        }
        ASSERT_EQ(plain.processSample(input[i]), touched.processSample(input[i])) << i;
    }
}

TEST(DiodeClipperStage, SmallSignalsSeeTheNonInvertingGain)
{
    // Below the diodes' knee the stage is the linear amplifier 1 + Z1/Z2, with Z1 = R1
    // parallel to C2 and the pair's slope at rest, Z2 = R2 + 1/(s C1): about 1 at DC,
    // about 1 + R1/R2 in the band.
    const double diodeSlope = 2.0 * (shockleyRecord[0] * shockleyRecord[1] + shockleyRecord[2]);
    const struct
    {
        double frequency;
    } cases[] = { { 30.0 }, { 1000.0 }, { 5000.0 } };
    for (const auto& c : cases)
    {
        const std::complex<double> s(0.0, 2.0 * Vantor::pi<double> * c.frequency);
        const auto z1 = 1.0 / (1.0 / r1 + diodeSlope + s * c2);
        const auto z2 = r2 + 1.0 / (s * c1);
        const double expected = std::abs(1.0 + z1 / z2);

        DiodeClipperStage stage(&shockley, r1, r2, c1, c2, rate);
        const int n = static_cast<int>(rate); // one second: the leg's time constant is 0.2 ms
        const auto out = run(stage, sineWave(1e-4, c.frequency, rate, n));
        EXPECT_NEAR(peak(out, (size_t)n / 2) / 1e-4, expected, 0.01 * expected) << c.frequency << " Hz";
    }
}

TEST(DiodeClipperStage, EdgesThatJumpAcrossTheKneeSettleInAFewIterations)
{
    // Each edge of a 2 kHz square wave moves the diode voltage from one side's conduction to the other's in a
    // sample, where a start off the last sample alone overshoots far into conduction.
    for (int kind : { 0, 1 })
    {
        DiodeClipperStage stage(&shockley, 351000.0, r2, c1, c2, rate);
        stage.setDiodePairKind(kind);
        int worst = 0;
        for (int i = 0; i < 4000; ++i)
        {
            stage.processSample((i / 44) % 2 != 0 ? 0.3 : -0.3);
            worst = std::max(worst, stage.getLastIterationCount());
        }
        EXPECT_LE(worst, 6) << "kind " << kind;
    }
}

TEST(DiodeClipperStage, LoudInputClipsToTheDiodesAndStaysFinite)
{
    for (int kind : { 0, 1 })
    {
        DiodeClipperStage stage(&shockley, r1, r2, c1, c2, rate);
        stage.setDiodePairKind(kind);
        const auto input = sineWave(5.0, 2000.0, rate, 20000);
        const auto out = run(stage, input);
        for (size_t i = 0; i < out.size(); ++i)
        {
            ASSERT_TRUE(std::isfinite(out[i])) << i;
            // The diodes hold the feedback voltage to a little over a volt either way.
            ASSERT_LT(std::abs(out[i] - input[i]), 1.5) << "kind " << kind << " sample " << i;
        }
        for (int i = 0; i < 100; ++i)
            stage.processSample(1e6 * ((i & 1) ? 1.0 : -1.0));
        EXPECT_TRUE(std::isfinite(stage.processSample(0.0)));

        // A sample that is not a number gives 0 and leaves the stage at rest, not poisoned.
        run(stage, input);
        for (double bad : { std::nan(""), HUGE_VAL, -HUGE_VAL })
        {
            EXPECT_EQ(stage.processSample(bad), 0.0) << bad;
            for (int i = 0; i < 16; ++i)
                ASSERT_EQ(stage.processSample(0.0), 0.0) << "kind " << kind << " after " << bad;
        }
    }
}

} // namespace

TEST(DiodeClipperStage, SlowInputStartsWithinTheToleranceNearlyEverySample)
{
    // A slow sine moves the diode voltage a little each sample, and the start off the last solution lands within the
    // tolerance: fewer than one sample in ten takes a second iterate (a start that stops at second order takes one
    // in eight or more).
    for (int kind : { 0, 1 })
    {
        DiodeClipperStage stage(&shockley, 351000.0, r2, c1, c2, rate);
        stage.setDiodePairKind(kind);
        const auto input = sineWave(0.1, 440.0, rate, 20000);
        long iterations = 0;
        for (double x : input)
        {
            stage.processSample(x);
            iterations += stage.getLastIterationCount();
        }
        EXPECT_LT((double)iterations / (double)input.size(), 1.1) << "kind " << kind;
    }
}

TEST(DiodeClipperStage, RateChangeAndBackMidSignalKeepsTheCapacitorsState)
{
    const auto input = sineWave(0.5, 440.0, rate, 1000);
    DiodeClipperStage steady(&shockley, r1, r2, c1, c2, rate), changed(&shockley, r1, r2, c1, c2, rate);
    for (size_t i = 0; i < input.size(); ++i)
    {
        if (i == 500)
        {
            changed.setSampleRate(2.0 * rate);
            changed.setSampleRate(rate);
        }
        ASSERT_NEAR(changed.processSample(input[i]), steady.processSample(input[i]), 1e-12) << i;
    }
}

namespace
{
// The stage as its circuit reads, sample by sample: the R2-C1 leg solved directly, then plain Newton on the output
// node's current balance from the prediction 2 y' - y'', through the pair's generic current call, for as long as it
// takes (from far in conduction it crawls back by about 1/k a step).
struct PlainNewtonClipper
{
    double processSample(double x)
    {
        const double gC1 = 2.0 * rate * c1, gC2 = 2.0 * rate * c2, k1 = 1.0 / (gC1 + 1.0 / r2);
        const double vm = (x / r2 + gC1 * vmPrevious + iC1) * k1;
        double y = 2.0 * yPrevious - yOlder;
        converged = false;
        for (int iteration = 0; iteration < 100000 && !converged; ++iteration)
        {
            double id, didX, didY;
            if (kind == 1)
                shockley.asymmetricCurrentAndDerivatives(x, y, id, didX, didY);
            else
                shockley.symmetricCurrentAndDerivatives(x, y, id, didX, didY);
            const double feedback = gC2 * ((y - x) - (yPrevious - xPrevious)) - iC2;
            const double f = (y - x) / r1 + feedback + id - (x - vm) / r2;
            const double delta = f / (1.0 / r1 + gC2 + didY);
            y -= delta;
            converged = std::abs(delta) <= 1e-6;
        }
        iC2 = gC2 * ((y - x) - (yPrevious - xPrevious)) - iC2;
        iC1 = gC1 * (vm - vmPrevious) - iC1;
        yOlder = yPrevious;
        vmPrevious = vm;
        xPrevious = x;
        yPrevious = y;
        return y;
    }

    double r1;
    int kind;
    bool converged = false;
    double vmPrevious = 0.0, xPrevious = 0.0, yPrevious = 0.0, yOlder = 0.0, iC1 = 0.0, iC2 = 0.0;
};
} // namespace

// The Shockley pair's own solve (a start from the residual's inverse series, bounds on long steps, its exponentials
// stepped) lands where plain Newton on the circuit lands, for either pair, soft and hard drive, quiet and loud input.
TEST(DiodeClipperStage, ShockleySolveLandsWherePlainNewtonDoes)
{
    std::vector<double> input = sineWave(0.02, 440.0, rate, 6000);
    for (double x : sineWave(3.0, 1500.0, rate, 6000))
        input.push_back(x);
    for (int i = 0; i < 4000; ++i)
        input.push_back((i / 44) % 2 != 0 ? 0.6 : -0.4);

    for (int kind : { 0, 1 })
        for (double feedback : { r1, 351000.0 })
        {
            DiodeClipperStage stage(&shockley, feedback, r2, c1, c2, rate);
            stage.setDiodePairKind(kind);
            PlainNewtonClipper plain{ feedback, kind };
            for (size_t i = 0; i < input.size(); ++i)
            {
                ASSERT_NEAR(stage.processSample(input[i]), plain.processSample(input[i]), 1e-9)
                    << "kind " << kind << ", R1 " << feedback << ", sample " << i;
                ASSERT_TRUE(plain.converged) << i;
            }
        }
}
