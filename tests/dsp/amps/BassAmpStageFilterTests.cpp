/*
 * Checks the bass amp's five stage filters by reading their coefficient arrays directly, without
 * running audio through them. A test builds a filter from a sample rate and, where the stage takes
 * one, a source resistance, then sets knobs by index with setParameter, passing true on the last
 * call before the arrays are read. The analog arrays hold ascending powers of s and the digital
 * ones ascending powers of z^-1, so element 0 over element 0 of the analog pair is the gain at DC.
 * Reference numbers are compared within a tolerance. Where two knob values must land on the same
 * switch position or pot end, two filters are compared for exact equality instead.
 */
#include "dsp/amps/BassAmpStageFilters.h"
#include "foundation/MathConstants.h"
#include "tests/AnalogResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace Vantor;

namespace
{
// The tolerance is relative, because coefficients in one set can differ by many powers of ten:
// with 1e-6, an expected 2.0 may be off by 2e-6. For an expected 0.0 it shrinks to 1e-300, so that
// coefficient has to be zero.
template <typename Array>
void expectCoefficients(const Array& actual, std::vector<double> expected, double tolerance, const char* what)
{
    // A size mismatch has to end the helper here, since the loop indexes both containers by the
    // expected size. ASSERT returns from this function alone; the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(actual[k], expected[k], tolerance * std::abs(expected[k]) + 1e-300) << what << " [" << k << "]";
}

// The digital response at z = e^(j w), both polynomials in ascending powers of z^-1.
template <typename Array>
std::complex<double> digitalResponse(const Array& numerator, const Array& denominator, double w)
{
    std::complex<double> num = 0.0, den = 0.0;
    // Both sums run over the numerator's length, so the denominator must have at least as many
    // coefficients.
    for (size_t k = 0; k < numerator.size(); ++k)
    {
        // Each delay turns the phase by -w. At w = 0 the factors are all 1, and at w = pi they
        // alternate between 1 and -1.
        const std::complex<double> z = std::polar(1.0, -w * static_cast<double>(k));
        num += numerator[k] * z;
        den += denominator[k] * z;
    }
    return num / den;
}

// Both poles of 1 + d1 z^-1 + d2 z^-2 inside the circle of the given radius.
bool polesWithin(double d1, double d2, double radius)
{
    // The root is taken in the complex numbers so that a negative discriminant gives a conjugate
    // pair instead of NaN. For d1 = 0, d2 = 0.25 the discriminant is -1 and the poles are +-0.5j,
    // radius 0.5. NaN coefficients make the comparisons below false, so a filter that has gone
    // non-finite fails too.
    const std::complex<double> root = std::sqrt(std::complex<double>(d1 * d1 - 4.0 * d2, 0.0));
    return std::abs((-d1 + root) / 2.0) < radius && std::abs((-d1 - root) / 2.0) < radius;
}

struct Magnitude
{
    double frequency, dB;
};

// Reads just the analog set, so the points are those of the circuit model and the sample rate does
// not enter the comparison.
template <typename Filter>
void expectMagnitudes(const Filter& f, std::vector<Magnitude> points, double toleranceDb, const char* what)
{
    for (const auto& p : points)
        EXPECT_NEAR(analogMagnitudeDb(f.analogNumerator, f.analogDenominator, p.frequency), p.dB, toleranceDb)
            << what << " at " << p.frequency << " Hz";
}
} // namespace

TEST(BassAmpStageFilters, InputFilterPositionsGiveTheReferenceCoefficientsAndGains)
{
    // The gains are linear magnitudes, not dB, and pair up with the frequencies by index. The
    // digital and analog numbers of a row must agree at DC: for knob 0 the digital sums are
    // 2.773392 / 2.799145 = 0.9908, which is also dcGain.
    struct Case
    {
        float knob;
        std::vector<double> denominator, numerator;
        double dcGain;
        std::vector<double> frequencies, gains;
    };
    const Case cases[] = {
        { 0.0f,
          { 1.0, 1.399182, 0.399963 },
          { 0.716771, 1.386526, 0.670095 },
          0.990800,
          { 10e3, 20e3 },
          { 0.9479, 0.8466 } },
        { 0.5f,
          { 1.0, 0.361095, -0.466649 },
          { 0.694996, 0.101698, -0.521715 },
          0.307428,
          { 1e3, 10e3, 20e3 },
          { 0.3539, 0.7812, 0.8232 } },
    };
    BassAmpInputFilter filter(5000.0, 44100.0f);
    for (const auto& c : cases)
    {
        filter.setParameter(0, c.knob, true);
        for (size_t k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(filter.digitalDenominator[k], c.denominator[k], 1e-6) << c.knob << " [" << k << "]";
            EXPECT_NEAR(filter.digitalNumerator[k], c.numerator[k], 1e-6) << c.knob << " [" << k << "]";
        }
        EXPECT_NEAR(filter.analogNumerator[0] / filter.analogDenominator[0], c.dcGain, 1e-6) << c.knob;
        for (size_t i = 0; i < c.frequencies.size(); ++i)
            EXPECT_NEAR(std::abs(analogResponse(filter.analogNumerator, filter.analogDenominator, c.frequencies[i])),
                        c.gains[i], 1e-4)
                << c.knob << " at " << c.frequencies[i];
    }
}

