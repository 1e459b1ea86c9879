/*
 * Checks the sections that make up a filter cascade: their gain, magnitude, recurrence, history
 * and printed form. load() sets the analog coefficients and derives the digital ones by the
 * bilinear transform; gains are then read from the analog side for orders 1 and 2, while filtering
 * and magnitude use the digital side. History is separate from the coefficients, so copying,
 * resetting or splitting into blocks must leave the output sequence exactly as sample-by-sample
 * processing gives it.
 */
#include "dsp/filters/SectionFilters.h"

#include "dsp/filters/BilinearTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace Vantor;

namespace
{

// Both vectors need at least order + 1 entries, in ascending powers of s.
template <typename Section>
void load(Section& section, std::vector<double> numerator, std::vector<double> denominator, float rate = 48000.0f)
{
    for (int i = 0; i <= section.order; ++i)
    {
        section.analogNumerator[i] = numerator[static_cast<size_t>(i)];
        section.analogDenominator[i] = denominator[static_cast<size_t>(i)];
    }
    // The transform takes the denominator before the numerator, for its inputs and its outputs
    // alike; swapping them would give the inverse filter.
    bilinearTransform<double>(rate, section.analogDenominator.get(), section.analogNumerator.get(),
                              section.digitalDenominator.get(), section.digitalNumerator.get(), section.order);
}

std::vector<double> signal(int count)
{
    std::vector<double> x(static_cast<size_t>(count));
    // The quadratic phase makes the second term sweep irregularly through frequencies, so the
    // signal excites the whole band and is the same on every run.
    for (int i = 0; i < count; ++i)
        x[static_cast<size_t>(i)] = std::cos(0.37 * i) + 0.25 * std::sin(1.3 * i * i);
    return x;
}

} // namespace

TEST(SectionFilters, ZeroOrderSectionScalesItsInput)
{
    TZeroOrderFilter<double> section;
    // This section has no analog step here: the test writes its single digital coefficient
    // directly, and getGain() reads it back.
    section.digitalNumerator[0] = 1.0;
    EXPECT_EQ(1.0, section.getGain());
    for (double x : { 0.25, -3.0, 1e-300 })
        EXPECT_EQ(x, section.processSample(x));
    section.digitalNumerator[0] = -2.0;
    EXPECT_EQ(-0.5, section.processSample(0.25));
    EXPECT_EQ(0.0, section.getMagnitude(0.1, false));
}

TEST(SectionFilters, GainsFromAnalogCoefficients)
{
    struct Case
    {
        std::vector<double> numerator, denominator;
        double gain;
    };

    // The gain is the ratio of like coefficients with the larger magnitude, sign included. { 1, -3
    // } over { 1, 1 } offers 1 and -3, so the result is -3.
    const Case firstOrder[] = {
        { { 2, 1 }, { 1, 1 }, 2.0 },
        { { 1, -3 }, { 1, 1 }, -3.0 },
        { { 3, 6 }, { 1, 2 }, 3.0 }, // equal magnitudes: the first one wins
    };
    for (const auto& c : firstOrder)
    {
        TBilinearFilterExtended<double> section;
        load(section, c.numerator, c.denominator);
        EXPECT_EQ(c.gain, section.getGain());
    }

    // Zeros and poles are compared by magnitude, and a ratio below 1 counts as 1. In the third
    // case zeros of magnitude 1 and 2 over poles of 10 and 100 give 0.1 and 0.02, so both clamp;
    // in the last, a zero at 50 over a double pole of magnitude 5 gives 10.
    const Case secondOrder[] = {
        // Constant numerator: c / d0 without a root search.
        { { 6, 0, 0 }, { 3, 1, 1 }, 2.0 },
        // Zeros at 10 and 20 rad/s over poles of magnitude 2 and 4: ratios 5 each, leading coefficient 3.
        { { 600, -90, 3 }, { 8, 6, 1 }, 75.0 },
        // Zeros inside the poles: both ratios clamp to 1.
        { { 2, 3, 1 }, { 1000, 110, 1 }, 1.0 },
        // A linear numerator: one ratio, no leading-coefficient factor (entry 2 is zero).
        { { -50, 1, 0 }, { 25, 10, 1 }, 10.0 },
    };
    for (const auto& c : secondOrder)
    {
        TBiquadraticFilter<double> section;
        load(section, c.numerator, c.denominator);
        EXPECT_NEAR(c.gain, section.getGain(), 1e-12 * c.gain);
        // The gain's root search works on copies.
        for (int i = 0; i <= 2; ++i)
            EXPECT_EQ(c.numerator[(size_t)i], section.analogNumerator[i]);
    }
}

