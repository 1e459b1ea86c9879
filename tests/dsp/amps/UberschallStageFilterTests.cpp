/*
 * Checks the networks of UberschallStageFilters by their analog coefficients alone: DC gain,
 * blocked DC, reference values and pole positions. A test builds a filter from a source resistance
 * and a rate, sets knobs by index where it needs to, the last call passing true, and reads
 * analogNumerator and analogDenominator. Index k belongs to s^k, so N[0] / D[0] is the DC gain.
 * For the clean stack, cleanStack() applies a knob set to the filter while CleanParts turns the
 * same set into the resistances of the reference rows.
 */
#include "dsp/amps/UberschallStageFilters.h"
#include "dsp/filters/PolynomialRoots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Vantor;

namespace
{
// The margin scales with the expected value, so an expected 0 demands exactly 0.
void expectRelative(double actual, double expected, double tolerance, const char* what)
{
    EXPECT_NEAR(actual, expected, tolerance * std::abs(expected)) << what;
}
} // namespace

TEST(UberschallStageFilters, InputNetworkPassesDcScaledByItsSource)
{
    // The source and 1 MOhm form a divider: 5000 Ohm gives 0.995025, 0 gives 1 and 70000 gives
    // 0.934579.
    for (double R : { 5000.0, 0.0, 70000.0 })
    {
        const UberschallInputFilter input(R, 176400.0f);
        expectRelative(input.analogNumerator[0] / input.analogDenominator[0], 1e6 / (1e6 + R), 1e-12, "DC gain");
    }
}

TEST(UberschallStageFilters, InterstageNetworksBlockDc)
{
    const UberschallInterstage23Lead second(60000.0, 176400.0f);
    const UberschallInterstage34Lead third(60000.0, 176400.0f);
    UberschallInterstage12Lead first(40000.0, 176400.0f);
    EXPECT_EQ(second.analogNumerator[0], 0.0);
    EXPECT_EQ(third.analogNumerator[0], 0.0);
    for (float gain : { 0.0f, 0.5f, 1.0f })
    {
        first.setParameter(0, gain, true);
        EXPECT_EQ(first.analogNumerator[0], 0.0);
        EXPECT_EQ(first.analogNumerator[1], 0.0);
        // Even at gain 0 the pot leaves some resistance, so the s^2 term must stay above zero.
        EXPECT_GT(first.analogNumerator[2], 0.0);
    }
}

// The lead tone stack's netlist gives the reference coefficients at the default knobs ("Lead Shape" 0,
// the others 0.5) and a 1k source.
TEST(UberschallStageFilters, LeadTonestackGivesTheReferenceCoefficientsAtTheDefaults)
{
    UberschallTonestackLead stack(1000.0, 176400.0f);
    stack.setParameter(4, 0.0f, true);
    const double D[] = { 1.7975180388608584e18, 1.5499239693380844e16, 12453921321686.293, 1370905271.1145601,
                         1340.6478274490953 };
    const double N[] = { 0.0, 1428712533707149.0, 563103461006.9054, 64196850.25756688, 14.731250960217318 };
    for (int k = 0; k < 5; ++k)
    {
        expectRelative(stack.analogDenominator[static_cast<size_t>(k)], D[k], 1e-6, "D");
        expectRelative(stack.analogNumerator[static_cast<size_t>(k)], N[k], 1e-6, "N");
    }
    EXPECT_EQ(stack.analogNumerator[0], 0.0);
    // The arrays have room for s^5, but the stack's netlist has four capacitors and so ends at
    // s^4.
    EXPECT_EQ(stack.analogDenominator[5], 0.0);
    EXPECT_EQ(stack.analogNumerator[5], 0.0);
}

TEST(UberschallStageFilters, PresenceAndThePowerAmpsDcGain)
{
    struct Case
    {
        float presence;
        double P;
    };
    // At knob 1 the pot keeps 2500 * 0.005 = 12.5 Ohm, which in parallel with 4700 gives 12.47. At
    // knob 0 it has 2487.5 Ohm, which gives 1626.61.
    for (const Case& c : { Case{ 1.0f, 12.47 }, Case{ 0.0f, 1626.61 } })
        EXPECT_NEAR(UberschallLinearizedPowerAmp::presenceResistance(c.presence), c.P, 0.005) << c.presence;

    // With presence at 1 (P of 12.5 ohm) both channels give nearly the DC gain they share at P = 0.
    const double R = 70000.0, F = 220000.0 * (0.5 / 3.25);
    // F is 33846 Ohm, so this comes to -911886 / 105200, about -8.67.
    const double atZeroPresence = -26.942073768670 * F / (R + F + 5.713964835206e-7 * R * F);
    UberschallLinearizedPowerAmpClean clean(R, 176400.0f);
    UberschallLinearizedPowerAmpLead lead(R, 176400.0f);
    for (auto* amp :
         { static_cast<UberschallLinearizedPowerAmp*>(&clean), static_cast<UberschallLinearizedPowerAmp*>(&lead) })
    {
        amp->setParameter(0, 1.0f, true);
        expectRelative(amp->analogNumerator[0] / amp->analogDenominator[0], atZeroPresence, 1e-2, "DC gain");
        // With P at 1626.61 the gain must differ by over 1 percent. This shows that the match
        // above does not come from a presence knob without effect.
        amp->setParameter(0, 0.0f, true);
        EXPECT_GT(std::abs(amp->analogNumerator[0] / amp->analogDenominator[0] - atZeroPresence),
                  0.01 * std::abs(atZeroPresence));
    }
}