// Two filters fixed at 0 and 0.5 serve as the off and on sets, and one probe is moved through the
// other values. Equality is exact because the knob is a switch: any value on one side of 0.5 must
// give the identical set, out-of-range values included. NaN belongs to the off side, which a test
// of the form knob >= 0.5f yields because comparisons with NaN are false; writing it as !(knob <
// 0.5f) would turn the switch on.
TEST(BassAmpStageFilters, InputFilterSwitchesAtHalfAndReadsANonNumberAsOff)
{
    BassAmpInputFilter off(5000.0, 44100.0f), on(5000.0, 44100.0f);
    off.setParameter(0, 0.0f, true);
    on.setParameter(0, 0.5f, true);
    BassAmpInputFilter probe(5000.0, 44100.0f);
    for (float knob : { 0.4999f, -2.0f, NAN })
    {
        probe.setParameter(0, knob, true);
        EXPECT_EQ(probe.analogDenominator, off.analogDenominator) << knob;
        EXPECT_EQ(probe.analogNumerator, off.analogNumerator) << knob;
    }
    for (float knob : { 0.5f, 1.0f, 3.0f })
    {
        probe.setParameter(0, knob, true);
        EXPECT_EQ(probe.analogDenominator, on.analogDenominator) << knob;
        EXPECT_EQ(probe.analogNumerator, on.analogNumerator) << knob;
    }
}

TEST(BassAmpStageFilters, PowerAmpGivesTheReferenceResponse)
{
    BassAmpLinearizedPowerAmp amp(44100.0f);
    // No parameter has been set yet, so these lines also pin the constructor's default of 0.5. The
    // digital sums give -6755.818 / 2.842376 = -2376.82, the DC gain listed for 0.5 below; the
    // minus sign means the stage inverts.
    expectCoefficients(amp.digitalDenominator, { 1.0, 1.417337, 0.425039 }, 1e-6, "denominator at 0.5");
    expectCoefficients(amp.digitalNumerator, { -1692.917, -3377.909, -1684.992 }, 1e-6, "numerator at 0.5");
    expectCoefficients(amp.analogDenominator, { -2.0879648e34, -9.5772693e28, -7.2730620e21 }, 1e-7,
                       "analog denominator at 0.5");
    EXPECT_NEAR(std::abs(analogResponse(amp.analogNumerator, amp.analogDenominator, 20e3)), 2067.8, 0.05);

    // The gain's size falls as the knob rises: about 3226 at 0.3, 2377 at 0.5 and 625 at 1.0.
    struct Case
    {
        float knob;
        double dcGain;
    };
    for (const Case& c : { Case{ 0.5f, -2376.82 }, Case{ 1.0f, -625.02 }, Case{ 0.3f, -3226.3 } })
    {
        amp.setParameter(0, c.knob, true);
        EXPECT_NEAR(amp.analogNumerator[0] / amp.analogDenominator[0], c.dcGain, 0.05) << c.knob;
        // The zero does not move: b0 / b1 = 3.75947090309e7 rad/s.
        EXPECT_NEAR(amp.analogNumerator[0] / amp.analogNumerator[1], 3.75947090309e7, 1.0) << c.knob;
    }

    // Knob 0.3: a complex pole pair at -144.9 kHz +- 234.0 kHz (as s / 2 pi).
    amp.setParameter(0, 0.3f, true);
    const auto& a = amp.analogDenominator;
    // The poles solve a2 s^2 + a1 s + a0 = 0, so the real part is -a1 / (2 a2).
    const double re = -a[1] / (2.0 * a[2]);
    // The radicand is positive just for a complex pair. At knob 0.5 it would be negative (4 a2 a0
    // is about 6.1e56 against a1^2 of 9.2e57), the poles are real there, and this formula would
    // give NaN. The absolute value is needed because a2 is negative.
    const double im = std::sqrt(4.0 * a[2] * a[0] - a[1] * a[1]) / (2.0 * std::abs(a[2]));
    EXPECT_NEAR(re / (2.0 * Vantor::pi<double>), -144.9e3, 100.0);
    EXPECT_NEAR(im / (2.0 * Vantor::pi<double>), 234.0e3, 100.0);
}

