/*
 * Tests the lead amp's stage filters in two ways: their frequency responses against circuits
 * solved by NodalNetwork, and their polynomials by DC terms, poles and zeros. Input-network
 * circuits include a small-signal model of the following triode, since its grid loads the network.
 * Root checks pass through rootsOf, which turns ascending coefficients into complex roots, and
 * expectRealRoots, which pairs them with expected values. Root tests reach terms that audio-band
 * responses barely show. Filters are reused across knob settings, so each setting must fully
 * replace the one before.
 */
#include "dsp/amps/Plexi1987StageFilters.h"
#include "dsp/amps/Potentiometer.h"
#include "dsp/filters/PolynomialRoots.h"
#include "tests/AnalogResponse.h"
#include "tests/dsp/amps/NodalNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <vector>

using namespace Vantor;

namespace
{
constexpr double frequencies[] = { 5.0, 80.0, 700.0, 3000.0, 12000.0, 40000.0 };
constexpr float rate = 176400.0f;

using Roots = std::vector<std::complex<double>>;

// Roots of a polynomial in ascending powers, leading zeros ignored.
template <typename Array>
Roots rootsOf(const Array& polynomial)
{
    std::vector<double> c(polynomial.begin(), polynomial.end());
    // Zero top coefficients would overstate the degree. For example {2, 3, 0} is cut to {2, 3}, of
    // degree 1, with the root -2/3. Only exact zeros are dropped; a tiny top coefficient still
    // yields a distant root.
    while (!c.empty() && c.back() == 0.0)
        c.pop_back();
    const int degree = static_cast<int>(c.size()) - 1;
    // Roots come back as interleaved real and imaginary parts. The max keeps the size valid for a
    // constant or empty polynomial, where a degree of -1 would turn into a huge unsigned number.
    std::vector<double> raw(2 * static_cast<size_t>(std::max(degree, 1)));
    const int found = solvePolynomialRoots(c.data(), raw.data(), degree);
    Roots roots;
    for (int i = 0; i < found; ++i)
        roots.emplace_back(raw[2 * static_cast<size_t>(i)], raw[2 * static_cast<size_t>(i) + 1]);
    return roots;
}

// Each expected real root is found once, to the relative tolerance; no root is left over.
void expectRealRoots(Roots found, const std::vector<double>& expected, double tolerance, const std::string& what)
{
    // This must stop the helper at once: equal counts guarantee that the loop below, which removes
    // one root per expected value, never searches an empty vector.
    ASSERT_EQ(found.size(), expected.size()) << what;
    for (double e : expected)
    {
        const auto nearest = std::min_element(found.begin(), found.end(),
                                              [e](auto a, auto b) { return std::abs(a - e) < std::abs(b - e); });
        EXPECT_NEAR(nearest->real(), e, tolerance * std::abs(e) + 1e-9) << what;
        EXPECT_NEAR(nearest->imag(), 0.0, tolerance * std::abs(e) + 1e-9) << what;
        // Removing the match stops one root from satisfying two expected values. The vector was
        // passed by value, so the caller's roots stay intact.
        found.erase(nearest);
    }
}

void expectSameResponse(std::complex<double> formula, std::complex<double> circuit, const char* what, double hz)
{
    EXPECT_NEAR(std::abs(formula - circuit), 0.0, 1e-6 * std::abs(circuit) + 1e-12) << what << " at " << hz;
}

// The second stage's gain triode in small signal, grid at node g: mu 100, rp 62.5k, plate load
// 100k || 10M, cathode 820 || 0.68 uF, 2.4 pF grid to plate.
void addSmallSignalTriode(NodalNetwork& net, int grid, int plate, int cathode)
{
    // The transconductance is mu / rp = 100 / 62500 = 1.6 mS. It is driven by grid minus cathode
    // voltage, so the signal across the cathode network reduces the plate current.
    net.transconductance(plate, cathode, grid, cathode, 100.0 / 62500.0);
    net.resistor(plate, cathode, 62500.0);
    net.resistor(plate, -1, 1.0 / (1.0 / 100e3 + 1.0 / 10e6));
    net.resistor(cathode, -1, 820.0);
    net.capacitor(cathode, -1, 0.68e-6);
    // This capacitor ties the grid to the amplified, inverted plate voltage, so it loads the grid
    // far more than 2.4 pF to ground would. The plate and cathode therefore have to be solved
    // along with the input network.
    net.capacitor(grid, plate, 2.4e-12);
}

// Nodes: 0 source, 1 S, 2 pot top, 3 wiper, 4 grid (output), 5 divider, 6 plate, 7 cathode.
std::complex<double> normalInputCircuit(double R, double x, double hz)
{
    NodalNetwork net(8, hz);
    net.resistor(0, 1, R);
    net.capacitor(1, 2, 22e-9);
    // x is the fraction of the 1M pot below the wiper. At gain 0 it is 0.005, which leaves 995k
    // above and 5k below.
    net.resistor(2, 3, (1.0 - x) * 1e6);
    net.resistor(3, -1, x * 1e6);
    net.resistor(3, 4, 470e3);
    net.resistor(4, 5, 470e3);
    net.capacitor(4, 5, 500e-12);
    net.resistor(5, -1, 1e6);
    addSmallSignalTriode(net, 4, 6, 7);
    // The result is the grid voltage, not the plate voltage: the triode counts as a load here, and
    // its gain isn't part of this filter.
    return net.solve(4);
}

// Nodes: 0 source, 1 S, 2 pot top, 3 wiper = grid (output), 4 and 5 divider, 6 plate, 7 cathode.
std::complex<double> brightInputCircuit(double R, double x, double hz)
{
    NodalNetwork net(8, hz);
    net.resistor(0, 1, R);
    net.capacitor(1, 2, 2.2e-9);
    net.resistor(2, 3, (1.0 - x) * 1e6);
    // The capacitor bridges the upper part of the pot, so its corner moves with the gain knob,
    // unlike that of the 500 pF in the divider.
    net.capacitor(2, 3, 5e-9);
    net.resistor(3, -1, x * 1e6);
    net.resistor(3, 4, 470e3);
    net.capacitor(3, 4, 500e-12);
    net.resistor(4, 5, 470e3);
    net.resistor(5, -1, 1e6);
    addSmallSignalTriode(net, 3, 6, 7);
    return net.solve(3);
}

struct ToneKnobs
{
    float bass, mids, treble, volume;
};

// Nodes: 0 source, 1 A, 2 T, 3 W, 4 B, 5 S, 6 M, 7 Q, 8 V (volume pot top).
std::complex<double> tonestackCircuit(double R, const ToneKnobs& k, double hz)
{
    // Treble is linear here while bass and volume are logarithmic; the fractions are resolved once
    // and then scale the pot values below.
    const double l = Potentiometer::logFraction(k.bass), m = Potentiometer::linearFraction(k.mids),
                 t = Potentiometer::linearFraction(k.treble), v = Potentiometer::logFraction(k.volume);
    NodalNetwork net(9, hz);
    net.resistor(0, 1, R);
    net.capacitor(1, 2, 500e-12);
    net.resistor(2, 3, (1.0 - t) * 250e3);
    net.resistor(3, 4, t * 250e3);
    net.resistor(1, 5, 33e3);
    net.capacitor(5, 4, 22e-9);
    net.capacitor(5, 7, 22e-9);
    net.resistor(4, 6, l * 1e6);
    net.resistor(6, 7, (1.0 - m) * 25e3);
    net.resistor(7, -1, m * 25e3);
    net.capacitor(3, 8, 22e-9);
    net.resistor(8, -1, 1e6);
    // The volume pot loads the stack with its full 1M at any setting, and its wiper is taken as
    // unloaded. Volume is thus a plain factor on the solved voltage.
    return v * net.solve(8);
}

void setKnobs(Plexi1987Tonestack& stack, const ToneKnobs& k)
{
    stack.setParameter(0, k.bass, false);
    stack.setParameter(1, k.mids, false);
    stack.setParameter(2, k.treble, false);
    // Only this last call passes true, after all four values are in place.
    stack.setParameter(3, k.volume, true);
}

constexpr float gainKnobs[] = { 0.0f, 0.3f, 0.5f, 0.8f, 1.0f };
// The sources range from nearly ideal to 150k, so a term in R that is wrong or lost can't hide
// behind one typical value.
constexpr double sourceResistances[] = { 38461.538, 1.0e-3, 150e3 };
const ToneKnobs toneSettings[] = { { 0.5f, 0.5f, 0.5f, 0.5f },
                                   { 0.0f, 1.0f, 0.2f, 1.0f },
                                   { 1.0f, 0.0f, 1.0f, 0.1f },
                                   { 0.8f, 0.3f, 0.0f, 0.7f },
                                   { 0.2f, 0.9f, 0.6f, 0.0f } };
} // namespace