TEST(SectionFilters, MagnitudeAtDcIsTheRatioOfCoefficientSums)
{
    TBilinearFilterExtended<double> first;
    load(first, { 3, 1e-3 }, { 1, 2e-4 });
    TBiquadraticFilter<double> second;
    load(second, { 0.5, 1e-4, 2e-8 }, { 1, 3e-4, 4e-8 });

    // At zero frequency z^-1 is 1, so each polynomial is the sum of its coefficients. The
    // transform maps this point to s = 0, which makes the expected ratios 3 and 0.5.
    auto ratio = [](const TBaseFilter<double>& s)
    {
        double b = 0, a = 0;
        for (int i = 0; i <= s.order; ++i)
        {
            b += s.digitalNumerator[i];
            a += s.digitalDenominator[i];
        }
        return std::abs(b) / std::abs(a);
    };

    // The casts give both pointers one type, without which the braced list could not be deduced.
    for (const TBaseFilter<double>* s :
         { static_cast<const TBaseFilter<double>*>(&first), static_cast<const TBaseFilter<double>*>(&second) })
    {
        EXPECT_NEAR(ratio(*s), s->getMagnitude(0.0, false), 1e-12);
        // A true second argument asks for decibels: 0.5 becomes about -6.02.
        EXPECT_NEAR(20 * std::log10(ratio(*s)), s->getMagnitude(0.0, true), 1e-9);
    }
}

TEST(SectionFilters, MagnitudeMatchesTheFrequencyResponse)
{
    TBilinearFilterExtended<double> first;
    load(first, { 3, 1e-3 }, { 1, 2e-4 });
    TBiquadraticFilter<double> second;
    load(second, { 0.5, 1e-4, 2e-8 }, { 1, 3e-5, 4e-9 });

    // In radians per sample. The second section resonates at 1 / sqrt(4e-9) = 15811 rad/s, which
    // the transform places near 0.326, so 0.3 tests the steep part of its curve.
    for (double omega : { 0.01, 0.3, 1.5, 3.0 })
        for (const TBaseFilter<double>* s :
             { static_cast<const TBaseFilter<double>*>(&first), static_cast<const TBaseFilter<double>*>(&second) })
        {
            std::complex<double> b = 0, a = 0;
            for (int i = 0; i <= s->order; ++i)
            {
                b += s->digitalNumerator[i] * std::polar(1.0, -omega * i);
                a += s->digitalDenominator[i] * std::polar(1.0, -omega * i);
            }
            EXPECT_NEAR(std::abs(b / a), s->getMagnitude(omega, false), 1e-9 * std::abs(b / a)) << omega;
        }
}

TEST(SectionFilters, FirstOrderSectionKeepsTwoPastSamples)
{
    TBilinearFilterExtended<double> section;
    load(section, { 1, 2e-4 }, { 1, 1e-3 });
    // The history is one sample longer than a first-order recurrence needs, so its layout matches
    // that of a second-order section, which reads two past samples.
    EXPECT_EQ(2, section.historyOrder);

    const auto x = signal(5);
    std::vector<double> y;
    for (double v : x)
        y.push_back(section.processSample(v));
    // Entry 1 is the newest sample and entry 2 the one before it.
    EXPECT_EQ(x[4], section.inputHistory[1]);
    EXPECT_EQ(x[3], section.inputHistory[2]);
    EXPECT_EQ(y[4], section.outputHistory[1]);
    EXPECT_EQ(y[3], section.outputHistory[2]);

    // The recurrence itself reads only entry 1.
    TBilinearFilterExtended<double> other;
    load(other, { 1, 2e-4 }, { 1, 1e-3 });
    other.copyState(section);
    // Spoils only the older entries; the next output must not notice.
    other.inputHistory[2] = 123.0;
    other.outputHistory[2] = -55.0;
    EXPECT_EQ(section.processSample(0.5), other.processSample(0.5));
}

TEST(SectionFilters, CopiedStateContinuesTheSameOutput)
{
    TBiquadraticFilter<double> a, b;
    load(a, { 0.5, 1e-4, 2e-8 }, { 1, 3e-5, 4e-9 });
    load(b, { 0.5, 1e-4, 2e-8 }, { 1, 3e-5, 4e-9 });
    for (double v : signal(17))
        a.processSample(v);
    // After 17 samples the histories are non-zero, so b can match a only if both the input and the
    // output history were copied.
    b.copyState(a);
    for (double v : signal(40))
        EXPECT_EQ(a.processSample(v), b.processSample(v));

    // Clears the history but keeps the coefficients: further down, a must produce the same block
    // as the newly loaded c.
    a.reset();
    for (int k = 0; k <= 2; ++k)
    {
        EXPECT_EQ(0.0, a.inputHistory[k]);
        EXPECT_EQ(0.0, a.outputHistory[k]);
    }

    std::vector<double> block = signal(8), expected;
    TBiquadraticFilter<double> c;
    load(c, { 0.5, 1e-4, 2e-8 }, { 1, 3e-5, 4e-9 });
    // The expected values have to be computed first, because the block is then filtered in place
    // and overwritten.
    for (double v : block)
        expected.push_back(c.processSample(v));
    a.processBlock(block.data(), block.data(), 8);
    EXPECT_EQ(expected, block);
}