TEST(BassAmpStageFilters, PowerAmpStaysStableOverTheWholeBalanceRange)
{
    // The pot's resistance follows the log taper down to the stability edge and stays there.
    EXPECT_NEAR(BassAmpLinearizedPowerAmp::potResistance(0.5f), 2307.69, 0.01);
    EXPECT_NEAR(BassAmpLinearizedPowerAmp::potResistance(1.0f), 14925.0, 1e-3);
    // The clamp returns the constant itself, hence the exact comparison. Together with the check
    // at 0.29 this places the end of the clamped stretch between knob 0.27 and 0.29; negative and
    // NaN knobs must fall into it as well.
    for (float knob : { 0.0f, 0.1f, 0.27f, -1.0f, NAN })
        EXPECT_EQ(BassAmpLinearizedPowerAmp::potResistance(knob), BassAmpLinearizedPowerAmp::minimumPotResistance)
            << knob;
    EXPECT_GT(BassAmpLinearizedPowerAmp::potResistance(0.29f), BassAmpLinearizedPowerAmp::minimumPotResistance);

    for (float rate : { 44100.0f, 48000.0f, 96000.0f, 176400.0f, 192000.0f })
    {
        BassAmpLinearizedPowerAmp amp(rate);
        // Steps of 0.01 from -0.02 to 1.02, two steps past either end of the knob.
        for (int i = -2; i <= 102; ++i)
        {
            const float knob = static_cast<float>(i) / 100.0f;
            amp.setParameter(0, knob, true);
            // Every analog coefficient negative: both poles in the left half-plane.
            for (double a : amp.analogDenominator)
                EXPECT_LT(a, 0.0) << knob;
            // The outer pole sits near z = -1, so the margin is worth watching: at 44.1 kHz and
            // knob 0.5 the denominator 1, 1.417337, 0.425039 has poles at about -0.431 and -0.986.
            EXPECT_TRUE(polesWithin(amp.digitalDenominator[1], amp.digitalDenominator[2], 0.9999))
                << knob << " at " << rate;
        }
        for (float knob : { NAN, INFINITY, -INFINITY })
        {
            amp.setParameter(0, knob, true);
            EXPECT_TRUE(polesWithin(amp.digitalDenominator[1], amp.digitalDenominator[2], 0.9999)) << rate;
        }
    }
}

// Covers the three ultra low positions with ultra high off and on, the gain staying at its
// constructor value. With ultra low at 0, ultra high lifts 10 kHz from -8.48 to -1.24 dB and moves
// 40 Hz by 0.13 dB, so a swap of the two parameter indices would show at once.
TEST(BassAmpStageFilters, InterstageSwitchCombinationsGiveTheReferenceMagnitudes)
{
    struct Case
    {
        float ultraLow, ultraHigh;
        double dB[5];
    };
    const double frequencies[5] = { 40.0, 100.0, 1000.0, 5000.0, 10000.0 };
    const Case cases[] = {
        { 0.0f, 0.0f, { -24.26, -14.67, -6.83, -7.17, -8.48 } },
        { 0.0f, 1.0f, { -24.39, -14.97, -3.00, -1.31, -1.24 } },
        { 0.5f, 0.0f, { -7.43, -6.66, -6.53, -7.07, -8.40 } },
        { 0.5f, 1.0f, { -7.43, -6.43, -1.85, -0.93, -0.89 } },
        { 1.0f, 0.0f, { -9.79, -10.14, -18.85, -8.59, -9.21 } },
        { 1.0f, 1.0f, { -9.78, -9.99, -14.67, -2.72, -1.96 } },
    };
    BassAmpInterstage network(3000.0, 176400.0f);
    for (const auto& c : cases)
    {
        network.setParameter(1, c.ultraLow, false);
        network.setParameter(2, c.ultraHigh, true);
        // The references are rounded to two decimals, an error of up to 0.005 dB, which the 0.006
        // just covers.
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(analogMagnitudeDb(network.analogNumerator, network.analogDenominator, frequencies[i]), c.dB[i],
                        0.006)
                << c.ultraLow << " " << c.ultraHigh << " at " << frequencies[i];
    }
}