TEST(Plexi1987StageFilters, InputNetworksAreTheirCircuits)
{
    for (double R : sourceResistances)
    {
        Plexi1987Interstage12Normal normal(R, rate);
        Plexi1987Interstage12Bright bright(R, rate);
        for (float gain : gainKnobs)
        {
            normal.setParameter(0, gain, true);
            bright.setParameter(0, gain, true);
            const double x = Potentiometer::logFraction(gain);
            for (double hz : frequencies)
            {
                expectSameResponse(analogResponse(normal.analogNumerator, normal.analogDenominator, hz),
                                   normalInputCircuit(R, x, hz), "normal input", hz);
                expectSameResponse(analogResponse(bright.analogNumerator, bright.analogDenominator, hz),
                                   brightInputCircuit(R, x, hz), "bright input", hz);
            }
        }
    }
}

TEST(Plexi1987StageFilters, InputNetworksDcTermAndZeros)
{
    // D(0) = (rp + (mu + 1) 820 + plate load) (x 1M + 1.94M), with 1.94M = 470k + 470k + 1M.
    const double triodeTerm = 62500.0 + 101.0 * 820.0 + 1.0 / (1.0 / 100e3 + 1.0 / 10e6);
    // R doesn't appear in the expected D(0), because at DC the coupling capacitor cuts the source
    // off. At gain 0 the value is 244330 * 1.945e6, about 4.752e11.
    const double R = 38461.538;
    Plexi1987Interstage12Normal normal(R, rate);
    Plexi1987Interstage12Bright bright(R, rate);
    for (float gain : gainKnobs)
    {
        normal.setParameter(0, gain, true);
        bright.setParameter(0, gain, true);
        const double x = Potentiometer::logFraction(gain);
        const double d0 = triodeTerm * (x * 1e6 + 1.94e6);
        EXPECT_NEAR(normal.analogDenominator[0], d0, 1e-9 * d0) << gain;
        EXPECT_NEAR(bright.analogDenominator[0], d0, 1e-9 * d0) << gain;

        // Both block DC with a single zero at s = 0; the other zeros as published (six digits).
        for (const auto* n : { normal.analogNumerator.data(), bright.analogNumerator.data() })
        {
            // Together the two checks fix the order of the zero at DC: a zero constant term makes
            // it at least one, and a non-zero first-order term at most one.
            EXPECT_EQ(n[0], 0.0);
            EXPECT_NE(n[1], 0.0);
        }
        // Leaving out the constant term divides the numerator by s, so the root at zero doesn't
        // show up among the others.
        const std::vector<double> normalAboveDc(normal.analogNumerator.begin() + 1, normal.analogNumerator.end());
        const std::vector<double> brightAboveDc(bright.analogNumerator.begin() + 1, bright.analogNumerator.end());
        const std::string where = " at gain " + std::to_string(gain);
        // None of the normal network's zeros depends on gain. The divider gives -6255.32: 470k in
        // parallel with 1M is 319728 ohms, and with 500 pF this makes 1 / 1.59864e-4 s. In the
        // bright network 470k is in parallel with 1.47M instead, giving -5615.86.
        expectRealRoots(rootsOf(normalAboveDc), { -2712.67, -6255.32, -1.08765e7 }, 5e-6, "normal zeros" + where);
        expectRealRoots(rootsOf(brightAboveDc), { -2712.67, -1.08765e7, -5615.86, -1.0 / (5e-9 * (1.0 - x) * 1e6) },
                        5e-6, "bright zeros" + where);
    }
}

