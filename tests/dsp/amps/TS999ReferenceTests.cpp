// The overdrive pedal against its circuit: each stage's small-signal response worked out here from the circuit's
// component values by nodal analysis (the transistors and diodes as their slopes at rest, the ideal operational
// amplifiers as a transconductance of 1e10 S), not from the pedal's own coefficient formulas. The trapezoidal
// capacitors of the per-sample stages are the bilinear transform's, so a stage's digital response is its circuit's
// analog response at the warped frequency 2 fs tan(pi f / fs) / 2 pi.
#include "dsp/amps/TS999.h"
#include "foundation/MathConstants.h"
#include "tests/AnalogResponse.h"
#include "tests/SignalHelpers.h"
#include "tests/dsp/amps/NodalNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

using namespace Vantor;

namespace
{
using Complex = std::complex<double>;

constexpr double rate = 176400.0;
constexpr double tones[] = { 20.0, 110.0, 470.0, 1230.0, 3170.0, 8030.0 }; // whole periods in 0.1 s
constexpr double opAmpGain = 1e10;

// The transistor of both followers: Is (exp(k (base - emitter)) - 1).
constexpr double saturationCurrent = 6.7e-15, inverseThermalVoltage = 38.7596899;
constexpr double bias = 4.5;

double warped(double hz)
{
    return rate / Vantor::pi<double> * std::tan(Vantor::pi<double> * hz / rate);
}

// The emitter at rest with the base at the bias and emitterResistance to ground (the capacitors carry no current).
double restingEmitter(double emitterResistance)
{
    double e = 3.8;
    for (int i = 0; i < 50; ++i)
    {
        const double current = saturationCurrent * (std::exp(inverseThermalVoltage * (bias - e)) - 1.0);
        const double slope = -inverseThermalVoltage * saturationCurrent * std::exp(inverseThermalVoltage * (bias - e));
        e -= (current - e / emitterResistance) / (slope - 1.0 / emitterResistance);
    }
    return e;
}

// The emitter current's slope at rest, for an emitter resistor of 10 kOhm (both followers).
double transconductance()
{
    return inverseThermalVoltage * saturationCurrent *
           std::exp(inverseThermalVoltage * (bias - restingEmitter(10000.0)));
}

// Input buffer: the input through 27 nF and 1 kOhm to the base, 510 kOhm from the base to the bias; the emitter
// with 10 kOhm to ground feeds 1 uF into the output, 10 kOhm from there to the bias.
Complex inputBuffer(double hz)
{
    // Nodes: 0 input, 1 behind the capacitor, 2 base, 3 emitter, 4 output.
    NodalNetwork net(5, warped(hz));
    net.capacitor(0, 1, 2.7e-8);
    net.resistor(1, 2, 1000.0);
    net.resistor(2, -1, 510000.0);
    net.transconductance(-1, 3, 2, 3, transconductance());
    net.resistor(3, -1, 10000.0);
    net.capacitor(3, 4, 1e-6);
    net.resistor(4, -1, 10000.0);
    return net.solve(4);
}

// Output stage: the base drives the emitter, 10 kOhm to ground; 10 uF, then 100 Ohm to the output across 10 kOhm.
Complex outputStage(double hz)
{
    // Nodes: 0 base, 1 emitter, 2 behind the capacitor, 3 output.
    NodalNetwork net(4, warped(hz));
    net.transconductance(-1, 1, 0, 1, transconductance());
    net.resistor(1, -1, 10000.0);
    net.capacitor(1, 2, 1e-5);
    net.resistor(2, 3, 100.0);
    net.resistor(3, -1, 10000.0);
    return net.solve(3);
}

// The coupling high-pass after the input buffer, 1 / (2 pi 0.01 s), in its backward-difference form
// a (1 - 1/z) / (1 - a / z) with a = A / (1 + A), A = fs / (2 pi fc).
Complex couplingHighPass(double hz)
{
    const double a = (rate / (2.0 * Vantor::pi<double> * 15.915494309189533)) /
                     (1.0 + rate / (2.0 * Vantor::pi<double> * 15.915494309189533));
    const Complex zInverse = std::polar(1.0, -2.0 * Vantor::pi<double> * hz / rate);
    return a * (1.0 - zInverse) / (1.0 - a * zInverse);
}

// Clipper below the diodes' knee: the non-inverting gain 1 + Z1 / Z2, Z1 the feedback resistance beside 51 pF and
// the diode pair's slope at rest, Z2 4.7 kOhm in series with 47 nF.
Complex clipper(double feedbackResistance, double hz)
{
    const double diodeSlope = 2.0 * (2.228224e-8 * 17.691988579516337 + 1.92e-7);
    const Complex s(0.0, 2.0 * Vantor::pi<double> * warped(hz));
    const Complex z1 = 1.0 / (1.0 / feedbackResistance + diodeSlope + s * 5.1e-11);
    const Complex z2 = 4700.0 + 1.0 / (s * 4.7e-8);
    return 1.0 + z1 / z2;
}

// The drive pot: 51 kOhm and a 1 MOhm log taper, x / (5.5 - 4.5 x) in single precision.
double feedbackResistance(float drive)
{
    const float t = drive / (5.5f - 4.5f * drive);
    return 51000.0 + 1000000.0 * static_cast<double>(t);
}

float clampedPot(float x)
{
    return std::min(0.995f, std::max(0.005f, x));
}

// The tone pot's S-curve, in single precision.
float toneTaper(float tone)
{
    const float g = 2.0f * tone;
    const float t = tone < 0.5f ? g / (6.0f - 5.0f * g) : 1.0f + 6.0f * (g - 1.0f) / (5.0f * (g - 1.0f) + 1.0f);
    return clampedPot(t / 2.0f);
}

// Tone and level: the source through d to A (0.22 uF and 10 kOhm to ground, the op-amp's + input); 1 kOhm from its
// output O to its - input N; the 20 kOhm tone pot from A to N with 220 Ohm and 0.22 uF from its wiper to ground;
// 1 uF from O to the 100 kOhm level pot, whose wiper feeds 0.1 uF into 510 kOhm, the output.
Complex toneAndLevel(float tone, float level, double sourceResistance, double frequency)
{
    const double t = toneTaper(tone), v = clampedPot(level);
    // Nodes: 0 source, 1 A, 2 N, 3 O, 4 tone wiper, 5 its 220 Ohm leg, 6 level pot top, 7 level wiper, 8 output.
    NodalNetwork net(9, frequency);
    net.resistor(0, 1, sourceResistance + 1000.0);
    net.capacitor(1, -1, 2.2e-7);
    net.resistor(1, -1, 10000.0);
    net.transconductance(-1, 3, 1, 2, opAmpGain);
    net.resistor(3, -1, 1.0);
    net.resistor(3, 2, 1000.0);
    net.resistor(1, 4, 20000.0 * t);
    net.resistor(4, 2, 20000.0 * (1.0 - t));
    net.resistor(4, 5, 220.0);
    net.capacitor(5, -1, 2.2e-7);
    net.capacitor(3, 6, 1e-6);
    net.resistor(6, 7, 100000.0 * (1.0 - v));
    net.resistor(7, -1, 100000.0 * v);
    net.capacitor(7, 8, 1e-7);
    net.resistor(8, -1, 510000.0);
    return net.solve(8);
}

// Quiet tones, each of amplitude level, settled for a second before a 0.1 s window.
std::vector<double> quietTones(double level)
{
    std::vector<double> x(static_cast<size_t>(1.1 * rate), 0.0);
    for (double hz : tones)
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += level * std::sin(2.0 * Vantor::pi<double> * hz * static_cast<double>(i) / rate);
    return x;
}

constexpr size_t settled = static_cast<size_t>(rate), window = static_cast<size_t>(0.1 * rate);

Complex measured(const std::vector<double>& in, const std::vector<double>& out, double hz)
{
    return tonePhasor(out, hz, rate, settled, window) / tonePhasor(in, hz, rate, settled, window);
}

void expectResponse(Complex measuredResponse, Complex expected, const char* stage, double hz, double tolerance)
{
    EXPECT_LT(std::abs(measuredResponse / expected - 1.0), tolerance)
        << stage << " at " << hz << " Hz: measured " << 20.0 * std::log10(std::abs(measuredResponse)) << " dB, "
        << std::arg(measuredResponse) << " rad; expected " << 20.0 * std::log10(std::abs(expected)) << " dB, "
        << std::arg(expected) << " rad";
}
} // namespace