// The ultra low knob picks one of three positions, with edges at 1/3 and 2/3. The constant term a0
// is the same at 0.0 and 0.6666 and changes at 0.6667, so the first loop pins the upper edge.
// Knobs outside 0 to 1 must stop at the nearest position and NaN must give the first; an unclamped
// 7.0 times three positions would index far past a three-entry table.
TEST(BassAmpStageFilters, InterstagePositionsStayInTheirTables)
{
    struct Case
    {
        float ultraLow;
        double a0;
    };
    BassAmpInterstage network(2794.52, 176400.0f);
    for (const Case& c :
         { Case{ 0.0f, 2.5832352128e14 }, Case{ 0.6666f, 2.5832352128e14 }, Case{ 0.6667f, 3.6120143316e11 },
           Case{ 1.0f, 3.6120143316e11 }, Case{ 7.0f, 3.6120143316e11 }, Case{ -1.0f, 2.5832352128e14 },
           Case{ NAN, 2.5832352128e14 } })
    {
        network.setParameter(1, c.ultraLow, true);
        EXPECT_NEAR(network.analogDenominator[0], c.a0, 1e-10 * c.a0) << c.ultraLow;
        for (double a : network.analogDenominator)
            EXPECT_TRUE(std::isfinite(a)) << c.ultraLow;
    }

    // Values within one position give the same set; so do the switch's values on one side of 0.5.
    BassAmpInterstage reference(2794.52, 176400.0f), probe(2794.52, 176400.0f);
    // The knob is the parameter index: 0 for gain, 1 for ultra low, 2 for ultra high. Both filters
    // keep their earlier settings from case to case, which works because each pair leaves them
    // equivalent. The gain pairs show that its ends stop at 0.005 and 0.995.
    struct Same
    {
        int knob;
        float a, b;
    };
    for (const Same& s :
         { Same{ 1, 0.1f, 0.3f }, Same{ 1, 0.34f, 0.66f }, Same{ 1, NAN, 0.0f }, Same{ 2, 0.0f, 0.49f },
           Same{ 2, 0.5f, 1.0f }, Same{ 2, NAN, 0.2f }, Same{ 0, 0.0f, 0.005f }, Same{ 0, 0.995f, 1.0f } })
    {
        reference.setParameter(s.knob, s.a, true);
        probe.setParameter(s.knob, s.b, true);
        EXPECT_EQ(reference.analogDenominator, probe.analogDenominator) << s.knob << " " << s.a;
        EXPECT_EQ(reference.analogNumerator, probe.analogNumerator) << s.knob << " " << s.a;
    }
}

// Two filters with source resistances a thousandfold apart go through the same knob settings.
// Their numerators must match exactly, while the differing denominators prove that the source did
// reach the network.
TEST(BassAmpStageFilters, InterstageBlocksDcAndItsNumeratorIgnoresTheSource)
{
    BassAmpInterstage low(100.0, 176400.0f), high(100000.0, 176400.0f);
    for (float ultraLow : { 0.0f, 0.5f, 1.0f })
        for (float ultraHigh : { 0.0f, 1.0f })
            for (float gain : { 0.0f, 0.5f, 1.0f })
            {
                for (auto* n : { &low, &high })
                {
                    n->setParameter(1, ultraLow, false);
                    n->setParameter(2, ultraHigh, false);
                    n->setParameter(0, gain, true);
                }
                // The gain's pot ends are clamped, and the float literals matter. 0.005f lies
                // about 1.1e-10 below 0.005, which the factor 2580010458 turns into an error of
                // about 0.29, far beyond the tolerance of 1e-6 below.
                const double x = gain == 0.0f ? 0.005f : (gain == 1.0f ? 0.995f : 0.5f);
                EXPECT_EQ(low.analogNumerator[0], 0.0);
                EXPECT_NEAR(low.analogNumerator[1], 2580010458.0 * x, 1e-6);
                EXPECT_GT(std::abs(low.analogNumerator[6]), 0.0);
                EXPECT_EQ(low.analogNumerator, high.analogNumerator);
                EXPECT_NE(low.analogDenominator[1], high.analogDenominator[1]);
            }
}

