/*
 * Computes filter coefficients for an amp's input loading, its tone stack and its power amp
 * response, in ascending powers of s. The input filter is fixed at construction. The tone stack is
 * rebuilt as a nodal network at each coefficient update, while the power amp combines tabulated
 * polynomials with the resistances of its two pots. All three finish with
 * updateDigitalCoefficients, once numerator and denominator are complete.
 */
#include "dsp/amps/SuperReverbStageFilters.h"

#include "dsp/amps/LinearNetwork.h"
#include "dsp/amps/ParameterValue.h"
#include "dsp/amps/Potentiometer.h"

namespace Vantor
{

SuperReverbInputFilter::SuperReverbInputFilter(double sourceResistance, float sampleRate)
    : IIRFilter<double, 2, TDFII, 0>(sampleRate), seriesResistance(sourceResistance + 68000.0)
{
    // P(s) is the grid's own loading; the second term is the series resistor against the Miller input.
    const double P[] = { 265644.1005802708, 4280.430296170212, 0.0002904980657640231 };
    const double R = seriesResistance, Rg = 1068000.0;
    for (int k = 0; k < 3; ++k)
    {
        // With P in both polynomials, the DC gain is the plain divider Rg / (Rg + R): for a 5k
        // source, R is 73k and the gain 1068 / 1141, about 0.936.
        analogNumerator[static_cast<size_t>(k)] = Rg * P[k];
        analogDenominator[static_cast<size_t>(k)] = (Rg + R) * P[k];
    }
    // Added after the loop, which assigns these elements. Only the s and s^2 terms change, so the
    // DC divider stays as it is.
    analogDenominator[1] += Rg * R * 1.3032129980657641e-05;
    analogDenominator[2] += Rg * R * 4.7506987427466139e-07;
    updateDigitalCoefficients();
}

SuperReverbTonestackNormal::SuperReverbTonestackNormal(double rs, float sampleRate)
    : SuperReverbTonestackBase(sampleRate), sourceResistance(rs)
{
    announceParameters();
}

// The clamp keeps a capacitor in place at either setting: a selection of 0 leaves 0.005 * 120 pF =
// 0.6 pF, and 1 gives 119.4 pF.
double SuperReverbTonestackNormal::brightCapacitance(float value) noexcept
{
    return 120e-12 *
           static_cast<double>(Potentiometer::clampFraction(static_cast<float>(ParameterValue::selection(value, 2))));
}

void SuperReverbTonestackNormal::computeCoefficients()
{
    // Slots follow the order of the amp's knob list: bass, mids, treble, gain, then the bright
    // switch, read further down.
    const double bass = Potentiometer::logFraction(parameters[0]);
    const double mids = Potentiometer::linearFraction(parameters[1]);
    const double treble = Potentiometer::linearFraction(parameters[2]);
    const double gain = Potentiometer::logFraction(parameters[3]);

    enum Node
    {
        input,
        trebleTop,
        junction,
        trebleBottom,
        midTop,
        trebleWiper,
        grid,
        plate,
        cathode,
        numNodes
    };
    constexpr int ground = LinearNetwork<numNodes>::ground;

    LinearNetwork<numNodes> net;
    net.source(input, sourceResistance);
    net.capacitor(input, trebleTop, 250e-12);
    net.resistor(input, junction, 100e3);
    net.capacitor(junction, trebleBottom, 100e-9);
    net.capacitor(junction, midTop, 22e-9);
    // The clamped fraction leaves at least 0.005 * 250k = 1250 ohm on either side of the wiper, so
    // no resistor here reaches zero ohm.
    net.resistor(trebleTop, trebleWiper, (1.0 - treble) * 250e3);
    net.resistor(trebleWiper, trebleBottom, treble * 250e3);
    net.resistor(trebleBottom, midTop, bass * 250e3);
    net.resistor(midTop, ground, mids * 10e3);
    net.resistor(trebleWiper, grid, (1.0 - gain) * 1e6);
    net.capacitor(trebleWiper, grid, brightCapacitance(parameters[4]));
    net.resistor(grid, ground, gain * 1e6);

    // The second triode as it loads the wiper: grid-plate capacitance, transconductance, plate
    // resistance, plate and load resistors, and the bypassed cathode resistor.
    net.capacitor(grid, plate, 2.4e-12);
    // 1.6e-3 across the 62.5k plate resistance is a gain factor of 100. With the 100k and 440k
    // loads and the cathode bypassed, the stage gain is about 57, so the 2.4 pF weighs on the grid
    // like some 138 pF. That is why the triode has to be part of this network.
    net.transconductance(plate, cathode, grid, cathode, 1.6e-3);
    net.resistor(plate, cathode, 62.5e3);
    net.resistor(plate, ground, 100e3);
    net.resistor(plate, ground, 440e3);
    net.resistor(cathode, ground, 820.0);
    net.capacitor(cathode, ground, 25e-6);

    // The output is taken at the grid, so the triode's own gain is left out here and comes from
    // the stage that solves it.
    net.transferFunction(grid, analogNumerator, analogDenominator);
    // Every path from the input passes a capacitor: no DC reaches the grid.
    analogNumerator[0] = 0.0;

    updateDigitalCoefficients();
}

SuperReverbLinearizedPowerAmpWithPresence::SuperReverbLinearizedPowerAmpWithPresence(double rs, float sampleRate)
    : SuperReverbPowerAmpBase(sampleRate), sourceResistance(rs)
{
    announceParameters();
}

namespace
{
// k1 + kc c + kd d + kcd c d in the presence pot's parts.
struct PresenceTerm
{
    // A resistor enters a network's determinants to the first power at most, so two pot parts need
    // just these four products.
    double k1, kc, kd, kcd;
    double operator()(double c, double d) const noexcept { return k1 + kc * c + kd * d + kcd * c * d; }
};

// The load the volume pot sees is A(s)/B(s); C(s)/A(s) is the response from its wiper to the output.
constexpr PresenceTerm loadNumerator[] = {
    { -3.320125309e+21, -4.336914149e+18, -4.336914149e+18, 0.0 },
    { -6.882090906e+18, -4.158192041e+16, -4.324198306e+16, -2.168457075e+12 },
    { -1.54174363e+12, -6926933392.0, -3.447972386e+12, -2.07909602e+10 },
    { -74812.82944, -139.4787589, -771011.2937, -3463.466696 },
    { 0.0, 0.0, -0.03740641472, -6.973937943e-05 },
};
// Row k belongs to s^k in all three tables. The zero first row makes B vanish at DC, so the load
// draws no direct current from the pot.
constexpr PresenceTerm loadDenominator[] = {
    { 0.0, 0.0, 0.0, 0.0 },
    { -3.320125309e+12, -4336914149.0, -4336914149.0, 0.0 },
    { -397986979.5, -561148.1151, -2221210.77, -2168.457075 },
    { -63.04052668, -0.0664907309, -199.0599805, -0.2805740576 },
    { 0.0, 0.0, -3.152026334e-05, -3.324536545e-08 },
};
constexpr PresenceTerm wiperResponse[] = {
    { 0.0, 0.0, 0.0, 0.0 },
    { 1.590228749e+20, 1.924386811e+17, 1.924386811e+17, 0.0 },
    { 2.477206615e+13, 2.082729292e+10, 7.953226473e+13, 9.621934057e+10 },
    { -74812.82944, -139.4787589, 12385893.6, 10413.64646 },
    { 0.0, 0.0, -0.03740641472, -6.973937943e-05 },
};
} // namespace

// With a below the wiper and b above it, source included, the load A/B in parallel with a gives a
// wiper fraction of a*A / ((a + b)*A + a*b*B). Multiplying by C/A cancels A, which leaves a*C over
// the same denominator.
void SuperReverbLinearizedPowerAmpWithPresence::computeCoefficients()
{
    const double volume = Potentiometer::logFraction(parameters[0]);
    const double presence = Potentiometer::linearFraction(parameters[1]);
    // The sum a + b is 220k plus the source at any volume, so the knob reaches the denominator
    // through a * b alone.
    const double a = 220e3 * volume, b = 220e3 * (1.0 - volume) + sourceResistance;
    // The clamp keeps d between 5 and 995 ohm. At d = 0 the s^4 rows of all three tables would be
    // zero and the filter would lose an order.
    const double d = 1000.0 * presence, c = 1000.0 * (1.0 - presence);

    for (size_t k = 0; k <= 4; ++k)
    {
        analogDenominator[k] = (a + b) * loadNumerator[k](c, d) + a * b * loadDenominator[k](c, d);
        analogNumerator[k] = a * wiperResponse[k](c, d);
    }

    updateDigitalCoefficients();
}

} // namespace Vantor