TEST(TS999Reference, ToneAndLevelNetworkIsItsCircuit)
{
    const float settings[][2] = { { 0.5f, 0.5f }, { 0.0f, 1.0f }, { 1.0f, 1.0f }, { 0.25f, 0.3f }, { 0.8f, 0.05f } };
    const double frequencies[] = { 20.0, 100.0, 723.0, 3000.0, 10000.0 };
    for (double source : { 0.0, 2200.0 })
    {
        TS999ToneLevelCircuit circuit(source, static_cast<float>(rate));
        for (const auto& knobs : settings)
        {
            circuit.setParameter(0, knobs[0], false);
            circuit.setParameter(1, knobs[1], true);
            for (double hz : frequencies)
            {
                const Complex formula = analogResponse(circuit.analogNumerator, circuit.analogDenominator, hz);
                const Complex network = toneAndLevel(knobs[0], knobs[1], source, hz);
                EXPECT_LT(std::abs(formula / network - 1.0), 1e-6)
                    << "tone and level network, tone " << knobs[0] << ", level " << knobs[1] << ", source " << source
                    << " Ohm, " << hz << " Hz";
            }
        }
    }
}

TEST(TS999Reference, BuffersAreTheirLinearisedEmitterFollowers)
{
    const std::vector<double> input = quietTones(1e-3);
    TS999 pedal("Overdrive", static_cast<float>(rate));
    std::vector<double> fromInput(input.size()), fromOutput(input.size());
    for (size_t i = 0; i < input.size(); ++i)
    {
        fromInput[i] = pedal.processInputBuffer(input[i]) - bias;
        fromOutput[i] = pedal.processOutputStage(bias + input[i]);
    }
    for (double hz : tones)
    {
        expectResponse(measured(input, fromInput, hz), inputBuffer(hz), "input buffer", hz, 2e-4);
        expectResponse(measured(input, fromOutput, hz), outputStage(hz), "output stage", hz, 2e-4);
    }
}