TEST(Plexi1987StageFilters, BrightZeroFollowsGain)
{
    struct Case
    {
        float gain;
        double brightZero;
    };
    // The values follow from -1 / (5 nF * upper pot part). At full gain 5k remains, a time
    // constant of 25 us and a zero at -40000; at zero gain 995k gives 4.975 ms and -201.005.
    const Case cases[] = { { 1.0f, -40000.0 }, { 0.0f, -201.005 } };
    Plexi1987Interstage12Bright bright(38461.538, rate);
    for (const auto& c : cases)
    {
        bright.setParameter(0, c.gain, true);
        const auto zeros =
            rootsOf(std::vector<double>(bright.analogNumerator.begin() + 1, bright.analogNumerator.end()));
        // The distance is taken in the complex plane, so a root with the right real part but a
        // sizeable imaginary part doesn't count.
        const bool found =
            std::any_of(zeros.begin(), zeros.end(),
                        [&](auto z) { return std::abs(z - c.brightZero) < 1e-4 * std::abs(c.brightZero); });
        EXPECT_TRUE(found) << c.gain;
    }
}

TEST(Plexi1987StageFilters, TonestackIsItsCircuit)
{
    for (double R : { 1680.368, 1.0e-3, 20e3 })
    {
        Plexi1987Tonestack stack(R, rate);
        for (const auto& k : toneSettings)
        {
            setKnobs(stack, k);
            for (double hz : frequencies)
                expectSameResponse(analogResponse(stack.analogNumerator, stack.analogDenominator, hz),
                                   tonestackCircuit(R, k, hz), "tone stack", hz);
        }
    }
}

