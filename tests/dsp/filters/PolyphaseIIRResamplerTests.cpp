/*
 * Checks half-band resampling by two, from coefficient design to the running filters. A Design
 * runs the coefficient designer once; its two arrays then feed an analytic all-pass model as well
 * as real upsamplers and downsamplers, so each can be judged against elliptic theory or against
 * the other. The table behind stageDesigns() is shared read-only and holds 8, 4 and 2 coefficients
 * per path at index 0, 1 and 2. Several streaming tests go through roundTrip(), which makes fresh
 * filters per call and lets their state carry over from block to block.
 */
#include "dsp/filters/PolyphaseIIR2XResampler.h"
#include "dsp/filters/PolyphaseIIRDesign.h"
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
using Upsampler = PolyphaseIIR2XUpsampler<double, 1>;
using Downsampler = PolyphaseIIR2XDownsampler<double, 1>;

// The initialiser list sizes both arrays before the constructor body hands their raw pointers to
// the designer, which needs room for n values in each. groupDelay is an expected figure typed in
// by hand, not derived from the coefficients.
struct Design
{
    double transitionBand;
    int perPath;
    double groupDelay;
    std::vector<double> path0, path1;

    Design(double tb, int n, double delay)
        : transitionBand(tb), perPath(n), groupDelay(delay), path0(static_cast<size_t>(n)),
          path1(static_cast<size_t>(n))
    {
        designHalfBandCoefficients(n, path0.data(), path1.data(), tb);
    }
};

// The stages of the oversampler, outermost first.
const std::vector<Design>& stageDesigns()
{
    // Built on the first call and kept until the program ends, so tests may hold references into
    // it. Tests also pick entries by index, so the order matters.
    static const std::vector<Design> designs{ { 0.01, 8, 5.242 }, { 0.025, 4, 3.234 }, { 0.05, 2, 1.983 } };
    return designs;
}

// Stop-band attenuation that elliptic theory promises for n coefficients per path.
double theoreticalAttenuation(double transitionBand, int n)
{
    // k is the selectivity of the elliptic prototype and q its nome, summed from the usual fast
    // series. The filter order is 4n + 1. For a band of 0.05 and n = 2: k = 0.729, q = 0.0473, a =
    // 4 * q^4.5 = 4.4e-6, which gives 53.6 dB.
    const double t = std::tan((1.0 - 2.0 * transitionBand) * Vantor::pi<double> / 4.0);
    const double k = t * t;
    const double kPrime = std::sqrt(1.0 - k * k);
    const double r = std::sqrt(kPrime);
    const double e = 0.5 * (1.0 - r) / (1.0 + r);
    const double q = e + 2.0 * std::pow(e, 5) + 15.0 * std::pow(e, 9) + 150.0 * std::pow(e, 13);
    const double a = 4.0 * std::pow(q, (4 * n + 1) / 2.0);
    return -10.0 * std::log10(a / (1.0 + a));
}

// The block sizes must add up to in.size(): a smaller sum leaves zeros at the end of the result, a
// larger one runs past the buffers.
std::vector<double> roundTrip(const Design& d, const std::vector<double>& in, std::vector<int> blockSizes)
{
    Upsampler up(d.path0.data(), d.path1.data(), d.perPath);
    Downsampler down(d.path0.data(), d.path1.data(), d.perPath);
    // Sized for the largest possible block, the whole input; every block reuses it from its start.
    std::vector<double> out(in.size()), high(2 * in.size());
    size_t start = 0;
    for (const int n : blockSizes)
    {
        up.processBlock(in.data() + start, high.data(), n);
        // The downsampler counts its input samples, hence 2 * n for n samples written.
        down.processBlock(high.data(), out.data() + start, 2 * n);
        start += static_cast<size_t>(n);
    }
    return out;
}

TEST(PolyphaseIIRDesign, CoefficientsOfTwoPerPathDesign)
{
    const auto& d = stageDesigns()[2];
    EXPECT_NEAR(d.path0[0], 0.12073, 1e-5);
    EXPECT_NEAR(d.path0[1], 0.66320, 1e-5);
    EXPECT_NEAR(d.path1[0], 0.39036, 1e-5);
    EXPECT_NEAR(d.path1[1], 0.89079, 1e-5);
}

