/*
 * Pins an analog-to-digital coefficient transform down from independent sides: hand-derived closed
 * forms, both transfer functions evaluated at matching frequencies, and comparisons between its
 * fixed-order, general, dispatching, double and float forms. Polynomials are arrays in ascending
 * powers, of s on the analog side and of z^-1 on the digital side, and both digital polynomials
 * are scaled so that the denominator starts with 1. Random polynomials come from fixed seeds,
 * denominator drawn before numerator, so changing the order of the draws changes the numbers
 * tested.
 */
#include "dsp/filters/BilinearTransform.h"
#include "foundation/MathConstants.h"
#include "tests/dsp/filters/PolynomialTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace Vantor;

namespace
{

constexpr float rate = 44100.0f;
// The substitution is s = K (1 - z^-1) / (1 + z^-1) with K = 2 fs = 88200.
constexpr double K = 2.0 * 44100.0;
using filtertest::evaluate;

void expectRelativelyNear(double expected, double actual, double tolerance = 1e-14)
{
    // Relative above 1, absolute below: 1 / (1 + K) is about 1.1e-5, so there the bound of 1e-14
    // still asks for about nine digits.
    EXPECT_NEAR(expected, actual, tolerance * std::max(1.0, std::abs(expected)));
}

// Stable random denominators: coefficients of one sign never vanish at s = 2 fs.
std::vector<double> randomPositivePolynomial(std::mt19937& random, int order)
{
    std::uniform_real_distribution<double> mantissa(0.5, 2.0);
    std::vector<double> p(static_cast<size_t>(order) + 1);
    // The factor 1e-4 per power keeps the terms comparable: at fs = 176400, s = 352800 makes each
    // step of i a factor of about 35 instead of 352800.
    for (int i = 0; i <= order; ++i)
        p[static_cast<size_t>(i)] = mantissa(random) * std::pow(1.0e-4, i);
    return p;
}

} // namespace

TEST(BilinearTransform, FirstAndSecondOrderClosedForms)
{
    // 1 / (1 + s), multiplied through by 1 + z^-1, becomes (1 + z^-1) / ((1 + K) + (1 - K) z^-1);
    // dividing by 1 + K makes d[0] equal 1.
    const double a1[] = { 1, 1 }, b1[] = { 1, 0 };
    double d[3], n[3];
    bilinearTransform1<double>(rate, a1, b1, d, n, 1);
    expectRelativelyNear(1.0, d[0]);
    expectRelativelyNear((1 - K) / (1 + K), d[1]);
    expectRelativelyNear(1 / (1 + K), n[0]);
    expectRelativelyNear(1 / (1 + K), n[1]);

    // Multiplying 1 + s + s^2 by (1 + z^-1)^2 gives (1 + z^-1)^2 + K (1 - z^-2) + K^2 (1 -
    // z^-1)^2, whose coefficients are c, 2 - 2 K^2 and 1 - K + K^2.
    const double a2[] = { 1, 1, 1 }, b2[] = { 1, 0, 0 };
    bilinearTransform2<double>(rate, a2, b2, d, n, 2);
    const double c = 1 + K + K * K;
    expectRelativelyNear(1.0, d[0]);
    expectRelativelyNear((2 - 2 * K * K) / c, d[1]);
    expectRelativelyNear((1 - K + K * K) / c, d[2]);
    expectRelativelyNear(1 / c, n[0]);
    expectRelativelyNear(2 / c, n[1]);
    expectRelativelyNear(1 / c, n[2]);
}

TEST(BilinearTransform, ZeroTopPowersLowerTheOrder)
{
    struct Case
    {
        double a3, b3;
        bool trimmed;
    };
    // Trimming needs both top coefficients to equal zero, which a negative zero does. A tiny
    // numerator term alone keeps the third order, and NaN compares unequal to zero, so it is
    // carried through and not dropped.
    const Case cases[] = { { 0.0, 0.0, true }, { -0.0, -0.0, true }, { 0.0, 1.0e-12, false }, { NAN, 0.0, false } };

    for (const auto& c : cases)
    {
        const double a[] = { 1.0, 3.0e-4, 2.0e-8, c.a3 }, b[] = { 0.5, 1.0e-4, 0.0, c.b3 };
        double d3[4], n3[4], d2[3], n2[3];
        bilinearTransform3<double>(rate, a, b, d3, n3, 3);
        bilinearTransform2<double>(rate, a, b, d2, n2, 2);

        if (c.trimmed)
        {
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_EQ(d2[i], d3[i]) << i;
                EXPECT_EQ(n2[i], n3[i]) << i;
            }
            EXPECT_EQ(0.0, d3[3]);
            EXPECT_EQ(0.0, n3[3]);
        }
        else if (std::isnan(c.a3))
        {
            // The numerator input is finite here, so NaN reaches n3 through the scaling by the
            // denominator.
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(std::isnan(n3[i])) << i;
        }
        else
        {
            // Keeping order 3 with a3 = 0 multiplies the denominator by one more 1 + z^-1, so
            // d3[1] is d2[1] + 1.
            EXPECT_NE(0.0, n3[3]);
            EXPECT_NE(d2[1], d3[1]);
        }
    }
}

