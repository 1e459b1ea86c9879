/*
 * Tests the polynomial root solver on cases with known answers and on random polynomials built
 * from chosen roots. Coefficients are ascending, and roots come back as interleaved real and
 * imaginary parts. Most tests go through solve, which wraps the raw arrays and the returned count;
 * the random test expands its roots into coefficients, solves them, and matches the result to the
 * roots it began with.
 */
#include "dsp/filters/PolynomialRoots.h"
#include "foundation/MathConstants.h"
#include "tests/dsp/filters/PolynomialTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <random>
#include <vector>

using namespace Vantor;

namespace
{

using Roots = std::vector<std::complex<double>>;

// Takes the coefficients by value, so the caller's vector stays as it was whatever the solver does
// to the array. The solver's return value goes to result when asked for; a negative one yields an
// empty list.
Roots solve(std::vector<double> coefficients, int* result = nullptr)
{
    const int degree = static_cast<int>(coefficients.size()) - 1;
    // Two values per root, and room for one root even at degree 0. The filler 99 marks slots the
    // solver has not written.
    std::vector<double> raw(2 * static_cast<size_t>(std::max(degree, 1)), 99.0);
    const int found = solvePolynomialRoots(coefficients.data(), raw.data(), degree);
    if (result != nullptr)
        *result = found;
    Roots roots;
    for (int i = 0; i < std::max(found, 0); ++i)
        roots.emplace_back(raw[2 * static_cast<size_t>(i)], raw[2 * static_cast<size_t>(i) + 1]);
    return roots;
}

// Coefficients (ascending) of the monic product of (x - r), scaled so that the constant term is 1 when
// no root is zero, as the analog circuit polynomials are.
std::vector<double> expand(const Roots& roots)
{
    // The constant term is the product of the negated roots. Roots -1 and -2 give 2, 3, 1, which
    // is scaled to 1, 1.5, 0.5. Scaling does not move the roots.
    const auto p = filtertest::expandComplex(roots, 1.0);
    const double scale = std::abs(p[0]) > 0 ? 1.0 / p[0].real() : 1.0;
    std::vector<double> real;
    for (const auto& c : p)
        real.push_back(c.real() * scale);
    return real;
}

// Real roots and conjugate pairs with magnitudes from 1 Hz to 50 kHz in rad/s.
Roots randomRoots(std::mt19937& random, int degree)
{
    std::uniform_real_distribution<double> logMagnitude(std::log(6.3), std::log(3.1e5));
    std::uniform_real_distribution<double> angle(0.05, 1.55);
    Roots roots;
    while (static_cast<int>(roots.size()) < degree)
    {
        const double magnitude = std::exp(logMagnitude(random));
        // A pair is drawn only while two places are left, so the list ends at exactly the
        // requested degree.
        if (static_cast<int>(roots.size()) + 2 <= degree && random() % 2 == 0)
        {
            // The angle is measured from the negative real axis and stays below pi/2, which puts
            // the roots in the left half plane, as in a stable circuit.
            const auto r = std::polar(magnitude, Vantor::pi<double> - angle(random));
            roots.push_back(r);
            roots.push_back(std::conj(r));
        }
        else
            roots.emplace_back(-magnitude, 0.0);
    }
    return roots;
}

} // namespace

TEST(PolynomialRoots, ClosedFormsAndRootsAtZero)
{
    struct Case
    {
        std::vector<double> coefficients;
        int result;
        Roots roots;
    };
    // Zero leading coefficients lower the degree: 6, -5, 1, 0 is passed as a cubic but has the two
    // roots 3 and 2. Roots are compared exactly and in order, so the order in which the solver
    // reports them is part of what is tested.
    const Case cases[] = {
        { { 5.0 }, 0, {} },
        { { 5.0, 0.0, 0.0 }, 0, {} },
        { { 6, -5, 1, 0 }, 2, { { 3, 0 }, { 2, 0 } } },
        { { 0, 0, 0, 1 }, 3, { { 0, 0 }, { 0, 0 }, { 0, 0 } } },
        { { 0, 0, -1, 1 }, 3, { { 0, 0 }, { 0, 0 }, { 1, 0 } } },
        { { 2, -3, 1 }, 2, { { 2, 0 }, { 1, 0 } } },
        { { 1, 0, 1 }, 2, { { 0, -1 }, { 0, 1 } } },
        { { -1, 0, -1 }, 2, { { 0, 1 }, { 0, -1 } } },
        { { 0, 4, 2 }, 2, { { 0, 0 }, { -2, 0 } } },
    };

    for (const auto& c : cases)
    {
        auto coefficients = c.coefficients;
        int result = 0;
        const auto roots = solve(coefficients, &result);
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.roots, roots);

        // At most two roots after those at zero: the array is left alone.
        const int degree = static_cast<int>(coefficients.size()) - 1;
        // Called again without the helper, to see the coefficient array after the call and the
        // output slots past the last root, which must still hold 99.
        std::vector<double> raw(2 * static_cast<size_t>(std::max(degree, 1)), 99.0);
        solvePolynomialRoots(coefficients.data(), raw.data(), degree);
        EXPECT_EQ(c.coefficients, coefficients);
        for (size_t i = 2 * static_cast<size_t>(c.result); i < raw.size(); ++i)
            EXPECT_EQ(99.0, raw[i]);
    }
}

