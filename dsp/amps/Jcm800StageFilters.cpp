/*
 * Turns component values and knob positions into the filter coefficients of the amplifier's linear
 * networks. Each transfer function is a numerator over a denominator in ascending powers of s, so
 * index 0 is the DC term and a factor common to both cancels. The knob-driven filters rebuild both
 * arrays from their parameters, while the fixed coupling network fills them once in its
 * constructor. In every case updateDigitalCoefficients comes last, because it needs both arrays
 * complete.
 */
#include "dsp/amps/Jcm800StageFilters.h"

#include "dsp/amps/Potentiometer.h"

namespace Vantor
{

Jcm800Interstage12::Jcm800Interstage12(double rs, float sampleRate)
    : Jcm800GainNetworkBase(sampleRate), sourceResistance(rs)
{
    // Done in this body, not in the base constructor, because computeCoefficients is overridden
    // here and reads sourceResistance, which is set only after the base is built.
    announceParameters();
}

// The header's network expanded; Jcm800StageFilterTests.GainNetworkIsItsCircuit solves it node by node.
void Jcm800Interstage12::computeCoefficients()
{
    const double x = Potentiometer::logFraction(parameters[0]);
    // Ga is the track below the wiper and Gb the track above it, together always 1M; x = 0.1 gives
    // 100k and 900k. Every numerator term contains Ga, so the output is silent when x is 0.
    const double Ga = 1.0e6 * x, Gb = 1.0e6 * (1.0 - x);
    const double Rs = sourceResistance;
    auto& a = analogDenominator;
    auto& b = analogNumerator;

    a[0] = 1162884.615;
    a[1] = 12281.34078 + 0.02558346154 * Rs + 0.02560794477 * Ga + 0.02674634615 * Gb;
    a[2] = 0.002456993385 + 5.656504954e-6 * Rs + 5.915069906e-6 * Ga + 1.793784574e-5 * Gb +
           5.386310769e-13 * Rs * Ga + 2.558346154e-11 * Rs * Gb + 2.614657585e-11 * Ga * Gb;
    a[3] = 1.13063247e-12 * Rs + 1.13063247e-12 * Ga + 3.587625855e-12 * Gb + 1.189836049e-16 * Rs * Ga +
           5.656504954e-15 * Rs * Gb + 6.034053511e-15 * Ga * Gb + 5.386310769e-22 * Rs * Ga * Gb;
    // Each term here and in b[4] contains Gb. With the pot fully up Gb is 0, the capacitor across
    // it is shorted and the network drops from fourth to third order.
    a[4] = 1.13063247e-21 * Rs * Gb + 1.13063247e-21 * Ga * Gb + 1.189836049e-25 * Rs * Ga * Gb;

    b[0] = 0.0;
    b[1] = 0.02558346154 * Ga;
    b[2] = 5.656504954e-6 * Ga + 2.558346154e-11 * Ga * Gb;
    b[3] = 1.13063247e-12 * Ga + 5.656504954e-15 * Ga * Gb;
    b[4] = 1.13063247e-21 * Ga * Gb;

    updateDigitalCoefficients();
}

// The header's network expanded; Jcm800StageFilterTests.FixedCouplingNetworkIsItsCircuitAndFollowsTheRate checks it.
Jcm800Interstage23::Jcm800Interstage23(double Rs, float sampleRate) : IIRFilter<double, 3, TDFII, 0>(sampleRate)
{
    // The source resistance appears only in the denominator, so a larger one can only add loss at
    // the top. Far above the audio band the analog gain tends to b[3] / a[3]: 1 for Rs = 0, and
    // about 0.6 for Rs = 50k, where a[3] grows to about 7.5e-5.
    analogDenominator = { 82981509.9, 1734512.707 + 1.825593218 * Rs, 191.0566857 + 0.0004060118007 * Rs,
                          4.498512845e-5 + 6.048813806e-10 * Rs };
    analogNumerator = { 0.0, 858028.8124, 189.7422094, 4.498512845e-5 };
    updateDigitalCoefficients();
}

Jcm800Tonestack::Jcm800Tonestack(double rs, float sampleRate) : Jcm800TonestackBase(sampleRate), sourceResistance(rs)
{
    announceParameters();
}

// The header's network expanded; Jcm800StageFilterTests.TonestackIsItsCircuit solves it node by node.
void Jcm800Tonestack::computeCoefficients()
{
    // The parameter order bass, mids, treble has to match the list that Jcm800::knobChanged passes
    // for this filter.
    const double bass = Potentiometer::logFraction(parameters[0]);
    const double mids = Potentiometer::linearFraction(parameters[1]);
    const double treble = Potentiometer::logFraction(parameters[2]);
    const double B = 1.0e6 * bass;
    // Mw lies between the wiper and ground, Mt above the wiper. Their sum stays 22k, so the knob
    // moves resistance from one side to the other; at 0.5 each is 11k.
    const double Mw = 22000.0 * mids, Mt = 22000.0 * (1.0 - mids);
    const double Tl = 220000.0 * treble, Tu = 220000.0 * (1.0 - treble);
    const double Rs = sourceResistance;
    auto& a = analogDenominator;
    auto& b = analogNumerator;

    // The 1M load and the whole mids track are always in this sum, so for fractions in 0..1 it
    // runs from 1.022M to 2.242M and cannot reach 0.
    a[0] = 1000000.0 + B + Mw + Mt + Tl;
    a[1] = 1452.0 + 0.04447 * Rs + 0.023922 * B + 0.045922 * Mw + 0.023922 * Mt + 0.001922 * Tl + 0.00047 * Tu +
           4.447e-8 * (Rs * B + Rs * Mw + Rs * Mt + Rs * Tl) + 2.2e-8 * (B * Mw + B * Tl + Mw * Mt + Mt * Tl) +
           4.4e-8 * Mw * Tl + 4.7e-10 * (B * Tu + Mw * Tu + Mt * Tu + Tl * Tu);
    a[2] = 6.8244e-7 * (Rs + Mw + Tl + Tu) + 1.665444e-5 * (B + Mt) + 4.9502244e-10 * (Rs * B + Rs * Mt) +
           6.8244e-13 * (Rs * Mw + Tl * Tu) + 2.136244e-11 * (Rs * Tl + Mw * Tu) + 2.068e-11 * (Rs * Tu + Mw * Tl) +
           5.10312e-10 * (B * Mw + Mw * Mt) + 2.6312e-11 * (B * Tl + Mt * Tl) + 1.102244e-11 * (B * Tu + Mt * Tu) +
           4.9434e-16 * (Rs * B * Mw + Rs * B * Tl + Rs * Mw * Mt + Rs * Mt * Tl) +
           2.068e-17 * (Rs * B * Tu + Rs * Mw * Tl + Rs * Mw * Tu + Rs * Mt * Tu + Rs * Tl * Tu + Mw * Tl * Tu) +
           4.84e-16 * (B * Mw * Tl + Mw * Mt * Tl) +
           1.034e-17 * (B * Mw * Tu + B * Tl * Tu + Mw * Mt * Tu + Mt * Tl * Tu);
    a[3] = 7.50684e-15 * (Rs * B + Rs * Mt + B * Mw + B * Tl + B * Tu + Mw * Mt + Mt * Tl + Mt * Tu) +
           7.50684e-21 * (Rs * B * Mw + Rs * Mw * Mt + B * Tl * Tu + Mt * Tl * Tu) +
           2.3498684e-19 * (Rs * B * Tl + Rs * Mt * Tl + B * Mw * Tu + Mw * Mt * Tu) +
           2.2748e-19 * (Rs * B * Tu + Rs * Mt * Tu + B * Mw * Tl + Mw * Mt * Tl) +
           2.2748e-25 * (Rs * B * Mw * Tl + Rs * B * Mw * Tu + Rs * B * Tl * Tu + Rs * Mw * Mt * Tl +
                         Rs * Mw * Mt * Tu + Rs * Mt * Tl * Tu + B * Mw * Tl * Tu + Mw * Mt * Tl * Tu);

    b[0] = 0.0;
    // With all three fractions at 0, Mt is still 22k and this term is about 494, so the stack
    // still passes signal.
    b[1] = 0.02247 * B + 0.04447 * Mw + 0.02247 * Mt + 0.00047 * Tl;
    b[2] = 6.8244e-7 * (B + Mw + Mt + Tl) + 4.9434e-10 * (B * Mw + Mw * Mt) +
           1.034e-11 * (B * Tl + B * Tu + Mt * Tl + Mt * Tu) + 2.068e-11 * (Mw * Tl + Mw * Tu);
    b[3] = 7.50684e-15 * (B * Mw + B * Tl + Mw * Mt + Mt * Tl) +
           2.2748e-19 * (B * Mw * Tl + B * Mw * Tu + Mw * Mt * Tl + Mw * Mt * Tu);

    updateDigitalCoefficients();
}

Jcm800LinearizedPowerAmp::Jcm800LinearizedPowerAmp(double rs, float sampleRate)
    : Jcm800PowerAmpBase(sampleRate), sourceResistance(rs)
{
    announceParameters();
}

// The header's network expanded; PowerAmpResponseTests checks it against tools/ampreferences/power_amps.py.
void Jcm800LinearizedPowerAmp::computeCoefficients()
{
    const double volume = Potentiometer::logFraction(parameters[0]);
    const double presence = Potentiometer::linearFraction(parameters[1]);
    // Va is the part of the volume pot below the wiper. It is a factor of every numerator term, so
    // a volume fraction of 0 mutes the output.
    const double Va = 1.0e6 * volume, Vb = 1.0e6 * (1.0 - volume);
    // Turning presence up lowers P: 22k at 0, 11k at 0.5 and 0 at full, where every term with P
    // drops out.
    const double P = 22000.0 * (1.0 - presence);
    auto& a = analogDenominator;
    auto& b = analogNumerator;

    // All denominator terms are negative while b[0] is positive, so the response inverts at low
    // frequencies. At full volume the DC gain is 1.388e31 / -6.887e29, about -20.2. With Va = Vb =
    // 500k it is about -9.2 and not half of that, because the Va * Vb term accounts for the load
    // on the wiper. P is missing from both DC terms, so presence leaves this gain alone.
    a[0] = -6.887206988e29 * (Va + Vb) - 2.594798589e23 * Va * Vb;
    a[1] = -2.185115417e26 * (Va + Vb) - 1.512323116e20 * Va * Vb - 6.887206988e22 * (Va * P + Vb * P) -
           2.594798589e16 * Va * Vb * P;
    a[2] = -8.174385538e20 * (Va + Vb) - 1.590211264e16 * Va * Vb - 2.350260053e17 * (Va * P + Vb * P) -
           3.598796184e12 * Va * Vb * P;
    a[3] = -1.601975345e14 * (Va + Vb) - 8837507338.0 * Va * Vb - 4.438502423e10 * (Va * P + Vb * P) -
           2114467.957 * Va * Vb * P;
    a[4] = -187.4488636 * (Va * Vb + Va * P + Vb * P) - 0.04562222681 * Va * Vb * P;

    b[0] = 1.387923144e31 * Va;
    b[1] = 6.217462899e27 * Va + 1.387923144e24 * Va * P;
    b[2] = 2.829072442e21 * Va + 6.376878675e17 * Va * P;
    b[3] = -8.209384135e13 * Va - 2.537576306e10 * Va * P;
    b[4] = -187.4488636 * Va * P;

    updateDigitalCoefficients();
}

} // namespace Vantor
