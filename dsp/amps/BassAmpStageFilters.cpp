/*
 * Turns knob positions into analog transfer functions for five networks of a bass amplifier. Each
 * computeCoefficients reads its knobs as clamped pot fractions or switch positions, fills the
 * analog numerator and denominator in ascending powers of s, and ends with
 * updateDigitalCoefficients, which must come last because the digital filter is derived from those
 * two arrays. The input and power-amp polynomials are written out in place, while the other three
 * networks combine factors from the shared coefficient tables. Where a source resistance matters,
 * it is fixed at construction and only the knobs vary afterwards.
 */
#include "dsp/amps/BassAmpStageFilters.h"

#include "dsp/amps/BassAmpCoefficientTables.h"
#include "dsp/amps/ParameterValue.h"
#include "dsp/amps/Potentiometer.h"

#include <algorithm>

namespace Vantor
{

namespace
{
// A knob outside 0..1 lands on its nearest end.
float knobValue(float v) noexcept
{
    // The non-number check has to come first: comparisons with NaN are false, so std::clamp would
    // let it through.
    return std::clamp(ParameterValue::numberOrZero(v), 0.0f, 1.0f);
}

double linearPot(float v) noexcept
{
    return static_cast<double>(Potentiometer::linearFraction(knobValue(v)));
}

double logPot(float v) noexcept
{
    return static_cast<double>(Potentiometer::logFraction(knobValue(v)));
}
} // namespace

BassAmpInputFilter::BassAmpInputFilter(double rs, float sampleRate)
    : BassAmpInputFilterBase(sampleRate), sourceResistance(rs)
{
    // This waits for the constructor body because the base constructor can reach neither this
    // class's computeCoefficients nor sourceResistance.
    announceParameters();
}

void BassAmpInputFilter::computeCoefficients()
{
    struct Position
    {
        double Ra, Cs, Rb;
    };
    // Rb of the second position is 47k in parallel with 5.6M.
    static constexpr Position positions[2] = { { 47000.0, 1e-12, 5600000.0 }, { 100000.0, 1e-9, 46608.818841862936 } };
    // The first triode: plate load (220k || 10M), cathode resistor, plate resistance, mu and Cgp.
    constexpr double Rg = 215264.1878669276, Rk = 3300.0, rp = 62500.0, mu = 100.0, Cgp = 2.4e-12;
    // The resistance looking into the plate with an unbypassed cathode resistor, which mu
    // multiplies: 62500 + 101 * 3300 = 395800 ohms.
    constexpr double W = rp + (1.0 + mu) * Rk;
    constexpr double Z = Rg + W;

    const Position& p = positions[knobValue(parameters[0]) >= 0.5f ? 1 : 0];
    const double Ra = p.Ra, Cs = p.Cs, Rb = p.Rb, Rs = sourceResistance;
    auto& a = analogDenominator;
    auto& b = analogNumerator;

    // Z scales both a[0] and b[0], so the DC gain is the plain divider Rb / (Rs + Ra + Rb). With
    // Rs = 0 that is about 0.99 in the first position and 46609 / 146609, about 0.32, in the
    // second.
    a[0] = (Rs + Ra + Rb) * Z;
    a[1] = Ra * Cs * (Rb + Rs) * Z + Cgp * (Rb * (Ra + Rs) * Z + Rg * (Ra + Rb + Rs) * W + mu * Rg * Rb * (Ra + Rs));
    a[2] = Ra * Cs * Cgp * (Rb * Rs * Z + Rg * (Rb + Rs) * W + mu * Rg * Rb * Rs);

    b[0] = Rb * Z;
    b[1] = Rb * (Ra * Cs * Z + Cgp * Rg * W);
    b[2] = Ra * Cs * Cgp * Rb * Rg * W;

    updateDigitalCoefficients();
}

BassAmpLinearizedPowerAmp::BassAmpLinearizedPowerAmp(float sampleRate) : BassAmpPowerAmpBase(sampleRate)
{
    announceParameters();
}

double BassAmpLinearizedPowerAmp::potResistance(float knob) noexcept
{
    // The floor applies after the log taper, so it takes hold wherever the pot fraction is below
    // 1000 / 15000, about 0.067, not at that knob position.
    return std::max(logPot(knob) * 15000.0, minimumPotResistance);
}

void BassAmpLinearizedPowerAmp::computeCoefficients()
{
    const double R = potResistance(parameters[0]);
    auto& a = analogDenominator;
    auto& b = analogNumerator;

    a[0] = -1.05888870062197e34 - 4.45932974890504e30 * R;
    // This changes sign at R of about 951 ohms. Above that all three denominator coefficients are
    // negative, which keeps both poles of a second-order filter in the left half-plane; lowering
    // minimumPotResistance past that point would lose this.
    a[1] = 6.71747450460721e28 - 7.06105537219928e25 * R;
    a[2] = -3.27994624911587e21 - 1.73035007510899e18 * R;

    b[0] = 4.98851946081489e37 - 1.1179933931857e32 * R;
    b[1] = 1.32692061979214e30 - 2.97380514972904e24 * R;
    b[2] = 0.0;

    updateDigitalCoefficients();
}

BassAmpInterstage::BassAmpInterstage(double rs, float sampleRate)
    : BassAmpInterstageBase(sampleRate), sourceResistance(rs)
{
    announceParameters();
}

void BassAmpInterstage::computeCoefficients()
{
    // The shunt resistance of each "Ch1 Ultra Low" position, which alone sets a0.
    static constexpr double ultraLowShunt[3] = { 1e9, 1e9, 150e3 };
    const int ultraLow = ParameterValue::selection(parameters[1], 3);
    const int ultraHigh = ParameterValue::selection(parameters[2], 2);
    const BassAmpInterstageTable& table = bassAmpInterstageTables[ultraLow][ultraHigh];
    const double x = linearPot(parameters[0]);
    const double Rs = sourceResistance;
    auto& a = analogDenominator;
    auto& b = analogNumerator;

    b[0] = 0.0;
    // Every numerator term carries at least one factor x, so the gain pot at zero silences the
    // stage completely.
    b[1] = 2580010458.0 * x;
    for (int k = 2; k <= 6; ++k)
    {
        const double* f = table.numerator[k - 2];
        b[static_cast<size_t>(k)] = f[0] * x + f[1] * x * x;
    }

    // Depends on neither the pot nor Rs, so the table's rows start at a1 and are read with k - 1.
    // The third position gives 258001.02 * 1400000.02, about 3.61e11.
    a[0] = 258001.02 * (ultraLowShunt[ultraLow] + 1250000.02);
    for (int k = 1; k <= 6; ++k)
    {
        const double* f = table.denominator[k - 1];
        a[static_cast<size_t>(k)] = f[0] + f[1] * Rs + f[2] * x + f[3] * Rs * x + f[4] * x * x + f[5] * Rs * x * x;
    }

    updateDigitalCoefficients();
}

BassAmpMidControl::BassAmpMidControl(float sampleRate) : BassAmpMidControlBase(sampleRate)
{
    announceParameters();
}

void BassAmpMidControl::computeCoefficients()
{
    // The series resonance of each "Ch1 MidRange" position.
    static constexpr double inductances[3] = { 0.8, 0.3, 0.1 };
    // Paired by index with the inductances: 0.8 and 1e-6 resonate at 1 / (2 pi sqrt(8e-7)), about
    // 178 Hz.
    static constexpr double capacitances[3] = { 1e-6, 1.5e-7, 3.3e-8 };
    const double x = linearPot(parameters[0]);
    const int position = ParameterValue::selection(parameters[1], 3);
    const double L = inductances[position], C = capacitances[position];

    for (int k = 0; k <= 4; ++k)
    {
        const double* fa = bassAmpMidControlTable[k];
        const double* fb = bassAmpMidControlTable[5 + k];
        analogDenominator[static_cast<size_t>(k)] =
            fa[0] + fa[1] * L * C + fa[2] * C + fa[3] * C * x + fa[4] * C * x * x;
        analogNumerator[static_cast<size_t>(k)] = fb[0] + fb[1] * L * C + fb[2] * C + fb[3] * C * x + fb[4] * C * x * x;
    }

    updateDigitalCoefficients();
}

BassAmpTonestack::BassAmpTonestack(double rs, float sampleRate) : BassAmpTonestackBase(sampleRate), sourceResistance(rs)
{
    announceParameters();
}

namespace
{
// Sum over the terms of each coefficient, in table order; first the coefficient of s^first.
template <int NumCoefficients, int NumTerms>
void sumTerms(const BassAmpTonestackTerm<NumCoefficients> (&terms)[NumTerms], double Rs, double B, double T,
              double* coefficients, int first)
{
    // The exponents in the table index these arrays directly, so a term may hold at most Rs^1, B^2
    // and T^2; a higher power needs a longer array here.
    const double sourcePowers[2] = { 1.0, Rs };
    const double bassPowers[3] = { 1.0, B, B * B };
    const double treblePowers[3] = { 1.0, T, T * T };
    for (int k = 0; k < NumCoefficients; ++k)
    {
        double sum = 0.0;
        for (const auto& term : terms)
            sum += term.factors[k] *
                   (sourcePowers[term.sourcePower] * bassPowers[term.bassPower] * treblePowers[term.treblePower]);
        coefficients[first + k] = sum;
    }
}
} // namespace

void BassAmpTonestack::computeCoefficients()
{
    const double B = logPot(parameters[0]);
    const double T = logPot(parameters[1]);
    const double Rs = sourceResistance;

    // The only denominator coefficient free of Rs and both pots, so it stays outside the table and
    // the sums begin at a1.
    analogDenominator[0] = 306887.868852459;
    sumTerms(bassAmpTonestackDenominator, Rs, B, T, analogDenominator.data(), 1);
    analogNumerator[0] = 0.0;
    analogNumerator[1] = 0.0;
    sumTerms(bassAmpTonestackNumerator, Rs, B, T, analogNumerator.data(), 2);

    updateDigitalCoefficients();
}

} // namespace Vantor