// Runs one section sample by sample and a twin in blocks over the same signal, and requires exact
// equality after each block.
template <typename Section>
void expectBlocksGiveTheSampleBySampleOutputAndHistories(const std::vector<double>& numerator,
                                                         const std::vector<double>& denominator)
{
    Section samples, blocks;
    load(samples, numerator, denominator);
    load(blocks, numerator, denominator);
    const auto x = signal(40);
    size_t n = 0;
    // The lengths add up to the 40 samples of x. Length 1 is shorter than the history, so the old
    // entry 1 must move to entry 2; length 0 must leave the history alone.
    for (int length : { 1, 0, 2, 30, 7 })
    {
        std::vector<double> expected,
            block(x.begin() + static_cast<long>(n), x.begin() + static_cast<long>(n) + length);
        for (int i = 0; i < length; ++i, ++n)
            expected.push_back(samples.processSample(x[n]));
        blocks.processBlock(block.data(), block.data(), length);
        ASSERT_EQ(expected, block) << n;
        // Entry 0 is not compared, since it is no past sample that the next call relies on.
        for (int k = 1; k <= 2; ++k)
        {
            ASSERT_EQ(samples.inputHistory[k], blocks.inputHistory[k]) << n;
            ASSERT_EQ(samples.outputHistory[k], blocks.outputHistory[k]) << n;
        }
    }
}

// Both histories matter: the factorizer hands them from one cascade to the next.
TEST(SectionFilters, BlocksGiveTheSampleBySampleOutputAndHistories)
{
    expectBlocksGiveTheSampleBySampleOutputAndHistories<TBilinearFilterExtended<double>>({ 1, 2e-4 }, { 1, 1e-3 });
    expectBlocksGiveTheSampleBySampleOutputAndHistories<TBiquadraticFilter<double>>({ 0.5, 1e-4, 2e-8 },
                                                                                    { 1, 3e-5, 4e-9 });
}

TEST(SectionFilters, ClearZeroesEveryCoefficient)
{
    TBiquadraticFilter<float> section;
    // Non-zero start values make sure that the zeros found later come from clear() and not from
    // construction.
    for (int i = 0; i <= 2; ++i)
        section.analogNumerator[i] = section.analogDenominator[i] = section.digitalNumerator[i] =
            section.digitalDenominator[i] = 1.0f + i;
    section.clear();
    for (int i = 0; i <= 2; ++i)
        EXPECT_EQ(0.0f, section.analogNumerator[i] + section.analogDenominator[i] + section.digitalNumerator[i] +
                            section.digitalDenominator[i]);
}

TEST(SectionFilters, TransferFunctionTexts)
{
    TBiquadraticFilter<double> section;
    const double numerator[] = { 0.5, 1, 0.5 }, denominator[] = { 1, -0.2, 0.1 };
    for (int i = 0; i <= 2; ++i)
    {
        section.digitalNumerator[i] = numerator[i];
        section.digitalDenominator[i] = denominator[i];
    }
    // As wide as the text "Digital Filter TF = ", so numerator and denominator line up with the
    // fraction bar.
    const std::string blanks(20, ' ');
    // The bar is as long as the longer line. The minus sign makes the denominator 41 characters
    // against 40 for the numerator, and a negative term still follows a plus sign.
    EXPECT_EQ("\n" + blanks +
                  "0.500000 + 1.000000*z^-1 + 0.500000*z^-2\n"
                  "Digital Filter TF = " +
                  std::string(41, '-') + "\n" + blanks + "1.000000 + -0.200000*z^-1 + 0.100000*z^-2\n",
              std::string(section.digitalTransferFunctionText().toRawUTF8()));

    // Analog terms: s and s^2; a section's text carries its gain after the fraction bar.
    load(section, { 6, 0, 0 }, { 3, 1, 1 });
    const std::string analogBlanks(19, ' ');
    const std::string numeratorLine = "6.000000 + 0.000000*s + 0.000000*s^2";
    const std::string denominatorLine = "3.000000 + 1.000000*s + 1.000000*s^2";
    EXPECT_EQ("\n" + analogBlanks + numeratorLine + "\nAnalog Filter TF = " + std::string(denominatorLine.size(), '-') +
                  " Gain = 2.000000\n" + analogBlanks + denominatorLine + "\n",
              std::string(section.toString().toRawUTF8()));

    // Plain coefficients print no gain. The two entries left unset print as 0.000000, so
    // construction must zero them, and the bar follows the denominator's 22 characters.
    TFilterCoefficients<float> bare(1);
    bare.analogNumerator[0] = 1.5f;
    bare.analogDenominator[1] = -2.0f;
    EXPECT_EQ("\n" + analogBlanks + "1.500000 + 0.000000*s\nAnalog Filter TF = " + std::string(22, '-') + "\n" +
                  analogBlanks + "0.000000 + -2.000000*s\n",
              std::string(bare.toString().toRawUTF8()));
}