TEST(BilinearTransform, OrderZeroThroughTheDispatcher)
{
    // The second entries are sentinels: order 0 uses index 0 alone, giving 3 / 4 = 0.75 over 1,
    // and leaves the other outputs at -1.
    const double a[] = { 4.0, 7.0 }, b[] = { 3.0, 7.0 };
    double d[2] = { -1, -1 }, n[2] = { -1, -1 };
    bilinearTransform<double>(rate, a, b, d, n, 0);
    EXPECT_EQ(3.0 * (1.0 / 4.0), n[0]);
    EXPECT_EQ(4.0 * (1.0 / 4.0), d[0]);
    EXPECT_EQ(-1.0, d[1]);
    EXPECT_EQ(-1.0, n[1]);
}

TEST(BilinearTransform, MembersAndDispatcherAreBitIdentical)
{
    std::mt19937 random(7);
    for (int order = 1; order <= 6; ++order)
    {
        const auto a = randomPositivePolynomial(random, order);
        const auto b = randomPositivePolynomial(random, order);
        using Member = void (*)(float, const double*, const double*, double*, double*, int);
        // Index order - 1 picks the member of that order, so the table has to stay sorted and
        // reach the loop's last order.
        const Member members[] = { bilinearTransform1<double>, bilinearTransform2<double>, bilinearTransform3<double>,
                                   bilinearTransform4<double>, bilinearTransform5<double>, bilinearTransform6<double> };

        double dm[7], nm[7], dn[7], nn[7], dd[7], nd[7];
        members[order - 1](192000.0f, a.data(), b.data(), dm, nm, order);
        bilinearTransformN<double>(192000.0f, a.data(), b.data(), dn, nn, order);
        bilinearTransform<double>(192000.0f, a.data(), b.data(), dd, nd, order);
        for (int i = 0; i <= order; ++i)
        {
            EXPECT_EQ(dm[i], dn[i]);
            EXPECT_EQ(nm[i], nn[i]);
            EXPECT_EQ(dm[i], dd[i]);
            EXPECT_EQ(nm[i], nd[i]);
        }
    }
}

TEST(BilinearTransform, DigitalResponseIsAnalogResponseAtWarpedFrequency)
{
    std::mt19937 random(11);
    for (int order : { 3, 5, 7 })
    {
        const auto a = randomPositivePolynomial(random, order);
        const auto b = randomPositivePolynomial(random, order);
        std::vector<double> d(static_cast<size_t>(order) + 1), n(static_cast<size_t>(order) + 1);
        const float fs = 176400.0f;
        bilinearTransform<double>(fs, a.data(), b.data(), d.data(), n.data(), order);

        for (double f : { 10.0, 1000.0, 20000.0, 80000.0 })
        {
            const double omega = 2 * Vantor::pi<double> * f / fs;
            const auto zInverse = std::polar(1.0, -omega);
            const auto digital = evaluate(n.data(), order, zInverse) / evaluate(d.data(), order, zInverse);
            // The transform bends the frequency axis, so the analog side is read at 2 fs tan(omega
            // / 2): 80000 Hz at this rate corresponds to about 382 kHz.
            const std::complex<double> s(0.0, 2.0 * fs * std::tan(omega / 2));
            const auto analog = evaluate(b.data(), order, s) / evaluate(a.data(), order, s);
            // High-order direct polynomials lose digits near z = 1; a wrong expansion is off by far more.
            EXPECT_NEAR(0.0, std::abs(digital - analog) / std::abs(analog), 1e-5) << order << " " << f;
        }
    }
}

TEST(BilinearTransform, FloatFamilyAgreesWithinFloatPrecision)
{
    const double a[] = { 1.0, 2.6e-4, 3.1e-8, 1.2e-12, 2.0e-17 };
    const double b[] = { 0.2, 1.0e-4, 4.0e-9, 0.0, 0.0 };
    float af[5], bf[5];
    for (int i = 0; i < 5; ++i)
    {
        af[i] = static_cast<float>(a[i]);
        bf[i] = static_cast<float>(b[i]);
    }
    double d[5], n[5];
    float df[5], nf[5];
    bilinearTransform4<double>(rate, a, b, d, n, 4);
    bilinearTransform4<float>(rate, af, bf, df, nf, 4);

    // The coefficients of a 4th-order expansion cancel; compare relative to the largest of each polynomial.
    double dScale = 0, nScale = 0;
    for (int i = 0; i < 5; ++i)
    {
        dScale = std::max(dScale, std::abs(d[i]));
        nScale = std::max(nScale, std::abs(n[i]));
    }
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(d[i], df[i], 1e-5 * dScale) << i;
        EXPECT_NEAR(n[i], nf[i], 1e-5 * nScale) << i;
    }
}

TEST(BilinearTransform, AnalogCornerLandsAtTheWarpedFrequency)
{
    // 1 / (1 + s / wc): half power at the analog corner, found digitally at (fs / pi) atan(pi fc / fs).
    for (double fc : { 100.0, 5000.0, 15000.0 })
    {
        const double a[] = { 1.0, 1.0 / (2 * Vantor::pi<double> * fc) }, b[] = { 1.0, 0.0 };
        double d[2], n[2];
        bilinearTransform1<double>(rate, a, b, d, n, 1);
        // For fc = 15000 this is about 11490 Hz.
        const double corner = (rate / Vantor::pi<double>)*std::atan(Vantor::pi<double> * fc / rate);
        const auto zInverse = std::polar(1.0, -2 * Vantor::pi<double> * corner / rate);
        const double magnitude = std::abs((n[0] + n[1] * zInverse) / (d[0] + d[1] * zInverse));
        EXPECT_NEAR(std::sqrt(0.5), magnitude, 1e-12) << fc;
    }
}
