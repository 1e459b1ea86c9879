/*
 * Computes the analog transfer functions of a guitar amplifier's passive networks and linearised
 * power amp from pot positions and a fixed source resistance. Each pot is split at its wiper into
 * two resistances, and the polynomials are sums of products of these parts in ascending powers of
 * s. The four knob-driven filters refill both arrays in computeCoefficients and then call
 * updateDigitalCoefficients, while the input filter has no knobs and does the same once in its
 * constructor. The source resistance affects only the denominators.
 */
#include "dsp/amps/BassmanStageFilters.h"

#include "dsp/amps/Potentiometer.h"

namespace Vantor
{

BassmanInterstage12Normal::BassmanInterstage12Normal(double rs, float sampleRate)
    : BassmanNormalInputBase(sampleRate), sourceResistance(rs)
{
    announceParameters();
}

void BassmanInterstage12Normal::computeCoefficients()
{
    const double x = Potentiometer::logFraction(parameters[0]);
    // The parts of the 1M pot below and above the wiper, which always add up to 1M: x = 0.25 gives
    // 250k and 750k. The output is taken across Ga, so every numerator term scales with it and x =
    // 0 mutes the path.
    const double Ga = 1.0e6 * x, Gb = 1.0e6 * (1.0 - x);
    const double Rs = sourceResistance;
    auto& a = analogDenominator;
    auto& b = analogNumerator;

    a[0] = 3.762680475e11 + 244329.901 * Ga;
    // Rs and Gb occur only as the sum Rs + Gb, here and in a[2], because they are in series. The
    // Bright network cannot merge them this way.
    a[1] = 8402371.034 + 8277.897046 * (Rs + Gb) + 8308.854512 * Ga + 0.005375257822 * (Rs * Ga + Ga * Gb);
    a[2] = 0.1848521628 * (Rs + Ga + Gb) + 6.810642706e-7 * (Rs * Ga + Ga * Gb);

    b[0] = 0.0;
    b[1] = 6826.577434 * Ga;
    b[2] = 0.000964809695 * Ga;

    updateDigitalCoefficients();
}

BassmanInterstage12Bright::BassmanInterstage12Bright(double rs, float sampleRate)
    : BassmanBrightInputBase(sampleRate), sourceResistance(rs)
{
    announceParameters();
}

void BassmanInterstage12Bright::computeCoefficients()
{
    const double x = Potentiometer::logFraction(parameters[0]);
    const double Ga = 1.0e6 * x, Gb = 1.0e6 * (1.0 - x);
    const double Rs = sourceResistance;
    auto& a = analogDenominator;
    auto& b = analogNumerator;

    a[0] = 3.762680475e11 + 244329.901 * Ga;
    a[1] = 8402371.034 + 8277.897046 * Rs + 8308.854512 * Ga + 8315.52385 * Gb + 0.005375257822 * Rs * Ga +
           0.005399690812 * Ga * Gb;
    a[2] = 0.1848521628 * (Rs + Ga) + 0.1856923999 * Gb + 6.810642706e-7 * Rs * Ga + 8.277897046e-7 * Rs * Gb +
           1.511949722e-6 * Ga * Gb + 5.375257822e-13 * Rs * Ga * Gb;
    a[3] = 1.848521628e-11 * (Rs * Gb + Ga * Gb) + 6.810642706e-17 * Rs * Ga * Gb;

    b[0] = 0.0;
    b[1] = 6826.577434 * Ga;
    b[2] = 0.000964809695 * Ga + 6.826577434e-7 * Ga * Gb;
    b[3] = 9.64809695e-14 * Ga * Gb;

    updateDigitalCoefficients();
}

BassmanTonestack::BassmanTonestack(double rs, float sampleRate) : BassmanTonestackBase(sampleRate), sourceResistance(rs)
{
    announceParameters();
}

void BassmanTonestack::computeCoefficients()
{
    const double bass = Potentiometer::logFraction(parameters[0]);
    const double mids = Potentiometer::linearFraction(parameters[1]);
    const double treble = Potentiometer::linearFraction(parameters[2]);
    const double B = 1.0e6 * bass;
    // Bass is wired as a variable resistor, so it has one part, whereas mids and treble have two
    // each. B and Mt are in series and enter every polynomial below only as B + Mt, so their
    // factors must stay equal.
    const double Mw = 25000.0 * mids, Mt = 25000.0 * (1.0 - mids);
    const double Tl = 250000.0 * treble, Tu = 250000.0 * (1.0 - treble);
    const double Rs = sourceResistance;
    auto& a = analogDenominator;
    auto& b = analogNumerator;

    // Mw + Mt is always 25k, so mids leave a[0] alone: B = 100k and Tl = 125k give 1.25e6 at any
    // mids setting.
    a[0] = 1000000.0 + B + Mw + Mt + Tl;
    a[1] = 2464.0 + 0.04425 * Rs + 0.024714 * (B + Mt) + 0.046714 * Mw + 0.002714 * Tl + 0.00025 * Tu +
           4.425e-8 * (Rs * B + Rs * Mw + Rs * Mt + Rs * Tl) + 2.2e-8 * (B * Mw + B * Tl + Mw * Mt + Mt * Tl) +
           2.5e-10 * (B * Tu + Mw * Tu + Mt * Tu + Tl * Tu) + 4.4e-8 * Mw * Tl;
    a[2] = 6.16e-7 * (Rs + Mw + Tl + Tu) + 2.772e-5 * (B + Mt) + 4.90116e-10 * (Rs * B + Rs * Mt) +
           6.16e-13 * (Rs * Mw + Tl * Tu) + 1.1616e-11 * (Rs * Tl + Mw * Tu) + 1.1e-11 * (Rs * Tu + Mw * Tl) +
           5.16604e-10 * (B * Mw + Mw * Mt) + 3.2604e-11 * (B * Tl + Mt * Tl) + 6.116e-12 * (B * Tu + Mt * Tu) +
           4.895e-16 * (Rs * B * Mw + Rs * B * Tl + Rs * Mw * Mt + Rs * Mt * Tl) +
           1.1e-17 * (Rs * B * Tu + Rs * Mw * Tl + Rs * Mw * Tu + Rs * Mt * Tu + Rs * Tl * Tu + Mw * Tl * Tu) +
           4.84e-16 * (B * Mw * Tl + Mw * Mt * Tl) +
           5.5e-18 * (B * Mw * Tu + B * Tl * Tu + Mw * Mt * Tu + Mt * Tl * Tu);
    // Every term here and in b[3] contains B or Mt. With bass at zero and mids at full both
    // coefficients vanish, and the network drops to second order.
    a[3] = 6.776e-15 * (Rs * B + Rs * Mt + B * Mw + B * Tl + B * Tu + Mw * Mt + Mt * Tl + Mt * Tu) +
           6.776e-21 * (Rs * B * Mw + Rs * Mw * Mt + B * Tl * Tu + Mt * Tl * Tu) +
           1.27776e-19 * (Rs * B * Tl + Rs * Mt * Tl + B * Mw * Tu + Mw * Mt * Tu) +
           1.21e-19 * (Rs * B * Tu + Rs * Mt * Tu + B * Mw * Tl + Mw * Mt * Tl) +
           1.21e-25 * (Rs * B * Mw * Tl + Rs * B * Mw * Tu + Rs * B * Tl * Tu + Rs * Mw * Mt * Tl + Rs * Mw * Mt * Tu +
                       Rs * Mt * Tl * Tu + B * Mw * Tl * Tu + Mw * Mt * Tl * Tu);

    b[0] = 0.0;
    b[1] = 0.02225 * (B + Mt) + 0.04425 * Mw + 0.00025 * Tl;
    b[2] = 6.16e-7 * (B + Mw + Mt + Tl) + 4.895e-10 * (B * Mw + Mw * Mt) +
           5.5e-12 * (B * Tl + B * Tu + Mt * Tl + Mt * Tu) + 1.1e-11 * (Mw * Tl + Mw * Tu);
    b[3] = 6.776e-15 * (B * Mw + B * Tl + Mw * Mt + Mt * Tl) +
           1.21e-19 * (B * Mw * Tl + B * Mw * Tu + Mw * Mt * Tl + Mw * Mt * Tu);

    updateDigitalCoefficients();
}

BassmanLinearizedPowerAmp::BassmanLinearizedPowerAmp(double rs, float sampleRate)
    : BassmanPowerAmpBase(sampleRate), sourceResistance(rs)
{
    announceParameters();
}

void BassmanLinearizedPowerAmp::computeCoefficients()
{
    const double volume = Potentiometer::logFraction(parameters[0]);
    const double presence = Potentiometer::linearFraction(parameters[1]);
    // The source resistance is in series with the upper part of the volume pot and is folded into
    // Vr. V is therefore 220k plus the source resistance at any volume; with 60k and a fraction of
    // 0.5, Va is 110k, Vr 170k and V 280k.
    const double Va = 220e3 * volume, Vr = 220e3 * (1.0 - volume) + sourceResistance;
    const double Pw = 5000.0 * presence, Pt = 5000.0 * (1.0 - presence);
    const double V = Va + Vr, VaVr = Va * Vr;
    auto& a = analogDenominator;
    auto& b = analogNumerator;

    // Pw + Pt is always 5000, so neither a[0] nor b[1] depends on presence, which leaves the
    // lowest frequencies untouched. All denominator terms are negative while b[1] is positive, so
    // the stage inverts there.
    a[0] = -5.500749441e22 * V - 2.254641974e18 * (V * Pw + V * Pt);
    a[1] = -2.255166597e21 * V - 1.210164877e15 * VaVr - 5.33912799e17 * V * Pw - 5.284120495e17 * V * Pt -
           4.960212344e10 * (VaVr * Pw + VaVr * Pt) - 2.254641974e11 * V * Pw * Pt;
    a[2] = -7.212728629e15 * V - 1.457416555e11 * VaVr - 2.262502166e14 * V * Pw - 7.335569052e11 * V * Pt -
           127557481.9 * VaVr * Pw - 6540994.202 * VaVr * Pt - 5.284120495e10 * V * Pw * Pt;
    a[3] = -1026558345.0 * V - 61422.95324 * VaVr - 721369179.8 * V * Pw - 96316.89387 * V * Pt -
           14577.59541 * VaVr * Pw - 3.42986326 * VaVr * Pt - 73355.69052 * V * Pw * Pt - 0.6540994202 * VaVr * Pw * Pt;
    a[4] = -0.001201137166 * (VaVr + Va * Pt + Vr * Pt) - 102.6570357 * V * Pw - 0.006142370286 * VaVr * Pw -
           7.496198974e-8 * VaVr * Pt - 0.009631689387 * V * Pw * Pt - 3.42986326e-7 * VaVr * Pw * Pt;
    // Each term contains Pw, as does b[5], so with presence at zero the response falls to fourth
    // order.
    a[5] = -1.201137166e-10 * (VaVr * Pw + V * Pw * Pt) - 7.496198974e-15 * VaVr * Pw * Pt;

    b[0] = 0.0;
    // Va is a factor of every numerator term, so zero volume gives silence.
    b[1] = 5.681669918e22 * Va + 2.132498401e18 * (Va * Pw + Va * Pt);
    b[2] = 1.815371041e16 * Va + 5.682354873e15 * Va * Pw + 6.849555052e11 * Va * Pt + 2.132498401e11 * Va * Pw * Pt;
    b[3] = -526029929.1 * Va + 1815305962.0 * Va * Pw - 65079.32412 * Va * Pt + 68495.55052 * Va * Pw * Pt;
    b[4] = -52.60419404 * Va * Pw - 0.001201137166 * Va * Pt - 0.006507932412 * Va * Pw * Pt;
    b[5] = -1.201137166e-10 * Va * Pw * Pt;

    updateDigitalCoefficients();
}

BassmanInputFilter::BassmanInputFilter(double sourceResistance, float sampleRate)
    : IIRFilter<double, 2, TDFII, 0>(sampleRate), seriesResistance(sourceResistance + 68000.0)
{
    const double R = seriesResistance;
    // The numerator repeats the parts of these coefficients that are free of R, so R = 0 would
    // give unity gain at all frequencies. A 5000 ohm source makes R 73000 and the DC gain about
    // 0.936.
    analogDenominator = { 210357659419.7292 + 196964.1005802708 * R, 24990728617.65722 + 23413.30090500853 * R,
                          1696.043907156673 + 2.775236010058027 * R };
    analogNumerator = { 210357659419.7292, 24990728617.65722, 1696.043907156673 };
    updateDigitalCoefficients();
}

} // namespace Vantor