TEST(PolyphaseIIRDesign, CoefficientsLieInUnitIntervalAndRise)
{
    for (const auto& d : stageDesigns())
    {
        double previous = 0.0;
        // Ascending order runs across the paths: path0[0], path1[0], path0[1], path1[1] and so on.
        // Each c gives an all-pass factor with poles at z^2 = -c, so c below 1 keeps them inside
        // the unit circle.
        for (int i = 0; i < d.perPath; ++i)
            for (const double c : { d.path0[static_cast<size_t>(i)], d.path1[static_cast<size_t>(i)] })
            {
                EXPECT_GT(c, previous) << d.transitionBand << " #" << i;
                EXPECT_LT(c, 1.0) << d.transitionBand << " #" << i;
                previous = c;
            }
    }
}

TEST(PolyphaseIIRDesign, DerivedCoefficientCount)
{
    struct Case
    {
        double transitionBand, attenuation;
        int expected;
    };
    // The derived counts are all even: at a band of 0.05, going from 60 to 86 dB moves from 2
    // straight to 4.
    const Case cases[] = {
        { 0.05, 20.0, 2 },  { 0.05, 53.0, 2 },   { 0.05, 60.0, 2 }, { 0.05, 86.0, 4 },
        { 0.025, 86.0, 4 }, { 0.025, 100.0, 6 }, { 0.01, 86.0, 6 }, { 0.01, 139.0, 8 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(computeHalfBandCoefficientCount(c.transitionBand, c.attenuation), c.expected)
            << c.transitionBand << ", " << c.attenuation << " dB";
        // A zero in the third field asks for the derived count. A non-zero one overrides it and is
        // taken as it is, even when odd.
        EXPECT_EQ(getCoefficientsPerPath({ c.transitionBand, c.attenuation, 0 }), c.expected);
        EXPECT_EQ(getCoefficientsPerPath({ c.transitionBand, c.attenuation, 3 }), 3);
    }
}

// (A0(z^2) + z^-1 A1(z^2)) / 2 evaluated from its all-pass factors.
std::complex<double> halfBandResponse(const Design& d, double f)
{
    // f is in cycles per sample at the higher rate. At f = 0 both branches equal 1 and the result
    // is 1; at f = 0.5, z1 = -1 but z2 = 1, so the branches are 1 and -1 and cancel.
    const auto z1 = std::polar(1.0, -2.0 * Vantor::pi<double> * f);
    const auto z2 = z1 * z1;
    std::complex<double> a0 = 1.0, a1 = z1;
    for (int i = 0; i < d.perPath; ++i)
    {
        a0 *= (d.path0[static_cast<size_t>(i)] + z2) / (1.0 + d.path0[static_cast<size_t>(i)] * z2);
        a1 *= (d.path1[static_cast<size_t>(i)] + z2) / (1.0 + d.path1[static_cast<size_t>(i)] * z2);
    }
    return (a0 + a1) / 2.0;
}

TEST(PolyphaseIIRDesign, HalfBandMeetsPassAndStopBand)
{
    for (const auto& d : stageDesigns())
    {
        // The transition band is centred on a quarter of the higher rate: 0.05 puts the edges at
        // 0.225 and 0.275.
        const double passEdge = 0.25 - d.transitionBand / 2.0, stopEdge = 0.25 + d.transitionBand / 2.0;
        const double stopLimit = std::pow(10.0, -theoreticalAttenuation(d.transitionBand, d.perPath) / 20.0);
        double worstRipple = 0.0, worstStop = 0.0;
        for (int i = 0; i <= 400; ++i)
        {
            const double magnitude = std::abs(halfBandResponse(d, passEdge * i / 400.0));
            worstRipple = std::max(worstRipple, std::abs(20.0 * std::log10(magnitude)));
            worstStop = std::max(worstStop, std::abs(halfBandResponse(d, stopEdge + (0.5 - stopEdge) * i / 400.0)));
        }
        EXPECT_LT(worstRipple, 0.001) << d.transitionBand;
        EXPECT_LT(worstStop, stopLimit * 1.01) << d.transitionBand;
        // The lower bound catches a design that is far better than needed at its worst point,
        // which would mean that its band edges are not where they were asked for.
        EXPECT_GT(worstStop, stopLimit * 0.5) << d.transitionBand << ": the design wastes its order";
    }
}

TEST(PolyphaseIIRDesign, ExpandedTransferFunctionMatchesFactors)
{
    for (const auto& d : stageDesigns())
    {
        // The common denominator has 2n factors in z^-2, so its degree is 4n, while the extra z^-1
        // takes the numerator to 4n + 1. With n = 2 both arrays have 10 entries and the
        // denominator's last one stays 0.
        const int size = 4 * d.perPath + 2;
        std::vector<double> den(static_cast<size_t>(size)), num(static_cast<size_t>(size));
        BasePolyphaseIIR2XResampler<double>::buildTransferFunction(d.perPath, d.path0.data(), d.path1.data(),
                                                                   den.data(), num.data());
        EXPECT_EQ(den[0], 1.0);
        EXPECT_EQ(den[(size_t)size - 1], 0.0);
        // Near a quarter of the rate the expanded form of the narrowest design is ill-conditioned.
        for (const double f : { 0.0, 0.0001, 0.05, 0.1, 0.45 })
        {
            // The expanded form leaves out the factor 1/2, so it is divided here. The sample rate
            // cancels; only f matters.
            const auto expanded = evaluateFrequencyResponse(den.data(), num.data(), size - 1, f * 48000.0, 48000.0);
            EXPECT_LT(std::abs(expanded / 2.0 - halfBandResponse(d, f)), 1e-9) << d.transitionBand << " at " << f;
        }
    }
}

TEST(PolyphaseIIRDesign, StopBandAttenuationFigures)
{
    // The widest stage reaches about 140 dB with its 8 coefficients per path.
    EXPECT_NEAR(theoreticalAttenuation(0.01, 8), 139.9, 0.1);
    EXPECT_NEAR(theoreticalAttenuation(0.025, 4), 86.7, 0.1);
    EXPECT_NEAR(theoreticalAttenuation(0.05, 2), 53.6, 0.1);
}

TEST(PolyphaseIIRResampler, GroupDelayOfEachStage)
{
    for (const auto& d : stageDesigns())
    {
        const Upsampler up(d.path0.data(), d.path1.data(), d.perPath);
        const Downsampler down(d.path0.data(), d.path1.data(), d.perPath);
        // Near zero frequency a factor with coefficient c delays by 2(1 - c)/(1 + c) samples at
        // the higher rate. In the two-per-path design the branches delay by 1.974 and 1.9925
        // samples, the z^-1 included, and their mean is 1.983.
        EXPECT_NEAR(up.getGroupDelay(), d.groupDelay, 1e-3) << d.transitionBand;
        EXPECT_EQ(down.getGroupDelay(), up.getGroupDelay());
    }
}

TEST(PolyphaseIIRResampler, RoundTripDelaysLowFrequenciesByGroupDelay)
{
    // Up then down delays by half the group delay twice, in samples at the lower rate.
    const double cyclesPerSample = 0.002;
    for (const auto& d : stageDesigns())
    {
        const auto out = roundTrip(d, sineWave(1.0, cyclesPerSample, 1.0, 8000), { 8000 });
        EXPECT_NEAR(toneDelay(out, cyclesPerSample, 1.0, 4000), d.groupDelay, 0.01) << d.transitionBand;
    }
}

TEST(PolyphaseIIRResampler, ConstantSettlesToSameConstant)
{
    for (const auto& d : stageDesigns())
    {
        const auto out = roundTrip(d, std::vector<double>(4000, -0.75), { 4000 });
        // The first 3000 samples are left for the start-up transient to die out; after that the
        // gain at zero frequency must be exactly one to within rounding.
        for (size_t t = 3000; t < out.size(); ++t)
            ASSERT_NEAR(out[t], -0.75, 1e-12) << d.transitionBand << " at " << t;
    }
}

TEST(PolyphaseIIRResampler, SplitBlocksGiveSameOutput)
{
    std::vector<double> in(600);
    // The click on every 17th sample adds wide-band content to the sine.
    for (size_t t = 0; t < in.size(); ++t)
        in[t] = std::sin(0.37 * static_cast<double>(t)) + (t % 17 == 0 ? 0.5 : 0.0);
    for (const auto& d : stageDesigns())
    {
        const auto whole = roundTrip(d, in, { 600 });
        // Exact equality, so the arithmetic may not depend on where a block ends. The one-sample
        // blocks check that state is handed over even after the shortest call.
        EXPECT_EQ(roundTrip(d, in, { 300, 300 }), whole) << d.transitionBand;
        EXPECT_EQ(roundTrip(d, in, { 1, 298, 1, 300 }), whole) << d.transitionBand;
    }
}

TEST(PolyphaseIIRResampler, DownsamplerStopBandOnSineSweep)
{
    // A sine in the stop band at the higher rate must come out below the design's attenuation;
    // at the stop-band edge an equiripple design reaches it.
    for (const auto& d : stageDesigns())
    {
        const double limitDb = theoreticalAttenuation(d.transitionBand, d.perPath);
        const double stopEdge = 0.25 + d.transitionBand / 2.0;
        double worstDb = -1000.0;
        for (int i = 0; i <= 40; ++i)
        {
            // Stops at 0.499, since a sine at exactly 0.5 can be sampled at its zero crossings. A
            // tone at 0.275 becomes 0.55 at the lower rate and folds to 0.45, so leakage remains
            // measurable.
            const double f = stopEdge + (0.5 - 1e-3 - stopEdge) * i / 40.0;
            // A new filter per frequency keeps the previous tone's tail out of the measurement.
            Downsampler down(d.path0.data(), d.path1.data(), d.perPath);
            const int settle = 20000, measure = 8000;
            auto high = sineWave(1.0, f, 1.0, 2 * (settle + measure));
            std::vector<double> low(static_cast<size_t>(settle + measure));
            down.processBlock(high.data(), low.data(), static_cast<int>(high.size()));
            const double db =
                decibels(std::sqrt(2.0) * rms(low, settle, settle + measure)); // against the input's level
            EXPECT_LT(db, -limitDb + 0.2) << d.transitionBand << " at " << f;
            worstDb = std::max(worstDb, db);
        }
        EXPECT_GT(worstDb, -limitDb - 1.0) << d.transitionBand;
    }
}

TEST(PolyphaseIIRResampler, ChannelsAreIndependent)
{
    const auto& d = stageDesigns()[1];
    std::vector<double> left(64), right(64);
    for (size_t t = 0; t < left.size(); ++t)
    {
        left[t] = std::sin(0.1 * static_cast<double>(t));
        right[t] = t == 3 ? 1.0 : 0.0;
    }

    Upsampler stereo(d.path0.data(), d.path1.data(), d.perPath), mono(d.path0.data(), d.path1.data(), d.perPath);
    Upsampler interrupted(d.path0.data(), d.path1.data(), d.perPath);
    std::vector<double> stereoL(128), stereoR(128), monoOut(128), otherL(128), otherR(128), junk(128);
    for (int block = 0; block < 3; ++block)
    {
        stereo.processBlock(left.data(), right.data(), stereoL.data(), stereoR.data(), 64);
        mono.processBlock(left.data(), monoOut.data(), 64);
        EXPECT_EQ(stereoL, monoOut) << block;

        // An empty stereo call and two mono calls come before the real stereo call. They may
        // change channel 1, whose output is therefore not compared, but channel 2 must have seen
        // nothing except the impulse signal.
        interrupted.processBlock(right.data(), right.data(), junk.data(), junk.data(), 0);
        interrupted.processBlock(left.data(), junk.data(), 64);
        interrupted.processBlock(left.data(), junk.data(), 64);
        interrupted.processBlock(junk.data(), right.data(), otherL.data(), otherR.data(), 64);
        EXPECT_EQ(otherR, stereoR) << "mono processing touched channel 2 in block " << block;
    }
}

TEST(PolyphaseIIRResampler, ClearStateStartsAfresh)
{
    const auto& d = stageDesigns()[0];
    std::vector<double> in(100, 1.0), high(200), first(100), again(100);
    Upsampler up(d.path0.data(), d.path1.data(), d.perPath);
    Downsampler down(d.path0.data(), d.path1.data(), d.perPath);
    up.processBlock(in.data(), high.data(), 100);
    down.processBlock(high.data(), first.data(), 200);
    // Both filters hold history, so both must be cleared; a tail left in either one would change
    // the second pass.
    up.clearState();
    down.clearState();
    up.processBlock(in.data(), high.data(), 100);
    down.processBlock(high.data(), again.data(), 200);
    EXPECT_EQ(first, again);
}

} // namespace