TEST(BassAmpStageFilters, MidControlGivesTheReferenceCoefficients)
{
    // The indices say which powers of s the two value lists refer to, entry by entry, so a row may
    // check part of the set.
    struct Case
    {
        float level, range;
        std::vector<int> indices;
        std::vector<double> denominator, numerator;
    };
    const Case cases[] = {
        { 0.5f,
          0.5f,
          { 0, 1, 2, 3, 4 },
          { 4.5616176090655e31, 1.7094204651405562e31, 3.6644121517552095e29, 5.7374565262879646e26,
            1.3694396311685076e22 },
          { 4.504225555549063e31, 1.6912687078877228e31, 3.569563205094338e29, 5.7489323313138485e26,
            1.3247258221324624e22 } },
        { 1.0f,
          0.0f,
          { 1, 3, 4 },
          { 2.7722774079141423e31, 2.0904046773328043e26, 2.4345593442995688e23 },
          { 0.0, 1.81039311350289e27, 2.355068128235489e23 } },
        { 0.0f,
          1.0f,
          { 1, 3, 4 },
          { 1.5749359898565542e31, 5.249867862621684e25, 1.0042557295235721e21 },
          { 0.0, 7.590396405841824e24, 9.714656028971397e20 } },
    };
    BassAmpMidControl control(176400.0f);
    for (const auto& c : cases)
    {
        control.setParameter(0, c.level, false);
        control.setParameter(1, c.range, true);
        for (size_t i = 0; i < c.indices.size(); ++i)
        {
            const size_t k = static_cast<size_t>(c.indices[i]);
            EXPECT_NEAR(control.analogDenominator[k], c.denominator[i], 1e-12 * c.denominator[i]) << c.level << k;
            // A numerator entry of 0.0 marks a coefficient without a reference and is skipped. In
            // the second and third rows that is index 1, where just the denominator is checked.
            if (c.numerator[i] != 0.0)
            {
                EXPECT_NEAR(control.analogNumerator[k], c.numerator[i], 1e-12 * c.numerator[i]) << c.level << k;
            }
        }
        // The DC gain is the same in all three rows, so neither knob may move it: 4.504226e31 /
        // 4.561618e31 = 0.98742, about -0.11 dB.
        EXPECT_NEAR(control.analogNumerator[0] / control.analogDenominator[0], 0.98742, 1e-5);
    }
}

// For each range position, full level must peak and zero level must dip at the listed centre by
// nearly equal amounts, and the middle level must be almost flat. The range is set once per case
// and has to survive the three level changes that follow.
TEST(BassAmpStageFilters, MidControlCutsAndBoostsItsBand)
{
    struct Case
    {
        float range;
        double centre, boostDb, cutDb;
    };
    BassAmpMidControl control(176400.0f);
    for (const Case& c :
         { Case{ 0.0f, 269.0, 19.1, -16.7 }, Case{ 0.5f, 820.0, 19.2, -16.8 }, Case{ 1.0f, 2830.0, 19.2, -16.8 } })
    {
        control.setParameter(1, c.range, false);
        control.setParameter(0, 1.0f, true);
        EXPECT_NEAR(analogMagnitudeDb(control.analogNumerator, control.analogDenominator, c.centre), c.boostDb, 0.1)
            << c.range;
        control.setParameter(0, 0.0f, true);
        EXPECT_NEAR(analogMagnitudeDb(control.analogNumerator, control.analogDenominator, c.centre), c.cutDb, 0.1)
            << c.range;
        control.setParameter(0, 0.5f, true);
        // The factor 1.1 spaces the points evenly in pitch, 83 of them from 10 Hz to about 24.8
        // kHz. The lower bound leaves room for the loss of about 0.11 dB already present at DC.
        for (double hz = 10.0; hz <= 25000.0; hz *= 1.1)
        {
            const double dB = analogMagnitudeDb(control.analogNumerator, control.analogDenominator, hz);
            EXPECT_GT(dB, -0.3) << c.range << " at " << hz;
            EXPECT_LT(dB, 0.03) << c.range << " at " << hz;
        }
    }
}

