/*
 * Checks the splitting of a transfer function into a cascade of first- and second-order sections.
 * Factoriser loads ascending coefficients, then finds, records and matches the roots, builds the
 * spare cascade and exchanges it with the running one; these steps depend on each other's results
 * and must keep this order. The tests then read the running sections, comparing their polynomials
 * directly or multiplying their responses and comparing the product with the original ratio. Root
 * order and pairing depend on the two constructor arguments, matching and ordering.
 */
#include "dsp/filters/SectionFactorisation.h"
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

using Complex = std::complex<double>;
using Roots = std::vector<Complex>;
constexpr float rate = 192000.0f;
using filtertest::evaluate;
using filtertest::expand;

// Exposes the factoriser's inner steps to the tests. The base class depends on N, so its members
// need this-> to be found.
template <int N>
struct Factoriser : SectionFactorisation<double, N>
{
    Factoriser(int matching = 1, int ordering = 0) : SectionFactorisation<double, N>(matching, ordering) {}

    // Factorises num / den (ascending coefficients, at most N + 1 each) into the spare cascade and
    // makes it the running one, as an update without crossfade does.
    void factorise(const std::vector<double>& num, const std::vector<double>& den)
    {
        // Unused high coefficients are filled with zeros, which also wipes values from an earlier
        // call. The real degree can therefore be lower than N and has to be found from the
        // coefficients.
        for (int i = 0; i <= N; ++i)
        {
            this->numerator[i] = i < static_cast<int>(num.size()) ? num[static_cast<size_t>(i)] : 0.0;
            this->denominator[i] = i < static_cast<int>(den.size()) ? den[static_cast<size_t>(i)] : 0.0;
        }
        leadingZeros = this->numerator;
        this->findRoots();
        this->recordRootMagnitudes();
        this->matchRoots();
        // Counted from the matched roots before anything is built, so that tests can compare the
        // prediction with the cascade that results.
        sectionsCounted = this->countSections(this->zeros.data(), this->poles.data(), this->zeroCount, this->poleCount);
        this->buildNextCascade(rate);
        // Until this exchange the new sections are in the spare cascade and sections() would still
        // return the old ones.
        this->exchangeCascades();
    }

    std::vector<const TBaseFilter<double>*> sections() const
    {
        // Only the first currentSectionCount entries belong to the cascade. The pointers refer to
        // sections owned by this object, and a later factorise() may refill them.
        return { this->currentSections.begin(), this->currentSections.begin() + this->currentSectionCount };
    }

    Complex analogResponse(Complex s) const
    {
        Complex h = 1.0;
        for (auto* section : sections())
            h *= evaluate(section->analogNumerator.get(), section->order, s) /
                 evaluate(section->analogDenominator.get(), section->order, s);
        return h;
    }

    Complex digitalResponse(double omega) const
    {
        // Digital coefficients ascend in powers of z^-1, so the polynomials are evaluated at e^(-j
        // omega), with omega in radians per sample.
        const Complex zInverse = std::polar(1.0, -omega);
        Complex h = 1.0;
        for (auto* section : sections())
            h *= evaluate(section->digitalNumerator.get(), section->order, zInverse) /
                 evaluate(section->digitalDenominator.get(), section->order, zInverse);
        return h;
    }

    FixedOrderPolynomial<double, N> leadingZeros;
    int sectionsCounted = 0;
};

std::vector<int> orders(const std::vector<const TBaseFilter<double>*>& sections)
{
    std::vector<int> result;
    for (auto* s : sections)
        result.push_back(s->order);
    return result;
}

std::vector<double> analogNumerator(const TBaseFilter<double>& s)
{
    // Two pointers in braces pick the iterator-range constructor, as a pointer cannot become a
    // double. The + 1 includes the coefficient of the highest power.
    return { s.analogNumerator.get(), s.analogNumerator.get() + s.order + 1 };
}

std::vector<double> analogDenominator(const TBaseFilter<double>& s)
{
    return { s.analogDenominator.get(), s.analogDenominator.get() + s.order + 1 };
}

