/*
 * Compares the closed-form filter coefficients of an amp's networks with the circuits themselves.
 * Helper functions build the input network and the tone stack node by node and solve them at one
 * frequency, and the tests set the same knob positions on the filter and compare the two complex
 * responses. The power amp and the input filter have no such circuit here, so they are held to
 * general properties: stable poles, sign, DC behaviour and gain.
 */
#include "dsp/amps/BassmanStageFilters.h"
#include "dsp/amps/Potentiometer.h"
#include "dsp/filters/PolynomialRoots.h"
#include "tests/AnalogResponse.h"
#include "tests/dsp/amps/NodalNetwork.h"

#include <gtest/gtest.h>

using namespace Vantor;

namespace
{
constexpr double firstStageOutputResistance = 38461.538;
constexpr double followerOutputResistance = 1680.368;
constexpr double frequencies[] = { 5.0, 80.0, 700.0, 3000.0, 12000.0, 30000.0 };

void expectSameResponse(std::complex<double> formula, std::complex<double> circuit, const char* what, double hz)
{
    // Taking the magnitude of the complex difference checks phase as well as level. The margin is
    // relative, with a tiny absolute part for responses at or near 0, where the relative part
    // vanishes.
    EXPECT_NEAR(std::abs(formula - circuit), 0.0, 1e-6 * std::abs(circuit) + 1e-12) << what << " at " << hz;
}

// Nodes: 0 source, 1 behind Rs, 2 T (pot top), 3 W (wiper), 4 O (output), 5 X, 6 Q.
std::complex<double> inputNetworkCircuit(double Rs, double Ga, double Gb, bool bright, double hz)
{
    // Seven nodes numbered from 0; -1 is ground and is not counted.
    NodalNetwork net(7, hz);
    net.resistor(0, 1, Rs);
    net.capacitor(1, 2, 22e-9);
    // The pot is split at its wiper: Gb lies above it and Ga below, and together they make 1 MOhm.
    net.resistor(2, 3, Gb);
    // The bright capacitor bridges the upper part of the pot only, so it loses its effect as Gb
    // goes to 0 at full gain.
    if (bright)
        net.capacitor(2, 3, 100e-12);
    net.resistor(3, -1, Ga);
    net.resistor(3, 4, 270e3);
    net.resistor(4, 5, 270e3);
    net.resistor(5, -1, 1e6);
    net.resistor(4, 6, 1418.2026);
    net.capacitor(6, -1, 99.655294e-12);
    return net.solve(4);
}

// Nodes: 0 source, 1 S, 2 A, 3 O (output), 4 L, 5 M, 6 W, 7 X.
std::complex<double> tonestackCircuit(double Rs, double B, double Mw, double Mt, double Tl, double Tu, double hz)
{
    NodalNetwork net(8, hz);
    net.resistor(0, 1, Rs);
    net.capacitor(1, 2, 250e-12);
    net.resistor(2, 3, Tu);
    net.resistor(3, 4, Tl);
    // Bass is a single variable resistor, while mids and treble are each split in two at the
    // wiper, which is why B has no counterpart.
    net.resistor(4, 5, B);
    net.resistor(5, 6, Mt);
    net.resistor(6, -1, Mw);
    net.resistor(1, 7, 56e3);
    net.capacitor(7, 4, 22e-9);
    net.capacitor(7, 6, 22e-9);
    net.resistor(3, -1, 1e6);
    return net.solve(3);
}

template <size_t size>
void expectStable(std::array<double, size> denominator, const char* what)
{
    // Roots come as pairs of real and imaginary part, so roots[2 * r] is the real part, and a
    // stable filter needs each of them below 0.
    double roots[2 * size];
    const int found = solvePolynomialRoots(denominator.data(), roots, static_cast<int>(size) - 1);
    // A polynomial with size coefficients has size - 1 roots. If fewer were found, the loop would
    // leave poles unchecked.
    ASSERT_EQ(found, (int)size - 1) << what;
    for (int r = 0; r < found; ++r)
        EXPECT_LT(roots[2 * r], 0.0) << what;
}
} // namespace

