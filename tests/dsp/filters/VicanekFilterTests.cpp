/*
 * Checks a second-order filter's coefficient design and its sample-by-sample processing. A helper
 * fills in the parameters and calls update(), which turns them into numerator and denominator
 * coefficients. The tests then read those coefficients, compute the frequency response from them,
 * or feed samples through processSample(). Exact comparisons stand where two paths must agree bit
 * for bit, tolerances where the design only approximates its target or rounding differs.
 */
#include "dsp/filters/VicanekFilter.h"
#include "foundation/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{

using Filter = Vantor::VicanekFilter<double>;

// update() has to come last, since it derives the coefficients from the fields set before it. mix
// and outputGain keep their defaults, so a test that needs them sets them afterwards.
Filter design(int type, float rate, float frequency, float q, float gain = 1.0f)
{
    Filter f;
    f.type = type;
    f.sampleRate = rate;
    f.frequency = frequency;
    f.q = q;
    f.gain = gain;
    f.update();
    return f;
}

// Evaluates the transfer function on the unit circle, with z1 = e^(-jw) as the one-sample delay.
// The leading denominator coefficient is taken as 1, and mix plays no part. At 0 Hz z1 is 1, which
// leaves |(b0 + b1 + b2) / (1 + a1 + a2)|.
double magnitudeAt(const Filter& f, double hz)
{
    const auto z1 = std::polar(1.0, -2.0 * Vantor::pi<double> * hz / static_cast<double>(f.sampleRate));
    return std::abs((f.b0 + f.b1 * z1 + f.b2 * z1 * z1) / (1.0 + f.a1 * z1 + f.a2 * z1 * z1));
}

