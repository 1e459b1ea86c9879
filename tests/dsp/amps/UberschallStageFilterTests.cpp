#include "dsp/amps/UberschallStageFilters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vantor;

namespace
{
void expectRelative(double actual, double expected, double tolerance, const char* what)
{
    EXPECT_NEAR(actual, expected, tolerance * std::abs(expected)) << what;
}
} // namespace

TEST(UberschallStageFilters, InputNetworkPassesDcScaledByItsSource)
{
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
        expectRelative(stack.analogDenominator[(size_t)k], D[k], 1e-6, "D");
        expectRelative(stack.analogNumerator[(size_t)k], N[k], 1e-6, "N");
    }
    EXPECT_EQ(stack.analogNumerator[0], 0.0);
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
    for (const Case& c : { Case{ 1.0f, 12.47 }, Case{ 0.0f, 1626.61 } })
        EXPECT_NEAR(UberschallLinearizedPowerAmp::presenceResistance(c.presence), c.P, 0.005) << c.presence;

    // With presence at 1 (P of 12.5 ohm) both channels give nearly the DC gain they share at P = 0.
    const double R = 70000.0, F = 220000.0 * (0.5 / 3.25);
    const double atZeroPresence = -26.942073768670 * F / (R + F + 5.713964835206e-7 * R * F);
    UberschallLinearizedPowerAmpClean clean(R, 176400.0f);
    UberschallLinearizedPowerAmpLead lead(R, 176400.0f);
    for (auto* amp :
         { static_cast<UberschallLinearizedPowerAmp*>(&clean), static_cast<UberschallLinearizedPowerAmp*>(&lead) })
    {
        amp->setParameter(0, 1.0f, true);
        expectRelative(amp->analogNumerator[0] / amp->analogDenominator[0], atZeroPresence, 1e-2, "DC gain");
        amp->setParameter(0, 0.0f, true);
        EXPECT_GT(std::abs(amp->analogNumerator[0] / amp->analogDenominator[0] - atZeroPresence),
                  0.01 * std::abs(atZeroPresence));
    }
}