TEST(BassmanStageFilters, InputNetworksAreTheirCircuits)
{
    // A second, quite different source resistance proves that the formulas really use Rs and do
    // not merely fit one amp.
    for (double Rs : { firstStageOutputResistance, 1000.0 })
    {
        BassmanInterstage12Normal normal(Rs, 176400.0f);
        BassmanInterstage12Bright bright(Rs, 176400.0f);
        for (float gain : { 0.0f, 0.2f, 0.5f, 1.0f })
        {
            normal.setParameter(0, gain, true);
            bright.setParameter(0, gain, true);
            const double x = Potentiometer::logFraction(gain);
            // A fraction of 0.25 gives 250 kOhm below the wiper and 750 kOhm above it.
            const double Ga = 1e6 * x, Gb = 1e6 * (1.0 - x);
            for (double hz : frequencies)
            {
                expectSameResponse(analogResponse(normal.analogNumerator, normal.analogDenominator, hz),
                                   inputNetworkCircuit(Rs, Ga, Gb, false, hz), "normal", hz);
                expectSameResponse(analogResponse(bright.analogNumerator, bright.analogDenominator, hz),
                                   inputNetworkCircuit(Rs, Ga, Gb, true, hz), "bright", hz);
            }
        }
    }
}

TEST(BassmanStageFilters, TonestackIsItsCircuit)
{
    struct Knobs
    {
        float bass, mids, treble;
    };
    const Knobs settings[] = { { 0.5f, 0.5f, 0.5f }, { 0.0f, 1.0f, 0.2f }, { 1.0f, 0.0f, 1.0f }, { 0.8f, 0.3f, 0.0f } };
    for (double Rs : { followerOutputResistance, 1.0e-3 })
    {
        BassmanTonestack stack(Rs, 176400.0f);
        for (const auto& k : settings)
        {
            stack.setParameter(0, k.bass, false);
            stack.setParameter(1, k.mids, false);
            // Only the last of the three calls passes true, and the coefficients are read after
            // it; the earlier calls just store their knob.
            stack.setParameter(2, k.treble, true);
            const double b = Potentiometer::logFraction(k.bass), m = Potentiometer::linearFraction(k.mids),
                         t = Potentiometer::linearFraction(k.treble);
            for (double hz : frequencies)
                expectSameResponse(
                    analogResponse(stack.analogNumerator, stack.analogDenominator, hz),
                    tonestackCircuit(Rs, 1e6 * b, 25e3 * m, 25e3 * (1.0 - m), 250e3 * t, 250e3 * (1.0 - t), hz),
                    "tone stack", hz);
        }
    }
}

// No network is given for the power amp's formula: it must at least be a stable, DC-blocking,
// inverting response whose gain follows "Volume", at every knob corner.
TEST(BassmanStageFilters, PowerAmpIsStableInvertingAndFollowsVolume)
{
    BassmanLinearizedPowerAmp amp(60000.0, 176400.0f);
    for (float presence : { 0.0f, 0.5f, 1.0f })
    {
        // Starts again for each presence setting. At volume 0 the check below only asks for some
        // gain above 0, and from then on each step has to more than double it.
        double previousGain = 0.0;
        for (float volume : { 0.0f, 0.5f, 1.0f })
        {
            amp.setParameter(1, presence, false);
            amp.setParameter(0, volume, true);
            expectStable(amp.analogDenominator, "power amp");
            // The first numerator coefficient is the constant term, so 0 there means that DC is
            // blocked exactly.
            EXPECT_EQ(amp.analogNumerator[0], 0.0);
            const auto h = analogResponse(amp.analogNumerator, amp.analogDenominator, 200.0);
            EXPECT_LT(h.real(), 0.0) << volume << " " << presence;
            EXPECT_GT(std::abs(h), 2.0 * previousGain) << volume << " " << presence;
            previousGain = std::abs(h);
        }
    }
}

TEST(BassmanStageFilters, InputFilterDcGainIsItsDivider)
{
    struct Case
    {
        double sourceResistance, dcGain;
    };
    // The divider is 1068000 / (1068000 + 68000 + Rs): with 5000 Ohm that is 1068000 / 1141000 =
    // 0.9360210. The tolerance is half of the last digit written.
    const Case cases[] = { { 5000.0, 0.9360210 }, { 0.0, 1068000.0 / 1136000.0 }, { 1e6, 1068000.0 / 2136000.0 } };
    for (const auto& c : cases)
    {
        BassmanInputFilter input(c.sourceResistance, 176400.0f);
        EXPECT_EQ(input.getSeriesResistance(), c.sourceResistance + 68000.0);
        EXPECT_NEAR(input.analogNumerator[0] / input.analogDenominator[0], c.dcGain, 5e-8) << c.sourceResistance;
        expectStable(input.analogDenominator, "input filter");
    }
}