TEST(PolynomialRoots, FindAllocatesAndFillsTheSurplusWithZeros)
{
    double none[] = { 3.0 };
    EXPECT_EQ(nullptr, findPolynomialRoots(none, 0));

    // A quadratic passed as degree 4: the two real roots fill four values and the other four must
    // be zero. The caller cannot tell these from genuine roots at zero.
    double quadratic[] = { 6, -5, 1, 0, 0 };
    const auto roots = findPolynomialRoots(quadratic, 4);
    const double expected[] = { 3, 0, 2, 0, 0, 0, 0, 0 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], roots[(size_t)i]) << i;
}

TEST(PolynomialRoots, RestartsAreDeterministicAndIndependentOfTheProcessGenerator)
{
    // x^4 + 1 has a vanishing Laguerre denominator at the start point 0, so it needs restarts.
    const std::vector<double> coefficients{ 1, 0, 0, 0, 1 };
    // Different seeds and an extra draw put std::rand in different states. Equal results show that
    // the restarts do not depend on it.
    std::srand(1234);
    const auto first = solve(coefficients);
    std::srand(98765);
    (void)std::rand();
    const auto second = solve(coefficients);
    ASSERT_EQ(4u, first.size());
    EXPECT_EQ(first, second);
    for (const auto& r : first)
    {
        // The four roots lie on the unit circle at odd multiples of 45 degrees, so both
        // coordinates have magnitude sqrt(0.5).
        EXPECT_NEAR(1.0, std::abs(r), 1e-12);
        EXPECT_NEAR(std::sqrt(0.5), std::abs(r.real()), 1e-12);
    }
}

TEST(PolynomialRoots, ExhaustedBudgetReportsFailure)
{
    int result = 0;
    // With a NaN coefficient no iteration can converge, so the solver has to give up and return -1
    // instead of looping forever.
    const auto roots = solve({ NAN, 1, 2, 3 }, &result);
    EXPECT_EQ(-1, result);
}

TEST(PolynomialRoots, FloatPrecision)
{
    std::vector<float> coefficients{ 6.0f, 11.0f, 6.0f, 1.0f }; // roots -1, -2, -3
    float roots[6];
    ASSERT_EQ(3, solvePolynomialRoots(coefficients.data(), roots, 3));
    std::vector<float> real{ roots[0], roots[2], roots[4] };
    // Sorted because this test does not care about order; the real parts are at even indices. The
    // imaginary parts must be exactly zero, not just small.
    std::sort(real.begin(), real.end());
    EXPECT_NEAR(-3.0f, real[0], 1e-4f);
    EXPECT_NEAR(-2.0f, real[1], 1e-4f);
    EXPECT_NEAR(-1.0f, real[2], 1e-4f);
    EXPECT_EQ(0.0f, roots[1]);
    EXPECT_EQ(0.0f, roots[3]);
    EXPECT_EQ(0.0f, roots[5]);
}

TEST(PolynomialRoots, RandomCircuitPolynomialsFromThirdToSixteenthDegree)
{
    std::mt19937 random(2024);
    for (int trial = 0; trial < 300; ++trial)
    {
        // Cycles through degrees 3 to 16, so each degree gets at least 21 of the 300 trials.
        const int degree = 3 + trial % 14;
        const auto truth = randomRoots(random, degree);
        int result = 0;
        auto found = solve(expand(truth), &result);
        ASSERT_EQ(degree, result) << trial;

        for (size_t i = 0; i < found.size(); ++i)
        {
            // A complex root must be followed directly by its exact conjugate; the extra increment
            // then steps over the partner. Code that pairs roots into second-order sections can
            // rely on this.
            if (found[i].imag() != 0.0)
            {
                ASSERT_LT(i + 1, found.size());
                EXPECT_EQ(std::conj(found[i]), found[i + 1]) << trial;
                ++i;
            }
        }

        // Every true root is found (greedy nearest match), to a relative accuracy far above what
        // section gains and crossfade thresholds need.
        auto remaining = found;
        for (const auto& r : truth)
        {
            auto nearest = std::min_element(remaining.begin(), remaining.end(),
                                            [&](auto a, auto b) { return std::abs(a - r) < std::abs(b - r); });
            EXPECT_LT(std::abs(*nearest - r) / std::abs(r), 1e-6)
                << "trial " << trial << " degree " << degree << " root " << r;
            // Each found root may be matched once only, so one root reported twice cannot stand in
            // for two. The counts were checked equal above, so the list does not run empty early.
            remaining.erase(nearest);
        }
    }
}