TEST(Plexi1987StageFilters, TonestackBlocksDcAndVolumeScalesOnlyTheNumerator)
{
    const double R = 1680.368;
    Plexi1987Tonestack stack(R, rate);
    for (const auto& k : toneSettings)
    {
        setKnobs(stack, k);
        // The polynomials are scaled so that the denominator's constant term is exactly 1. The
        // first-order check below depends on this. The numerator starts at s squared because the
        // signal crosses at least two series capacitors on its way to the volume pot.
        EXPECT_EQ(stack.analogDenominator[0], 1.0);
        EXPECT_EQ(stack.analogNumerator[0], 0.0);
        EXPECT_EQ(stack.analogNumerator[1], 0.0);
        EXPECT_NE(stack.analogNumerator[2], 0.0);

        // First-order term by open-circuit time constants.
        const double l = Potentiometer::logFraction(k.bass), m = Potentiometer::linearFraction(k.mids),
                     t = Potentiometer::linearFraction(k.treble);
        // With a constant term of 1, the first-order coefficient is the sum of each capacitor
        // times the resistance it sees with the source shorted and the other capacitors open. With
        // all knobs at 0.5 the four products are about 0.215, 4.698, 1.038 and 28.685 ms, 34.6 ms
        // in total.
        const double timeConstants = 500e-12 * (R + 250e3 + l * 1e6 + 25e3) + 22e-9 * (R + 33e3 + l * 1e6 + 25e3) +
                                     22e-9 * (R + 33e3 + m * 25e3) + 22e-9 * (1e6 + t * 250e3 + l * 1e6 + 25e3);
        EXPECT_NEAR(stack.analogDenominator[1], timeConstants, 1e-12 * timeConstants);

        const auto denominator = stack.analogDenominator;
        const auto numerator = stack.analogNumerator;
        // The clamped taper keeps v at 0.005 or more, so the division below also works for the
        // setting with volume 0.
        const double v = Potentiometer::logFraction(k.volume);
        for (float volume : { 0.0f, 0.6f, 1.0f })
        {
            stack.setParameter(3, volume, true);
            // Exact equality is required: volume may not disturb the denominator even by rounding.
            EXPECT_EQ(stack.analogDenominator, denominator);
            const double ratio = Potentiometer::logFraction(volume) / v;
            for (int p = 2; p <= 4; ++p)
                EXPECT_NEAR(stack.analogNumerator[(size_t)p], ratio * numerator[(size_t)p],
                            1e-12 * std::abs(ratio * numerator[(size_t)p]))
                    << p;
        }
    }
}

