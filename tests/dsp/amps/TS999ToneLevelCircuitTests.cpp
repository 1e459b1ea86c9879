/*
 * Checks the analog transfer function of TS999ToneLevelCircuit by reading its numerator and
 * denominator arrays, where index k holds the coefficient of s^k. Knobs go in through
 * setParameter, tone as 0 and level as 1, and the arrays are read after a call whose last argument
 * is true.
 */
#include "dsp/amps/TS999ToneLevelCircuit.h"
#include "tests/AnalogResponse.h"

#include <gtest/gtest.h>

using namespace Vantor;

namespace
{
double magnitudeDb(const TS999ToneLevelCircuit& c, double hz)
{
    return analogMagnitudeDb(c.analogNumerator, c.analogDenominator, hz);
}
} // namespace

TEST(TS999ToneLevelCircuit, CentredKnobsGiveTheReferenceCoefficients)
{
    TS999ToneLevelCircuit circuit(0.0, 176400.0f);
    const double D[] = { 2.2e8, 34638648.0, 1226759.6176, 1712.6494176, 0.27033336 };
    const double N[] = { 0.0, 0.0, 510000.0, 641.784, 0.0 };
    for (int k = 0; k < 5; ++k)
    {
        // The tolerance is relative, so where the reference is 0 the coefficient must be exactly
        // 0.
        EXPECT_NEAR(circuit.analogDenominator[(size_t)k], D[k], 1e-7 * D[k]) << k;
        EXPECT_NEAR(circuit.analogNumerator[(size_t)k], N[k], 1e-7 * N[k]) << k;
    }
}

TEST(TS999ToneLevelCircuit, ToneTaperIsAnSCurve)
{
    // The curve is symmetric about its centre: 0.25 gives 1/14 and 0.75 gives 13/14, which add up
    // to 1.
    const float points[][2] = {
        { 0.0f, 0.0f }, { 0.25f, 0.0714286f }, { 0.5f, 0.5f }, { 0.75f, 0.9285714f }, { 1.0f, 1.0f }
    };
    for (const auto& p : points)
        EXPECT_NEAR(TS999ToneLevelCircuit::toneTaper(p[0]), p[1], 1e-6f) << p[0];
}

TEST(TS999ToneLevelCircuit, ResponseAtTheReferenceFrequencies)
{
    struct Case
    {
        float tone;
        float level;
        double hz;
        double db;
    };
    const Case cases[] = {
        { 0.5f, 1.0f, 100.0, -1.0 }, { 0.5f, 1.0f, 723.0, -3.2 },    { 0.5f, 1.0f, 10000.0, -22.1 },
        { 1.0f, 1.0f, 1000.0, 0.5 }, { 1.0f, 1.0f, 10000.0, -10.8 }, { 0.0f, 1.0f, 1000.0, -9.6 },
    };
    TS999ToneLevelCircuit circuit(0.0, 176400.0f);
    for (const auto& c : cases)
    {
        // One circuit serves all the cases, so each case sets both knobs.
        circuit.setParameter(0, c.tone, false);
        circuit.setParameter(1, c.level, true);
        EXPECT_NEAR(magnitudeDb(circuit, c.hz), c.db, 0.15) << c.tone << " " << c.hz;
    }
}

TEST(TS999ToneLevelCircuit, LevelScalesTheWholeResponseAndKnobEndsAreClamped)
{
    TS999ToneLevelCircuit full(0.0, 176400.0f), half(0.0, 176400.0f);
    full.setParameter(1, 1.0f, true);
    // The circuit named half keeps the level it was built with. The same -6.4 dB, a factor of
    // about 0.48, at three frequencies shows that level acts as a plain gain.
    for (double hz : { 100.0, 1000.0, 10000.0 })
        EXPECT_NEAR(magnitudeDb(half, hz) - magnitudeDb(full, hz), -6.4, 0.2) << hz;

    // 1.0 and an out-of-range 1.5 land on the same clamped pot position.
    TS999ToneLevelCircuit beyond(0.0, 176400.0f);
    beyond.setParameter(1, 1.5f, true);
    EXPECT_EQ(beyond.analogDenominator, full.analogDenominator);
    EXPECT_EQ(beyond.analogNumerator, full.analogNumerator);
}
