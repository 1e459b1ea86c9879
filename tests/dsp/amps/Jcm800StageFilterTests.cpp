/*
 * Checks the closed-form analog coefficients of the amp's networks and power-amp filter against
 * independent answers. Most circuits are entered part by part in a NodalNetwork, solved at a few
 * frequencies and compared with analogResponse of the filter's numerator and denominator.
 * Coefficients run in ascending powers of s, so element 0 is the DC term. The circuits get their
 * resistances through Potentiometer, so its taper and clamp are first tested against fixed
 * numbers. When several parameters change together, only the last setParameter call passes true,
 * and the coefficients are read after it.
 */
#include "dsp/amps/Jcm800StageFilters.h"
#include "dsp/amps/Potentiometer.h"
#include "tests/AnalogResponse.h"
#include "tests/dsp/amps/NodalNetwork.h"

#include <gtest/gtest.h>

using namespace Vantor;

TEST(Jcm800StageFilters, LogTaperAndClampGiveThePotSplit)
{
    struct Case
    {
        float knob;
        double expectedGa;
    };
    const Case cases[] = { { 0.0f, 5000.0 }, { 0.5f, 1.0e6 * 0.5 / 3.25 }, { 1.0f, 995000.0 } };
    for (const auto& c : cases)
    {
        // Half travel gives 0.5 / 3.25 = 0.153846, or 153846 ohms of a 1M pot. The ends give 0.005
        // and 0.995, so neither part of a split pot reaches zero ohms.
        const double x = Potentiometer::logFraction(c.knob);
        EXPECT_NEAR(1.0e6 * x, c.expectedGa, 0.5) << c.knob;
    }
    EXPECT_EQ(Potentiometer::linearFraction(-3.0f), 0.005f);
    EXPECT_EQ(Potentiometer::linearFraction(7.0f), 0.995f);
}

TEST(Jcm800StageFilters, PowerAmpDcGainFollowsVolume)
{
    struct Case
    {
        float volume;
        double dcGain;
    };
    const Case cases[] = { { 0.0f, -0.1005724 }, { 0.5f, -2.955390 }, { 1.0f, -20.01392 } };
    Jcm800LinearizedPowerAmp amp(50000.0, 176400.0f);
    for (const auto& c : cases)
    {
        for (float presence : { 0.0f, 0.5f, 1.0f })
        {
            amp.setParameter(1, presence, false);
            amp.setParameter(0, c.volume, true);
            EXPECT_NEAR(amp.analogNumerator[0] / amp.analogDenominator[0], c.dcGain, 1e-5 * std::abs(c.dcGain))
                << c.volume << " " << presence;
        }
    }
}

namespace
{
constexpr double frequencies[] = { 5.0, 80.0, 700.0, 3000.0, 12000.0 };

// Nodes: 0 source, 1 behind Rs, 2 N, 3 T, 4 W (output), 5 Q.
std::complex<double> gainNetworkCircuit(double Rs, double Ga, double Gb, double hz)
{
    NodalNetwork net(6, hz);
    net.resistor(0, 1, Rs);
    net.capacitor(1, 2, 22e-9);
    net.resistor(2, 3, 470e3);
    net.capacitor(2, 3, 470e-12);
    // Gb and Ga are the two parts of a 1M pot with node 4 as its wiper: gain 0.5 makes them 846154
    // and 153846 ohms.
    net.resistor(3, 4, Gb);
    net.capacitor(3, 4, 1e-9);
    net.resistor(4, -1, Ga);
    net.resistor(4, 5, 9502.4224);
    net.capacitor(5, -1, 21.053878e-12);
    return net.solve(4);
}

// Nodes: 0 source, 1 S, 2 A, 3 O (output), 4 L, 5 M, 6 W, 7 X.
std::complex<double> tonestackCircuit(double Rs, double B, double Mw, double Mt, double Tl, double Tu, double hz)
{
    NodalNetwork net(8, hz);
    net.resistor(0, 1, Rs);
    net.capacitor(1, 2, 470e-12);
    net.resistor(2, 3, Tu);
    net.resistor(3, 4, Tl);
    net.resistor(4, 5, B);
    net.resistor(5, 6, Mt);
    net.resistor(6, -1, Mw);
    net.resistor(1, 7, 33e3);
    net.capacitor(7, 4, 22e-9);
    net.capacitor(7, 6, 22e-9);
    net.resistor(3, -1, 1e6);
    return net.solve(3);
}

void expectSameResponse(std::complex<double> formula, std::complex<double> circuit, const char* what, double hz)
{
    // The complex difference is measured, so a phase error counts like a level error. The 1e-12
    // keeps the limit above zero where the response itself nearly vanishes.
    EXPECT_NEAR(std::abs(formula - circuit), 0.0, 1e-6 * std::abs(circuit) + 1e-12) << what << " at " << hz;
}
} // namespace