// Reference values: what tools/ampreferences/power_amps.py prints from its own transcription of the
// coefficient formulas for a 50k source (roots and magnitudes in 40-digit arithmetic). The poles
// hold the top-order terms, which the audio band hardly sees.
TEST(Plexi1987StageFilters, PowerAmpResponseAcrossPresence)
{
    struct Case
    {
        float presence;
        std::vector<double> poles, zeros;
        double dB100, dB1k, dB5k, dB20k;
    };
    // The lowest pole and zero show what presence does. At 0 they nearly cancel, at -399779 and
    // -400194. At 1 the zero sits at -2229.16, below the pole at -3536.89, which makes a shelf of
    // about 20 log10(3536.89 / 2229.16) = 4.0 dB. The DC gain stays at -15.38, or 23.74 dB, so
    // only higher frequencies rise.
    const Case cases[] = {
        { 0.0f,
          { -234697.0, -399779.0, -3.59363e6, -5.97792e7 },
          { -400194.0, -2.78359e6, 2.40319e7, -1.56471e8 },
          23.740145,
          23.737071,
          23.663221,
          22.648280 },
        { 0.5f,
          { -5113.21, -204401.0, -3.58005e6, -6.17362e7 },
          { -4207.83, -2.8269e6, 2.82773e7, -2.47823e8 },
          23.770818,
          24.830977,
          25.295370,
          24.041480 },
        { 1.0f,
          { -3536.89, -167572.0, -3.56351e6, -6.43582e7 },
          { -2229.16, -2.87754e6, 3.71049e7, -1.75996e10 },
          23.937189,
          27.063132,
          27.567047,
          25.812803 },
    };
    Plexi1987LinearizedPowerAmp amp(50000.0, rate);
    for (const auto& c : cases)
    {
        amp.setParameter(0, c.presence, true);
        const auto& n = amp.analogNumerator;
        const auto& d = amp.analogDenominator;
        const std::string where = " at presence " + std::to_string(c.presence);
        EXPECT_NEAR(n[0] / d[0], -15.38, 0.005) << where;
        expectRealRoots(rootsOf(d), c.poles, 2e-5, "poles" + where);
        expectRealRoots(rootsOf(n), c.zeros, 2e-5, "zeros" + where);
        EXPECT_NEAR(analogMagnitudeDb(n, d, 100.0), c.dB100, 1e-5) << where;
        EXPECT_NEAR(analogMagnitudeDb(n, d, 1000.0), c.dB1k, 1e-5) << where;
        EXPECT_NEAR(analogMagnitudeDb(n, d, 5000.0), c.dB5k, 1e-5) << where;
        EXPECT_NEAR(analogMagnitudeDb(n, d, 20000.0), c.dB20k, 1e-5) << where;
    }
}

TEST(Plexi1987StageFilters, PowerAmpStaysStableAndInvertingAtAnyPresence)
{
    Plexi1987LinearizedPowerAmp amp(50000.0, rate);
    // The list goes past both ends of the knob, since out-of-range values must also give a filter
    // within these limits.
    for (float presence : { -1.0f, 0.0f, 0.1f, 0.37f, 0.5f, 0.9f, 1.0f, 2.0f })
    {
        amp.setParameter(0, presence, true);
        EXPECT_NEAR(amp.analogNumerator[0] / amp.analogDenominator[0], -15.38, 0.005) << presence;
        const auto poles = rootsOf(amp.analogDenominator);
        // Without this count, a lost top-order term would leave fewer poles and the loop below
        // would still pass.
        ASSERT_EQ(poles.size(), 4u) << presence;
        for (const auto& p : poles)
        {
            // Negative real parts mean stability. The limits lie just outside the extreme poles of
            // the table above, -3536.89 and -6.43582e7.
            EXPECT_LT(p.real(), -3.4e3) << presence;
            EXPECT_GT(p.real(), -6.5e7) << presence;
        }
        const auto zeros = rootsOf(amp.analogNumerator);
        const auto rightHalf = std::count_if(zeros.begin(), zeros.end(), [](auto z) { return z.real() > 0.0; });
        // Exactly one zero belongs in the right half plane. It moves from 2.40319e7 to 3.71049e7
        // in the table above, which the limits below enclose.
        EXPECT_EQ(rightHalf, 1) << presence;
        for (const auto& z : zeros)
        {
            if (z.real() > 0.0)
            {
                EXPECT_GT(z.real(), 2.3e7) << presence;
                EXPECT_LT(z.real(), 3.8e7) << presence;
            }
        }
    }
}