namespace
{
// The member order follows parameter indices 0 to 3 as cleanStack() sets them, and the rows of
// cleanKnobSets rely on it.
struct Knobs
{
    float mids, treble, presence, volume;
};

// A knob at 0.5 gives 0.5 / 3.25 = 0.1538. The ends are held at 0.005 and 0.995, so neither part
// of a pot becomes 0. The arithmetic is in float, whose rounding is coarser than the 1e-9 allowed
// in the last test, so a change of type here can make that test fail.
float logTaper(float v)
{
    return std::clamp(v / (5.5f - 4.5f * v), 0.005f, 0.995f);
}

// The clean stack's pot parts for a knob set, as the reference rows name them.
struct CleanParts
{
    // With the knobs at 0.5, Mh is 12500, To 33846, Tm 186154, Pl 33846 + 22000 = 55846 and Va
    // 846154 Ohm. Vr is the pot's 153846 Ohm in parallel with 1 MOhm, which gives 133333.
    explicit CleanParts(const Knobs& k)
        : Mh(25000.0 * std::clamp(k.mids, 0.005f, 0.995f)), To(220000.0 * logTaper(k.treble)),
          Tm(220000.0 * (1.0 - logTaper(k.treble))), Pl(220000.0 * logTaper(k.presence) + 22000.0),
          Vr(1e6 * logTaper(k.volume) * 1e6 / (1e6 * logTaper(k.volume) + 1e6)), Va(1e6 * (1.0 - logTaper(k.volume)))
    {
    }
    double Mh, To, Tm, Pl, Vr, Va;
};

std::unique_ptr<UberschallTonestackClean> cleanStack(const Knobs& k, double R)
{
    auto stack = std::make_unique<UberschallTonestackClean>(R, 176400.0f);
    stack->setParameter(0, k.mids, false);
    stack->setParameter(1, k.treble, false);
    stack->setParameter(2, k.presence, false);
    stack->setParameter(3, k.volume, true);
    return stack;
}

template <typename Array>
void expectRealNegativeRoots(const Array& polynomial, const std::string& what)
{
    std::vector<double> c(polynomial.begin(), polynomial.end());
    // Zero entries at the top are dropped to get the true degree, as the leading coefficient must
    // not be 0; the lead tone stack's D[5] goes this way. At least one entry must be nonzero.
    while (c.back() == 0.0)
        c.pop_back();
    const int degree = static_cast<int>(c.size()) - 1;
    std::vector<double> roots(2 * static_cast<size_t>(degree));
    // Roots come as pairs of real and imaginary part, at 2i and 2i + 1. If the solver reports
    // another count, ASSERT_EQ leaves this helper before the loop reads them.
    ASSERT_EQ(solvePolynomialRoots(c.data(), roots.data(), degree), degree) << what;
    for (int i = 0; i < degree; ++i)
    {
        EXPECT_LT(roots[2 * (size_t)i], 0.0) << what;
        // A network of resistors and capacitors alone has real negative poles, so an imaginary
        // part beyond rounding points to a wrong coefficient. The limit is relative because poles
        // can lie decades apart.
        EXPECT_LE(std::abs(roots[2 * (size_t)i + 1]), 1e-9 * std::abs(roots[2 * (size_t)i])) << what;
    }
}

const Knobs cleanKnobSets[] = { { 0.5f, 0.5f, 0.5f, 0.5f },
                                { 0.0f, 1.0f, 0.0f, 1.0f },
                                { 1.0f, 0.0f, 1.0f, 0.0f },
                                { 0.2f, 0.8f, 0.6f, 0.3f },
                                { 0.9f, 0.3f, 0.1f, 0.7f } };
} // namespace