TEST(Jcm800StageFilters, GainNetworkIsItsCircuit)
{
    for (double Rs : { 38461.538, 5000.0 })
    {
        Jcm800Interstage12 network(Rs, 176400.0f);
        for (float gain : { 0.0f, 0.3f, 0.5f, 1.0f })
        {
            network.setParameter(0, gain, true);
            // The series capacitor blocks DC, so this term must be exactly zero; a tiny leftover
            // could slip through the comparison below, which starts at 5 Hz.
            EXPECT_EQ(network.analogNumerator[0], 0.0);
            const double x = Potentiometer::logFraction(gain);
            for (double hz : frequencies)
                expectSameResponse(analogResponse(network.analogNumerator, network.analogDenominator, hz),
                                   gainNetworkCircuit(Rs, 1e6 * x, 1e6 * (1.0 - x), hz), "gain network", hz);
        }
    }
}

TEST(Jcm800StageFilters, TonestackIsItsCircuit)
{
    struct Knobs
    {
        float bass, mids, treble;
    };
    const Knobs settings[] = { { 0.5f, 0.5f, 0.5f }, { 0.0f, 1.0f, 0.2f }, { 1.0f, 0.0f, 1.0f }, { 0.8f, 0.3f, 0.0f } };
    // The milliohm case is an almost ideal source. Zero itself can't be used, because
    // NodalNetwork::resistor divides by the value.
    for (double Rs : { 1680.368, 1.0e-3 })
    {
        Jcm800Tonestack stack(Rs, 176400.0f);
        for (const auto& k : settings)
        {
            stack.setParameter(0, k.bass, false);
            stack.setParameter(1, k.mids, false);
            stack.setParameter(2, k.treble, true);
            // Both tapers end at 0.005 and 0.995, so only the settings with middle knob values can
            // catch a wrong taper.
            const double b = Potentiometer::logFraction(k.bass), m = Potentiometer::linearFraction(k.mids),
                         t = Potentiometer::logFraction(k.treble);
            for (double hz : frequencies)
                expectSameResponse(
                    analogResponse(stack.analogNumerator, stack.analogDenominator, hz),
                    tonestackCircuit(Rs, 1e6 * b, 22e3 * m, 22e3 * (1.0 - m), 220e3 * t, 220e3 * (1.0 - t), hz),
                    "tone stack", hz);
        }
    }
}

TEST(Jcm800StageFilters, FixedCouplingNetworkIsItsCircuitAndFollowsTheRate)
{
    for (double Rs : { 91017.7, 1.0e-3 })
    {
        Jcm800Interstage23 network(Rs, 176400.0f);
        for (double hz : frequencies)
        {
            // Nodes: 0 source, 1 behind Rs, 2 N, 3 O (output), 4 Q.
            NodalNetwork net(5, hz);
            net.resistor(0, 1, Rs);
            net.capacitor(1, 2, 22e-9);
            net.resistor(2, 3, 470e3);
            net.capacitor(2, 3, 470e-12);
            net.resistor(3, -1, 470e3);
            net.resistor(3, 4, 88350.207);
            net.capacitor(4, -1, 2.6863575e-12);
            expectSameResponse(analogResponse(network.analogNumerator, network.analogDenominator, hz), net.solve(3),
                               "coupling network", hz);
        }
    }

    Jcm800Interstage23 network(91017.7, 176400.0f);
    const auto analog = network.analogDenominator;
    const auto before = network.digitalNumerator;
    network.setSampleRate(192000.0f);
    // The analog coefficients describe the circuit alone, while the digital ones also depend on
    // the rate. Both were copied above because setSampleRate changes the filter in place.
    EXPECT_NE(network.digitalNumerator, before);
    EXPECT_EQ(network.analogDenominator, analog);
}