void expectPolynomialNear(const std::vector<double>& expected, const std::vector<double>& actual,
                          double tolerance = 1e-9)
{
    ASSERT_EQ(expected.size(), actual.size());
    // The tolerance is relative to the largest expected coefficient, because a polynomial's
    // coefficients can span many decades: pair1 alone gives about 1e6, 1602 and 1.
    double scale = 0;
    for (double e : expected)
        scale = std::max(scale, std::abs(e));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance * scale) << i;
}

// Zeros over poles are proportional to the wanted quadratics: compare after scaling to a monic top.
std::vector<double> monic(std::vector<double> p)
{
    // Skips zero padding above the true degree, so { 4, 2, 0 } is divided by 2 and becomes { 2, 1,
    // 0 }. At least one coefficient must be non-zero.
    int top = static_cast<int>(p.size()) - 1;
    while (top > 0 && p[static_cast<size_t>(top)] == 0.0)
        --top;
    const double lead = p[static_cast<size_t>(top)];
    for (auto& c : p)
        c /= lead;
    return p;
}

// Both angles exceed pi / 2, so the real parts are negative, about -801 and -832, and the pairs
// can serve as stable poles.
const Complex pair1 = std::polar(1000.0, 2.5);
const Complex pair2 = std::polar(2000.0, 2.0);

} // namespace