// Index 0 is the level, a pot clamped to 0.005 and 0.995, and index 1 the three-way range switch.
// Out-of-range knobs go to the nearest end and NaN to the lowest setting.
TEST(BassAmpStageFilters, MidControlPositionsStayInTheirTables)
{
    BassAmpMidControl reference(176400.0f), probe(176400.0f);
    struct Same
    {
        int knob;
        float a, b;
    };
    for (const Same& s : { Same{ 1, 0.0f, 0.33f }, Same{ 1, 0.34f, 0.66f }, Same{ 1, 0.67f, 1.0f },
                           Same{ 1, 0.4f, 0.6f }, Same{ 1, NAN, 0.0f }, Same{ 1, -5.0f, 0.0f }, Same{ 1, 9.0f, 1.0f },
                           Same{ 0, 0.0f, 0.005f }, Same{ 0, 0.995f, 1.0f }, Same{ 0, NAN, 0.0f } })
    {
        reference.setParameter(s.knob, s.a, true);
        probe.setParameter(s.knob, s.b, true);
        EXPECT_EQ(reference.analogDenominator, probe.analogDenominator) << s.knob << " " << s.a;
        EXPECT_EQ(reference.analogNumerator, probe.analogNumerator) << s.knob << " " << s.a;
    }
    // The counterpart to the equalities above: 0.66 and 0.67 lie on either side of the 2/3 edge
    // and must give different sets. The levels were left equivalent by the loop, so the range
    // alone causes the difference.
    probe.setParameter(1, 0.66f, true);
    reference.setParameter(1, 0.67f, true);
    EXPECT_NE(reference.analogDenominator[4], probe.analogDenominator[4]);
}

TEST(BassAmpStageFilters, TonestackGivesTheReferenceCoefficientsAtTheDefaultKnobs)
{
    BassAmpTonestack stack(40000.0, 176400.0f);
    expectCoefficients(stack.analogDenominator,
                       { 306887.8689, 51442.39893, 1543.536296, 1.930837903, 0.0006152747101, 7.007228469e-8,
                         2.707638325e-12, 7.928688412e-18 },
                       1e-9, "denominator");
    // The two leading zeros are a double zero at s = 0: the stack passes no DC, and its response
    // starts with s^2.
    expectCoefficients(
        stack.analogNumerator,
        { 0.0, 0.0, 186.2445194, 0.1720370983, 5.173899075e-5, 6.159516809e-9, 2.481763465e-13, 8.819367017e-20 }, 1e-9,
        "numerator");
    EXPECT_NEAR(stack.analogNumerator[7] / stack.analogDenominator[7], 0.01112336184, 1e-10);

    // The digital set: a double zero at z = 1, and the analog high-frequency limit at z = -1.
    double numeratorAtOne = 0.0, slopeAtOne = 0.0;
    // A double zero at z = 1 needs both the sum of b[k] and the sum of k * b[k], the first
    // derivative there, to vanish. The first sum alone would also accept a single zero.
    for (size_t k = 0; k < stack.digitalNumerator.size(); ++k)
    {
        numeratorAtOne += stack.digitalNumerator[k];
        slopeAtOne += static_cast<double>(k) * stack.digitalNumerator[k];
    }
    EXPECT_NEAR(numeratorAtOne, 0.0, 1e-15);
    EXPECT_NEAR(slopeAtOne, 0.0, 1e-14);
    EXPECT_NEAR(std::abs(digitalResponse(stack.digitalNumerator, stack.digitalDenominator, Vantor::pi<double>)),
                0.01112336184, 1e-8);
}

TEST(BassAmpStageFilters, TonestackKnobsGiveTheReferenceMagnitudes)
{
    struct Case
    {
        float bass, treble;
        double Rs;
        std::vector<Magnitude> points;
        // 0.0 means that the limit is not checked, as in the row with treble at 0. Otherwise it is
        // the ratio of the s^7 coefficients.
        double highFrequencyLimit;
    };
    const Case cases[] = {
        { 0.5f, 0.5f, 40000.0, { { 100.0, -18.78 }, { 1000.0, -21.96 }, { 10000.0, -20.34 } }, 0.01112336184 },
        { 1.0f, 0.0f, 40000.0, { { 30.0, -3.46 }, { 1000.0, -20.95 }, { 10000.0, -33.35 } }, 0.0 },
        { 0.0f, 1.0f, 0.0, { { 30.0, -33.66 }, { 1000.0, -19.15 }, { 10000.0, -6.25 } }, 0.6099973514 },
    };
    for (const auto& c : cases)
    {
        // The source resistance is a constructor argument and differs between rows, so each case
        // builds its own stack. The last row uses 0 ohms, an ideal source, which must work without
        // special treatment.
        BassAmpTonestack stack(c.Rs, 176400.0f);
        stack.setParameter(0, c.bass, false);
        stack.setParameter(1, c.treble, true);
        expectMagnitudes(stack, c.points, 0.006, "tone stack");
        if (c.highFrequencyLimit > 0.0)
        {
            EXPECT_NEAR(stack.analogNumerator[7] / stack.analogDenominator[7], c.highFrequencyLimit, 1e-9);
        }
        // The constant term depends on neither the knobs nor the source, so it is compared
        // exactly.
        EXPECT_EQ(stack.analogDenominator[0], 306887.868852459);
        // Positive coefficients are a necessary condition for all poles to lie in the left
        // half-plane, though at seventh order not a sufficient one.
        for (int k = 1; k <= 7; ++k)
            EXPECT_GT(stack.analogDenominator[(size_t)k], 0.0) << k;
    }
}