TEST(VicanekFilter, MagnitudeAtCharacteristicFrequencies)
{
    struct Case
    {
        const char* what;
        int type;
        float f0, q, gain;
        double at, expected, tolerance;
    };
    // Gains are linear: +4 dB is 10^(4/20) = 1.5849. A second-order low-pass or high-pass has
    // magnitude q at f0, so q = 0.7071 gives the -3 dB rows.
    const Case cases[] = {
        { "peak +4 dB at f0", Filter::peak, 1000.0f, 0.9f, 1.5849f, 1000.0, 1.5849, 2e-3 },
        { "peak +4 dB far below", Filter::peak, 1000.0f, 0.9f, 1.5849f, 20.0, 1.0, 2e-3 },
        { "peak -6 dB at f0", Filter::peak, 3000.0f, 2.0f, 0.5f, 3000.0, 0.5, 2e-3 },
        { "low-pass at DC", Filter::lowPass, 2000.0f, 0.7071f, 1.0f, 0.0, 1.0, 1e-9 },
        { "low-pass -3 dB at f0", Filter::lowPass, 2000.0f, 0.7071f, 1.0f, 2000.0, Vantor::sqrtHalf<double>, 2e-3 },
        { "high-pass at Nyquist", Filter::highPass, 2000.0f, 0.7071f, 1.0f, 22050.0, 1.0, 2e-3 },
        { "high-pass -3 dB at f0", Filter::highPass, 2000.0f, 0.7071f, 1.0f, 2000.0, Vantor::sqrtHalf<double>, 2e-3 },
        { "high-pass at DC", Filter::highPass, 2000.0f, 0.7071f, 1.0f, 0.0, 0.0, 1e-12 },
        { "band-pass at f0", Filter::bandPass, 5000.0f, 3.0f, 1.0f, 5000.0, 1.0, 2e-3 },
        { "low shelf at DC", Filter::lowShelf, 300.0f, 0.7071f, 2.5f, 0.0, 2.5, 1e-12 },
        { "high shelf at DC", Filter::highShelf, 300.0f, 0.7071f, 2.5f, 0.0, 1.0, 1e-12 },
        { "high shelf far above", Filter::highShelf, 300.0f, 0.7071f, 2.5f, 20000.0, 2.5, 3e-2 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(magnitudeAt(design(c.type, 44100.0f, c.f0, c.q, c.gain), c.at), c.expected, c.tolerance) << c.what;
}

TEST(VicanekFilter, UnityPeakIsFlat)
{
    // Low centre frequencies divide by a tiny sin^2(w/2), which costs a few digits.
    struct Case
    {
        float f0;
        double tolerance;
    };
    for (const auto& c : { Case{ 50.0f, 1e-11 }, Case{ 1000.0f, 1e-13 }, Case{ 15000.0f, 1e-15 } })
    {
        // A peak with gain 1 must reduce to H(z) = 1, so the numerator has to equal the
        // denominator 1, a1, a2 term by term.
        const auto f = design(Filter::peak, 48000.0f, c.f0, 0.7f, 1.0f);
        EXPECT_NEAR(f.b0, 1.0, c.tolerance) << c.f0;
        EXPECT_NEAR(f.b1, f.a1, 2.0 * c.tolerance) << c.f0;
        EXPECT_NEAR(f.b2, f.a2, c.tolerance) << c.f0;
    }
}

TEST(VicanekFilter, FollowsAnalogLowPassNearNyquist)
{
    // The point of matching: the bilinear transform would pull the response to zero at Nyquist.
    const double f0 = 8000.0, q = 0.7071;
    const auto f = design(Filter::lowPass, 44100.0f, static_cast<float>(f0), static_cast<float>(q));
    const auto analogAt = [&](double hz)
    {
        // s is normalised to f0: at hz = f0, s * s is -1 and cancels the 1, leaving a magnitude of
        // q.
        const std::complex<double> s(0.0, hz / f0);
        return std::abs(1.0 / (s * s + s / q + 1.0));
    };
    for (const double hz : { 1000.0, 4000.0, 8000.0, 12000.0, 14000.0 })
        EXPECT_NEAR(magnitudeAt(f, hz) / analogAt(hz), 1.0, 0.03) << hz;
    // The analog magnitude is about 0.13 here, so a response with a zero at Nyquist fails.
    EXPECT_GT(magnitudeAt(f, 22050.0), analogAt(22050.0));
}

TEST(VicanekFilter, FrequencyIsLimitedToSevenTenthsOfRate)
{
    // 40000 Hz lies above the limit of 0.7 * 44100 = 30870 Hz, so both designs must work from the
    // same frequency and agree exactly.
    const auto limited = design(Filter::peak, 44100.0f, 40000.0f, 1.0f, 2.0f);
    const auto atLimit = design(Filter::peak, 44100.0f, 0.7f * 44100.0f, 1.0f, 2.0f);
    EXPECT_EQ(limited.a1, atLimit.a1);
    EXPECT_EQ(limited.a2, atLimit.a2);
    EXPECT_EQ(limited.b0, atLimit.b0);
    EXPECT_EQ(limited.b1, atLimit.b1);
    EXPECT_EQ(limited.b2, atLimit.b2);
}

TEST(VicanekFilter, RepeatedUpdateIsStableAndOutputGainScalesNumerator)
{
    // Counting through the types relies on their constants being consecutive integers from lowPass
    // to lowShelf.
    for (int type = Filter::lowPass; type <= Filter::lowShelf; ++type)
    {
        auto f = design(type, 44100.0f, 700.0f, 1.2f, 1.7f);
        const Filter first = f;
        // With unchanged parameters the numerator must be rebuilt, not scaled again on top of the
        // previous result.
        f.update();
        EXPECT_EQ(f.a1, first.a1) << type;
        EXPECT_EQ(f.b0, first.b0) << type;
        EXPECT_EQ(f.b1, first.b1) << type;
        EXPECT_EQ(f.b2, first.b2) << type;

        // Only the numerator carries the output gain. Halving is exact in binary floating point,
        // so equality can be demanded.
        f.outputGain = 0.5f;
        f.update();
        EXPECT_EQ(f.a2, first.a2) << type;
        EXPECT_EQ(f.b0, 0.5 * first.b0) << type;
        EXPECT_EQ(f.b2, 0.5 * first.b2) << type;
    }
}

TEST(VicanekFilter, UnknownTypeKeepsNumeratorAndRescalesItEachUpdate)
{
    Filter f;
    // This value selects no numerator design, so update() only multiplies what is already there by
    // outputGain: b0 goes 1, 2, 4 over the two calls, b1 2, 4, 8 and b2 3, 6, 12.
    f.type = 7;
    f.b0 = 1.0;
    f.b1 = 2.0;
    f.b2 = 3.0;
    f.outputGain = 2.0f;
    f.update();
    f.update();
    EXPECT_EQ(f.b0, 4.0);
    EXPECT_EQ(f.b1, 8.0);
    EXPECT_EQ(f.b2, 12.0);
    // The denominator does not depend on the type, so it matches a low-pass with the same default
    // parameters.
    EXPECT_EQ(f.a2, design(Filter::lowPass, f.sampleRate, f.frequency, f.q).a2);
}

TEST(VicanekFilter, DryMixPassesInputWhileFilterKeepsRunning)
{
    auto wet = design(Filter::peak, 44100.0f, 500.0f, 0.8f, 3.0f);
    auto mixed = wet;
    mixed.mix = 0.0f;
    for (int n = 0; n < 64; ++n)
    {
        // The extra 1 at n = 0 adds an impulse, because the sine alone starts at zero.
        const double x = std::sin(0.05 * n) + (n == 0 ? 1.0 : 0.0);
        EXPECT_EQ(mixed.processSample(x), x);
        wet.processSample(x);
    }
    mixed.mix = 1.0f;
    // Both filters have seen the same input, so they agree only if the dry one kept updating its
    // state.
    EXPECT_EQ(mixed.processSample(0.25), wet.processSample(0.25));

    mixed.mix = 0.25f;
    const double y = wet.processSample(-0.5);
    EXPECT_DOUBLE_EQ(mixed.processSample(-0.5), 0.75 * -0.5 + 0.25 * y);

    // reset() clears the history but keeps coefficients and mix: an input of 1 gives 0.75 dry plus
    // 0.25 * b0 wet.
    mixed.reset();
    const auto fresh = design(Filter::peak, 44100.0f, 500.0f, 0.8f, 3.0f);
    EXPECT_EQ(mixed.processSample(1.0), 0.75 + 0.25 * fresh.b0);
}

TEST(VicanekFilter, RecurrenceMatchesImpulseResponseOfCoefficients)
{
    auto f = design(Filter::bandPass, 48000.0f, 1200.0f, 2.0f);
    const double h0 = f.processSample(1.0);
    const double h1 = f.processSample(0.0);
    const double h2 = f.processSample(0.0);
    // An impulse exposes the recurrence: the first output is b0 alone, and later ones add b1 or b2
    // and subtract a1 and a2 times earlier outputs.
    EXPECT_EQ(h0, f.b0);
    EXPECT_DOUBLE_EQ(h1, f.b1 - f.a1 * h0);
    EXPECT_DOUBLE_EQ(h2, f.b2 - f.a1 * h1 - f.a2 * h0);
}

} // namespace
