/*
 * Models the tone and level network as a fourth-order analog filter whose coefficients follow from
 * two knob values and the source resistance. Each knob splits its track into two resistances,
 * these fill the numerator and denominator, and the base class then derives the digital filter.
 */
#include "dsp/amps/TS999ToneLevelCircuit.h"

#include "dsp/amps/Potentiometer.h"

namespace Vantor
{

TS999ToneLevelCircuit::TS999ToneLevelCircuit(double rs, float sampleRate)
    : TS999ToneLevelBase(sampleRate), sourceResistance(rs)
{
    announceParameters();
}

float TS999ToneLevelCircuit::toneTaper(float x) noexcept
{
    const float g = 2.0f * x;
    // Two mirrored curves meet at 0.5: an input of 0.25 gives 0.071, 0.5 gives 0.5 and 0.75 gives
    // 0.929.
    const float t = x < 0.5f ? g / (6.0f - 5.0f * g) : 1.0f + 6.0f * (g - 1.0f) / (5.0f * (g - 1.0f) + 1.0f);
    return t / 2.0f;
}

// The header's network expanded; TS999ToneLevelCircuitTests checks the coefficients and the response at reference points.
void TS999ToneLevelCircuit::computeCoefficients()
{
    const double t = Potentiometer::clampFraction(toneTaper(parameters[0]));
    const double v = Potentiometer::clampFraction(parameters[1]);
    // The two parts always add up to the full track, so S stays 20k while P peaks at 1e8 in the
    // middle.
    const double h = 20000.0 * t, l = 20000.0 * (1.0 - t);
    const double m = 100000.0 * v, w = 100000.0 * (1.0 - v);
    const double d = sourceResistance + 1000.0;
    const double S = h + l, P = h * l;
    auto& D = analogDenominator;
    auto& N = analogNumerator;

    D[0] = (d + 10000.0) * S;
    D[1] = S * (0.01 * w + 0.011 * m + 510.484) + 0.0022 * P +
           d * (S * (1e-6 * w + 1.1e-6 * m) + 2.2e-7 * P + 0.0554484 * l + 0.0532484 * h);
    D[2] = S * (1e-9 * m * w + 0.000510484 * w + 0.0005105324 * m + 0.024684) +
           P * (2.2e-9 * w + 2.42e-9 * m + 0.0001122) +
           d * (1e-13 * S * m * w + P * (2.2e-13 * w + 2.42e-13 * m + 1.1704e-8) +
                l * (5.54484e-8 * w + 5.589324e-8 * m + 0.00022697488) +
                h * (5.32484e-8 * w + 5.347324e-8 * m + 0.00011477488));
    D[3] = S * (4.84e-14 * m * w + 2.4684e-8 * (m + w)) + P * (2.2e-16 * m * w + 1.122e-10 * (m + w)) +
           d * (P * (2.2e-20 * m * w + 1.1704e-14 * w + 1.17524e-14 * m + 2.4684e-11) +
                l * (4.4484e-16 * m * w + 2.2697488e-10 * w + 2.26985528e-10 * m + 5.43048e-9) +
                h * (2.2484e-16 * m * w + 1.1477488e-10 * w + 1.14785528e-10 * m + 5.43048e-9));
    D[4] = d * (P * (4.84e-23 * m * w + 2.4684e-17 * (m + w)) + S * (1.0648e-20 * m * w + 5.43048e-15 * (m + w)));

    // Coefficients rise in powers of s. A zero constant term blocks DC, which is why the pedal
    // adds its bias again after this network.
    N[0] = 0.0;
    N[1] = 0.0;
    N[2] = 0.00051 * m * S;
    N[3] = m * (1.36884e-7 * h + 2.4684e-8 * l + 1.122e-10 * P);
    N[4] = 0.0;

    // Has to come last, once both arrays hold the new values.
    updateDigitalCoefficients();
}

} // namespace Vantor