TEST(SectionFactorisation, GroupingOfZerosWithPoles)
{
    struct Case
    {
        const char* name;
        int matching;
        Roots zeros, poles;
        std::vector<int> orders;
        std::vector<std::vector<double>> monicNumerators, denominators;
    };

    // Expected sections are listed by rising magnitude of their first pole, as ordering 0 gives
    // them. In the last two cases the same roots are grouped differently: mode 0 keeps the complex
    // zeros with the complex poles and leaves two first-order sections, while mode 1 joins the
    // poles at -100 and -5000 into one section to carry the zeros.
    const Case cases[] = {
        { "two real zeros over a complex pole pair",
          1,
          { -300.0, -7000.0 },
          { pair1, std::conj(pair1) },
          { 2 },
          { expand({ -300.0, -7000.0 }, 1) },
          { expand({ pair1, std::conj(pair1) }, 1) } },
        { "complex zero pair over two real poles",
          1,
          { pair2, std::conj(pair2) },
          { -500.0, -900.0 },
          { 2 },
          { expand({ pair2, std::conj(pair2) }, 1) },
          { expand({ -500.0, -900.0 }, 1) } },
        { "three real poles without zeros",
          1,
          {},
          { -100.0, -2000.0, -30000.0 },
          { 1, 1, 1 },
          { { 1, 0 }, { 1, 0 }, { 1, 0 } },
          { { 100, 1 }, { 2000, 1 }, { 30000, 1 } } },
        { "s squared over a complex pole pair",
          1,
          { 0.0, 0.0 },
          { pair1, std::conj(pair1) },
          { 2 },
          { { 0, 0, 1 } },
          { expand({ pair1, std::conj(pair1) }, 1) } },
        { "more poles than zeros",
          1,
          { -50.0 },
          { -10.0, pair1, std::conj(pair1) },
          { 1, 2 },
          { { 50, 1 }, { 1, 0, 0 } },
          { { 10, 1 }, expand({ pair1, std::conj(pair1) }, 1) } },
        { "mode 0: zero pair over the complex pole pair",
          0,
          { pair2, std::conj(pair2) },
          { -100.0, pair1, std::conj(pair1), -5000.0 },
          { 1, 2, 1 },
          { { 1, 0 }, expand({ pair2, std::conj(pair2) }, 1), { 1, 0 } },
          { { 100, 1 }, expand({ pair1, std::conj(pair1) }, 1), { 5000, 1 } } },
        { "mode 1: zero pair over the two real poles",
          1,
          { pair2, std::conj(pair2) },
          { -100.0, pair1, std::conj(pair1), -5000.0 },
          { 2, 2 },
          { expand({ pair2, std::conj(pair2) }, 1), { 1, 0, 0 } },
          { expand({ -100.0, -5000.0 }, 1), expand({ pair1, std::conj(pair1) }, 1) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Factoriser<4> f(c.matching);
        // The numerator's factor of 2 checks that gain does not disturb the grouping.
        f.factorise(expand(c.zeros, 2.0), expand(c.poles, 1.0));
        const auto sections = f.sections();
        ASSERT_EQ(c.orders, orders(sections));
        EXPECT_EQ(f.sectionsCounted, (int)sections.size());
        for (size_t s = 0; s < sections.size(); ++s)
        {
            expectPolynomialNear(c.monicNumerators[s], monic(analogNumerator(*sections[s])));
            // Denominators are compared without scaling, so each section's must already be monic.
            // Numerators may hold any share of the gain, which monic() removes first.
            expectPolynomialNear(c.denominators[s], analogDenominator(*sections[s]));
        }
    }
}

TEST(SectionFactorisation, OverallGainAndItsSign)
{
    // K = -3 spread over a first- and a second-order section: one third and two thirds of it in
    // proportion to their orders; only the first section carries the sign.
    for (double gain : { 3.0, -3.0 })
    {
        Factoriser<3> f;
        const Roots poles{ -200.0, pair1, std::conj(pair1) };
        // The numerator is a bare constant, so both sections have constant numerators and entry 0
        // shows each one's sign.
        f.factorise({ gain * 1e9 }, expand(poles, 1.0));
        const auto sections = f.sections();
        ASSERT_EQ(2u, sections.size());
        EXPECT_EQ(gain < 0, sections[0]->analogNumerator[0] < 0);
        EXPECT_GT(sections[1]->analogNumerator[0], 0.0);

        // Individual signs do not prove the total, so the product is also compared at 3000 rad/s,
        // as an error relative to the expected value.
        const Complex s(0.0, 3000.0);
        const Complex expected = gain * 1e9 / evaluate(expand(poles, 1.0), 3, s);
        EXPECT_NEAR(0.0, std::abs(f.analogResponse(s) - expected) / std::abs(expected), 1e-12);
    }
}

TEST(SectionFactorisation, PoolsHoldTheRunningAndANewCascade)
{
    Factoriser<6> f;
    // Six real poles and no zeros need six first-order sections, the most this order can ask for,
    // and twice that while two cascades exist.
    const Roots poles{ -10.0, -100.0, -1000.0, -3000.0, -20000.0, -90000.0 };
    // The pole magnitudes multiply to 5.4e18, so this factor brings the constant term to 0.054.
    // The leading coefficient of 1e-20 must still count as non-zero, or a pole would be lost.
    f.factorise({ 1.0 }, expand(poles, 1e-20));
    const auto first = f.sections();
    ASSERT_EQ(std::vector<int>(6, 1), orders(first));

    f.factorise({ 2.0 }, expand(poles, 1e-20));
    const auto second = f.sections();
    ASSERT_EQ(6u, second.size());
    // No section may be shared, because building the new cascade would otherwise overwrite one
    // that is still running.
    for (auto* s : second)
        EXPECT_EQ(first.end(), std::find(first.begin(), first.end(), s));
}

TEST(SectionFactorisation, DescendingOrderKeepsConjugatesAdjacent)
{
    Factoriser<5> f(1, 1);
    f.factorise({ 1.0 }, expand({ -10.0, pair1, std::conj(pair1), -9000.0, -4000.0 }, 1e-15));
    // Poles are stored as alternating real and imaginary parts. Sorted downwards the magnitudes
    // are 9000, 4000, 1000, 1000 and 10, which puts the pair at index 2 and 3, or entries 4 to 7.
    const double* p = f.poles.data();
    for (int i = 0; i + 1 < 5; ++i)
        EXPECT_GE(std::hypot(p[2 * i], p[2 * i + 1]), std::hypot(p[2 * i + 2], p[2 * i + 3]));
    // Exact equality: the two halves of a pair must be true conjugates, not merely close.
    EXPECT_EQ(p[4], p[6]);
    EXPECT_EQ(p[5], -p[7]);
}

TEST(SectionFactorisation, ProductOfSectionsIsTheTransferFunctionForRandomStableFilters)
{
    // The fixed seed repeats the same filters on every run with a given standard library; the
    // distributions themselves may differ between libraries.
    std::mt19937 random(99);
    // Root magnitudes are spread evenly on a logarithmic scale from 1 Hz to 50 kHz, in radians per
    // second.
    std::uniform_real_distribution<double> logMagnitude(std::log(2 * Vantor::pi<double> * 1.0),
                                                        std::log(2 * Vantor::pi<double> * 50000.0));
    std::uniform_real_distribution<double> uniform(0.0, 1.0);

    auto randomRoots = [&](int count, bool stable)
    {
        Roots roots;
        while (static_cast<int>(roots.size()) < count)
        {
            const double m = std::exp(logMagnitude(random));
            // A pair needs two free places; with only one left the root must be real, so the count
            // is met exactly.
            if (static_cast<int>(roots.size()) + 2 <= count && uniform(random) < 0.5)
            {
                // Stable angles run from 0.51 pi to 0.99 pi, which keeps poles in the left
                // half-plane. Zeros may lie on either side.
                const double angle = stable ? Vantor::pi<double> * (0.51 + 0.48 * uniform(random))
                                            : Vantor::pi<double> * (0.02 + 0.96 * uniform(random));
                roots.push_back(std::polar(m, angle));
                roots.push_back(std::conj(roots.back()));
            }
            else if (!stable && uniform(random) < 0.1)
                roots.push_back(0.0);
            else
                roots.push_back(stable || uniform(random) < 0.7 ? -m : m);
        }
        return roots;
    };

    for (int trial = 0; trial < 280; ++trial)
    {
        // Orders run from 3 to 16, each used 20 times. With the matching mode taken from trial %
        // 2, odd orders run in mode 0 and even orders in mode 1.
        const int order = 3 + trial % 14;
        // Between 0 and order, so there are never more zeros than poles here.
        const int zeroCount = static_cast<int>(uniform(random) * (order + 1));
        const auto poles = randomRoots(order, true);
        const auto zeros = randomRoots(zeroCount, false);

        // Circuit-like scaling: the denominator's constant term is 1.
        double poleProduct = 1.0;
        for (const auto& p : poles)
            poleProduct *= std::abs(p);
        // Either sign, with a magnitude between 1e-3 and 1e3.
        const double gain = (uniform(random) < 0.5 ? -1.0 : 1.0) * std::exp(std::log(1e3) * (2 * uniform(random) - 1));
        const auto den = expand(poles, 1.0 / poleProduct);
        auto num = expand(zeros, 1.0);
        // Scales the numerator's constant term to the gain's magnitude. A zero at the origin makes
        // that term 0, and the gain is then applied undivided.
        const double numScale = gain / std::max(1e-300, std::abs(num[0]) > 0 ? std::abs(num[0]) : 1.0);
        for (auto& c : num)
            c *= numScale;

        Factoriser<16> f(trial % 2);
        f.factorise(num, den);
        const auto sections = f.sections();
        int totalOrder = 0;
        for (auto* s : sections)
            totalOrder += s->order;
        ASSERT_EQ(order, totalOrder) << trial;
        EXPECT_EQ(f.sectionsCounted, (int)sections.size()) << trial;

        for (double hz = 1.0; hz < 0.45 * rate; hz *= 1.7)
        {
            const double omegaDigital = 2 * Vantor::pi<double> * hz / rate;
            // The bilinear transform bends the frequency axis, so a digital frequency must be
            // compared with the analog response at 2 fs tan(omega / 2). At 48 kHz, for instance,
            // omega is pi / 2 and s = 384000j rather than about 301593j.
            const Complex s(0.0, 2.0 * rate * std::tan(omegaDigital / 2));
            const Complex expected = evaluate(num, zeroCount, s) / evaluate(den, order, s);
            const double scale = std::abs(expected);
            // The digital tolerance is the direct-form coefficients' own accuracy for poles near 1 Hz at
            // 192 kHz (about 1e-7); a wrong section, gain or transform is off by orders of magnitude more.
            EXPECT_LT(std::abs(f.analogResponse(s) - expected), 1e-10 * scale)
                << "trial " << trial << " order " << order << " f " << hz;
            EXPECT_LT(std::abs(f.digitalResponse(omegaDigital) - expected), 2e-6 * scale)
                << "trial " << trial << " order " << order << " f " << hz;
        }
    }
}

TEST(SectionFactorisation, MoreZerosThanPolesNeverLoadsASectionWithoutAPole)
{
    struct Case
    {
        Roots zeros, poles;
    };
    // In each case the zeros outnumber the poles. The last one has no poles at all and must give
    // an empty cascade.
    const Case cases[] = {
        { { -10.0, -200.0, -3000.0 }, { -500.0 } },
        { { pair1, std::conj(pair1), -70.0 }, { -500.0 } },
        { { pair1, std::conj(pair1), pair2, std::conj(pair2) }, { -40.0, -600.0 } },
        { { -5.0, -6.0, -7.0, -8.0 }, {} },
    };
    for (int matching : { 0, 1 })
        for (const auto& c : cases)
        {
            Factoriser<4> f(matching);
            f.factorise(expand(c.zeros, 1e-6), expand(c.poles, 1e-3));
            int totalOrder = 0;
            for (auto* s : f.sections())
            {
                ASSERT_NE(nullptr, s);
                // A non-zero top coefficient shows that the section really has as many poles as
                // its order.
                EXPECT_NE(0.0, s->analogDenominator[s->order]);
                totalOrder += s->order;
            }
            // Every pole is used once, and surplus zeros create no further sections; three zeros
            // over one pole still give total order 1.
            EXPECT_EQ((int)c.poles.size(), totalOrder);
        }
}

TEST(SectionFactorisation, FloatSectionsFollowTheTransferFunction)
{
    // The cabinet's order-4 resonance shape in float: a low resonance and a high roll-off.
    const Roots poles{ std::polar(2 * Vantor::pi<double> * 90.0, 2.9), std::polar(2 * Vantor::pi<double> * 90.0, -2.9),
                       -2 * Vantor::pi<double> * 6000.0, -2 * Vantor::pi<double> * 15000.0 };
    const Roots zeros{ 0.0, 0.0 };
    double product = 1.0;
    for (const auto& p : poles)
        product *= std::abs(p);
    // Brings the constant term to 1 and the leading one to about 9e-16, which a float still holds
    // as a normal number.
    const auto den = expand(poles, 1.0 / product);
    const auto num = expand(zeros, 1.0 / product * 4.0);

    for (float fs : { 44100.0f, 192000.0f })
    {
        // Factoriser is fixed to double, so the same steps are written out here. countSections()
        // is left out, as building the cascade does not need its result.
        SectionFactorisation<float, 4> f(1, 0);
        for (int i = 0; i <= 4; ++i)
        {
            f.numerator[i] = i < static_cast<int>(num.size()) ? static_cast<float>(num[static_cast<size_t>(i)]) : 0.0f;
            f.denominator[i] = static_cast<float>(den[static_cast<size_t>(i)]);
        }
        f.findRoots();
        f.recordRootMagnitudes();
        f.matchRoots();
        f.buildNextCascade(fs);
        f.exchangeCascades();
        ASSERT_EQ(3, f.currentSectionCount); // s^2 over the resonance pair, then the two roll-off poles

        for (double hz : { 20.0, 90.0, 1000.0, 10000.0 })
        {
            const double omega = 2 * Vantor::pi<double> * hz / fs;
            const Complex zInverse = std::polar(1.0, -omega);
            // The response is accumulated in double, so the error measured comes mainly from the
            // sections' float coefficients.
            Complex h = 1.0;
            for (int s = 0; s < f.currentSectionCount; ++s)
            {
                const auto* section = f.currentSections[static_cast<size_t>(s)];
                h *= evaluate(section->digitalNumerator.get(), section->order, zInverse) /
                     evaluate(section->digitalDenominator.get(), section->order, zInverse);
            }
            const Complex s(0.0, 2.0 * fs * std::tan(omega / 2));
            const Complex expected = evaluate(num, 2, s) / evaluate(den, 4, s);
            // Float direct-form coefficients of a 90 Hz pair at 192 kHz hold its response to about 0.05 dB.
            EXPECT_NEAR(0.0, std::abs(h - expected) / std::abs(expected), 1e-2) << fs << " " << hz;
        }
    }
}