// The pots stop short of their ends, so knobs from 0 to 0.0268 share one set, as do those from
// 0.9991 to 1. The stiff stack has no source resistance and follows the reference's knobs: its
// numerator must be identical, while the s^1 denominator term must differ, since that is where the
// source enters.
TEST(BassAmpStageFilters, TonestackPotEndsAndTheSourceLeaveTheNumeratorAlone)
{
    BassAmpTonestack reference(38238.30, 176400.0f), probe(38238.30, 176400.0f), stiff(0.0, 176400.0f);
    struct Same
    {
        int knob;
        float a, b;
    };
    for (const Same& s : { Same{ 0, 0.0f, 0.0268f }, Same{ 1, 0.0f, 0.0268f }, Same{ 0, 0.9991f, 1.0f },
                           Same{ 1, 0.9991f, 1.0f }, Same{ 0, NAN, 0.0f }, Same{ 1, -4.0f, 0.0f } })
    {
        reference.setParameter(s.knob, s.a, true);
        probe.setParameter(s.knob, s.b, true);
        stiff.setParameter(s.knob, s.a, true);
        EXPECT_EQ(reference.analogDenominator, probe.analogDenominator) << s.knob << " " << s.a;
        EXPECT_EQ(reference.analogNumerator, probe.analogNumerator) << s.knob << " " << s.a;
        EXPECT_EQ(reference.analogNumerator, stiff.analogNumerator) << s.knob << " " << s.a;
        EXPECT_NE(reference.analogDenominator[1], stiff.analogDenominator[1]) << s.knob << " " << s.a;
    }
}

TEST(BassAmpStageFilters, ARateChangeRetransformsTheSameAnalogSet)
{
    // The lambda is generic because the five filters are separate types. It expects a filter that
    // is not yet at 96 kHz and leaves it there.
    auto check = [](auto& filter, const char* what)
    {
        // These are copies, not references, because setSampleRate rewrites the filter's digital
        // arrays in place.
        const auto analogDenominator = filter.analogDenominator;
        const auto analogNumerator = filter.analogNumerator;
        const auto digital = filter.digitalNumerator;
        // Setting the current rate again must reproduce the same digital numerator bit for bit, so
        // repeated transforms cannot drift.
        filter.setSampleRate(filter.getSampleRate());
        EXPECT_EQ(filter.digitalNumerator, digital) << what;
        // A new rate must change the digital set while the analog one stays as it was, so knob
        // settings survive without being sent again. The leading digital denominator term must
        // still be normalised to 1.
        filter.setSampleRate(96000.0f);
        EXPECT_NE(filter.digitalNumerator, digital) << what;
        EXPECT_EQ(filter.analogDenominator, analogDenominator) << what;
        EXPECT_EQ(filter.analogNumerator, analogNumerator) << what;
        EXPECT_DOUBLE_EQ(filter.digitalDenominator[0], 1.0) << what;
    };
    BassAmpInputFilter input(5000.0, 44100.0f);
    BassAmpLinearizedPowerAmp powerAmp(44100.0f);
    BassAmpInterstage interstage(2794.52, 44100.0f);
    BassAmpMidControl midControl(44100.0f);
    BassAmpTonestack tonestack(38238.30, 44100.0f);
    check(input, "input filter");
    check(powerAmp, "power amp");
    check(interstage, "interstage");
    check(midControl, "mid control");
    check(tonestack, "tone stack");
}