// The clean stack's reference rows, at knob sets across every pot's range and two sources: the DC
// network, the first-order and the highest numerator terms, and the parts (source, mids, presence)
// that reach the DC network only through their node's capacitance.
TEST(UberschallStageFilters, CleanTonestackGivesTheReferenceRows)
{
    for (const Knobs& k : cleanKnobSets)
        for (double R : { 1000.0, 60000.0 })
        {
            const CleanParts p(k);
            const auto stack = cleanStack(k, R);
            const auto& D = stack->analogDenominator;
            const auto& N = stack->analogNumerator;
            // The source, mids and presence parts are absent here, so D0 is the same for both
            // sources. With all knobs at 0.5 it is about 1.455e11.
            const double D0 =
                54407612707.8 + 78851.61262 * (p.To + p.Va) + 115689.96052 * p.Vr + 0.05338891 * (p.To + p.Va) * p.Vr;
            const double N1 = 482.874004831 * p.Vr + 4.81814014e-6 * p.To * p.Vr;
            const double N6 = 4.54324663355e-30 * (p.Mh + p.To) * p.Pl * p.Vr +
                              4.54324663355e-35 * p.Mh * p.Pl * p.Tm * p.Vr +
                              6.60835873972e-35 * p.Mh * p.Pl * p.To * p.Vr;
            expectRelative(D[0], D0, 1e-6, "D0");
            expectRelative(N[1], N1, 1e-6, "N1");
            expectRelative(N[6], N6, 1e-6, "N6");
            EXPECT_EQ(N[0], 0.0);

            // D1 with one part moved: the source, the mids or the presence pot.
            Knobs fewerMids = k, moreMids = k, lessPresence = k, morePresence = k;
            fewerMids.mids = 0.1f;
            moreMids.mids = 0.9f;
            lessPresence.presence = 0.1f;
            morePresence.presence = 0.9f;
            const auto D1 = [](const Knobs& m, double source) { return cleanStack(m, source)->analogDenominator[1]; };
            // D1 / D0 is the sum of the network's time constants, so added resistance contributes
            // itself times the capacitance at its node: 500 Ohm * 33.9 nF is about 17
            // microseconds. D0 can be factored out because it does not change with these parts.
            expectRelative(D1(k, R + 500.0) - D[1], 500.0 * 3.3945987e-8 * D0, 1e-6, "D1 in R");
            expectRelative(D1(moreMids, R) - D1(fewerMids, R), 25000.0 * (0.9 - 0.1) * 1.9139818e-8 * D0, 1e-6,
                           "D1 in Mh");
            // The fixed 22 kOhm in Pl cancels in the difference, which leaves 220000 * (0.6207 -
            // 0.0198), about 132195 Ohm, times 2.2 nF.
            expectRelative(D1(morePresence, R) - D1(lessPresence, R),
                           220000.0 * (logTaper(0.9f) - logTaper(0.1f)) * 2.2e-9 * D0, 1e-6, "D1 in Pl");
        }
}

TEST(UberschallStageFilters, PassiveNetworksHaveRealNegativePolesAtEveryKnobSet)
{
    for (const Knobs& k : cleanKnobSets)
        expectRealNegativeRoots(cleanStack(k, 1500.0)->analogDenominator, "clean tone stack");
    for (float bass : { 0.0f, 0.5f, 1.0f })
        for (float gain : { 0.0f, 0.5f, 1.0f })
        {
            UberschallInterstage12Clean interstage(40000.0, 176400.0f);
            interstage.setParameter(0, bass, false);
            interstage.setParameter(1, gain, true);
            expectRealNegativeRoots(interstage.analogDenominator, "clean interstage");
        }
    UberschallTonestackLead lead(1000.0, 176400.0f);
    expectRealNegativeRoots(lead.analogDenominator, "lead tone stack");
    UberschallInterstage12Lead first(40000.0, 176400.0f);
    expectRealNegativeRoots(first.analogDenominator, "lead interstage 1-2");
    // A temporary filter lives until the end of its statement, so its array stays valid throughout
    // the call.
    expectRealNegativeRoots(UberschallInterstage23Lead(60000.0, 176400.0f).analogDenominator, "lead interstage 2-3");
    expectRealNegativeRoots(UberschallInterstage34Lead(60000.0, 176400.0f).analogDenominator, "lead interstage 3-4");
    expectRealNegativeRoots(UberschallInputFilter(5000.0, 176400.0f).analogDenominator, "input");
}

// The clean interstage network passes DC scaled by the gain knob, N0 / D0 with N0 = 287770.491803 G L:
// "Clean Bass" sets G (200k log), "Clean Gain" splits 1M into L and H.
TEST(UberschallStageFilters, CleanInterstagePassesDcScaledByItsKnobs)
{
    struct Case
    {
        float bass, gain;
    };
    const double R = 38000.0;
    for (const Case& c : { Case{ 0.5f, 0.5f }, Case{ 0.0f, 1.0f }, Case{ 1.0f, 0.0f }, Case{ 1.0f, 0.3f } })
    {
        UberschallInterstage12Clean interstage(R, 176400.0f);
        interstage.setParameter(0, c.bass, false);
        interstage.setParameter(1, c.gain, true);
        // At knobs of 0.5, G is 30769 and L 153846 Ohm, so N0 is about 1.362e15, D0 about 2.660e17
        // and the gain about 0.00512.
        const double G = 200000.0 * logTaper(c.bass), L = 1e6 * logTaper(c.gain), H = 1e6 - L;
        const double D0 = 8.60148877705e16 + 172374524590.0 * R + 315972000000.0 * G + 143597475410.0 * (H + L) +
                          287770.491803 * (G * R + G * H + G * L + H * R + L * R);
        expectRelative(interstage.analogNumerator[0] / interstage.analogDenominator[0], 287770.491803 * G * L / D0,
                       1e-9, "DC gain");
    }
}