// The whole pedal at rest, below the diodes' knee: input buffer, coupling high-pass, clipper, tone and level network,
// output stage. A knob wired to the wrong part of the circuit, a moved cut-off or a changed gain moves a tone.
TEST(TS999Reference, SmallSignalResponseIsTheCascadeOfItsCircuit)
{
    const struct
    {
        float drive, tone, level;
    } settings[] = { { 0.0f, 0.5f, 1.0f }, { 0.0f, 0.0f, 1.0f }, { 0.0f, 1.0f, 0.3f },
                     { 0.5f, 0.5f, 0.3f }, { 1.0f, 0.8f, 1.0f }, { 1.0f, 0.2f, 0.6f } };
    const std::vector<double> input = quietTones(1e-6);
    for (const auto& s : settings)
    {
        TS999 pedal("Overdrive", static_cast<float>(rate));
        pedal.setParameterValue(TS999::driveSlot, s.drive);
        pedal.setParameterValue(TS999::toneSlot, s.tone);
        pedal.setParameterValue(TS999::levelSlot, s.level);
        std::vector<double> glide(8000, 0.0);
        pedal.processMono(glide.data(), glide.data(),
                          static_cast<int>(glide.size())); // the knobs glide to their targets
        pedal.reset();
        std::vector<double> output(input.size());
        pedal.processMono(input.data(), output.data(), static_cast<int>(input.size()));

        // The knobs as the glide left them, within its threshold of the targets.
        const auto& circuit = pedal.getToneLevelSmoother().getFilter();
        const float tone = circuit.getParameter(0), level = circuit.getParameter(1);
        ASSERT_NEAR(tone, s.tone, 0.001f);
        ASSERT_NEAR(level, s.level, 0.001f);
        for (double hz : tones)
        {
            const Complex expected = inputBuffer(hz) * couplingHighPass(hz) * clipper(feedbackResistance(s.drive), hz) *
                                     toneAndLevel(tone, level, 0.0, warped(hz)) * outputStage(hz);
            SCOPED_TRACE(::testing::Message() << "drive " << s.drive << ", tone " << s.tone << ", level " << s.level);
            expectResponse(measured(input, output, hz), expected, "pedal", hz, 1e-3);
        }
    }
}
