/*
 * Turns knob positions into filter coefficients for four networks of one amp: two input couplings,
 * a tone stack and a linear power amp. Each computeCoefficients maps its knobs to pot fractions
 * and evaluates closed-form polynomials, where element k of an array is the coefficient of s to
 * the power k. It ends with updateDigitalCoefficients, which needs both arrays complete. The
 * source resistance is set at construction and appears in the denominators only.
 */
#include "dsp/amps/Plexi1987StageFilters.h"

#include "dsp/amps/Potentiometer.h"

namespace Vantor
{

Plexi1987Interstage12Normal::Plexi1987Interstage12Normal(double rs, float sampleRate)
    : Plexi1987NormalInputBase(sampleRate), sourceResistance(rs)
{
    announceParameters();
}

void Plexi1987Interstage12Normal::computeCoefficients()
{
    // Taper and clamp keep x within 0.005 to 0.995: knob 0.5 gives 0.5 / 3.25, about 0.154, and
    // knob 0 still gives 0.005. The numerator therefore never reaches zero, and the knob does not
    // mute completely.
    const double x = Potentiometer::logFraction(parameters[0]);
    const double x2 = x * x;
    const double R = sourceResistance;
    auto& d = analogDenominator;
    auto& n = analogNumerator;

    // R is in series with the pot's upper part, 1e6 * (1 - x), so their coefficients are tied: in
    // d[1], 5375.25782178 on R * x returns a million times larger as -5375257821.78 on x2. The
    // same pairing holds in d[2] to d[4], so one of a pair cannot be edited alone.
    d[0] = 244329900990.0 * x + 474000007921.0;
    d[1] = 5375.25782178 * R * x + 10428.0001743 * R - 5375257821.78 * x2 + 5558560489.75 * x + 10704005859.8;
    d[2] = 4.03265869534 * R * x + 6.07212508157 * R - 4032658.69534 * x2 + 4079355.74209 * x + 6115256.59318;
    d[3] = 0.00102733502857 * R * x + 0.000948893255326 * R - 1027.33502857 * x2 + 1030.50149405 * x + 950.38344018;
    d[4] = 6.96622405426e-08 * R * x + 3.27840667976e-08 * R - 0.0696622405426 * x2 + 0.0696622405426 * x +
           0.0327840667976;

    n[0] = 0.0;
    n[1] = 7901628998.02 * x;
    n[2] = 4176775.49476 * x;
    n[3] = 466.045791897 * x;
    n[4] = 4.28137425743e-05 * x;

    updateDigitalCoefficients();
}

Plexi1987Interstage12Bright::Plexi1987Interstage12Bright(double rs, float sampleRate)
    : Plexi1987BrightInputBase(sampleRate), sourceResistance(rs)
{
    announceParameters();
}

void Plexi1987Interstage12Bright::computeCoefficients()
{
    const double x = Potentiometer::logFraction(parameters[0]);
    const double x2 = x * x;
    const double R = sourceResistance;
    auto& d = analogDenominator;
    auto& n = analogNumerator;

    // Equal to the Normal input's d[0]. The R terms in d[1] are a tenth of that input's,
    // 537.525782178 against 5375.25782178, because the coupling capacitor is 2.2 nF and not 22 nF.
    d[0] = 244329900990.0 * x + 474000007921.0;
    d[1] = 537.525782178 * R * x + 1042.80001743 * R - 1759175287.13 * x2 - 416078163.545 * x + 3671983178.74;
    d[2] = -2.68762891089 * R * x2 - 2.09792868059 * R * x + 5.7842029549 * R - 6616175.52742 * x2 + 5375975.32583 * x +
           1897256.97949;
    d[3] = -0.00214221247823 * R * x2 - 0.000586227965281 * R * x + 0.00291951904578 * R - 3252.16526911 * x2 +
           3101.12654299 * x + 224.200083374;
    d[4] = -6.12869476768e-07 * R * x2 + 2.80584279296e-07 * R * x + 3.42529828205e-07 * R - 0.376030819685 * x2 +
           0.376016516003 * x + 2.05973023366e-05;
    d[5] = -5.11916855693e-11 * R * x2 + 5.11602174685e-11 * R * x + 3.14681007921e-14 * R - 3.14681007921e-08 * x2 +
           3.14681007921e-08 * x;

    n[0] = 0.0;
    n[1] = 1042800017.43 * x;
    // The x2 terms come from the bright capacitor across the pot's upper part: 5 nF times 1e6 * (1
    // - x) is 5e-3 * (1 - x) seconds, a zero that moves with the knob. At knob 0.5, x is about
    // 0.154 and the zero lies near 38 Hz; it rises as the gain goes up.
    n[2] = -5214000.08713 * x2 + 5784202.9549 * x;
    n[3] = -2851.01433886 * x2 + 2919.51904578 * x;
    n[4] = -0.342523534585 * x2 + 0.342529828205 * x;
    n[5] = -3.14681007921e-08 * x2 + 3.14681007921e-08 * x;

    updateDigitalCoefficients();
}

Plexi1987Tonestack::Plexi1987Tonestack(double rs, float sampleRate)
    : Plexi1987TonestackBase(sampleRate), sourceResistance(rs)
{
    announceParameters();
}

void Plexi1987Tonestack::computeCoefficients()
{
    // The slots are bass, mids, treble, volume. The log taper turns 0.5 into about 0.154 for bass
    // and volume, while mids and treble stay at 0.5.
    const double l = Potentiometer::logFraction(parameters[0]);
    const double m = Potentiometer::linearFraction(parameters[1]);
    const double t = Potentiometer::linearFraction(parameters[2]);
    const double v = Potentiometer::logFraction(parameters[3]);
    const double m2 = m * m, t2 = t * t;
    const double R = sourceResistance;
    auto& d = analogDenominator;
    auto& n = analogNumerator;

    // With d[0] scaled to 1, d[1] is a sum of time constants: 4.45e-08 * R is the source against
    // 0.5 nF + 22 nF + 22 nF, and 0.0055 * t is the 250k treble pot against 22 nF.
    d[0] = 1.0;
    d[1] = 4.45e-08 * R + 0.0445 * l + 0.00055 * m + 0.0055 * t + 0.0246895;
    d[2] = 1.474e-09 * R * l - 1.2375e-11 * R * m + 2.4475e-10 * R * t + 1.022076e-09 * R + 2.4475e-05 * l * m +
           0.00011825 * l * t + 0.000549142 * l - 6.11875e-07 * m2 + 3.025e-06 * m * t + 1.2381325e-05 * m -
           6.875e-07 * t2 + 1.162975e-05 * t + 4.860405e-05;
    d[3] = 2.7225e-13 * R * l * m + 2.6015e-12 * R * l * t + 1.1095458e-11 * R * l - 6.80625e-15 * R * m2 -
           6.50375e-14 * R * m * t - 2.671559e-13 * R * m - 3.025e-14 * R * t2 + 9.92805e-14 * R * t +
           4.1435845e-13 * R + 6.50375e-08 * l * m * t + 2.8425925e-07 * l * m - 1.5125e-08 * l * t2 +
           9.8978e-08 * l * t + 4.338455e-07 * l - 1.6259375e-09 * m2 * t - 7.10648125e-09 * m2 - 3.78125e-10 * m * t2 -
           1.920875e-10 * m * t - 2.1553125e-10 * m - 1.376375e-09 * t2 + 3.4727e-09 * t + 1.48391375e-08;
    // Pairs of equal size and opposite sign, such as the l * t2 and l * t terms with 1.098075e-11,
    // amount to t * (1 - t): the treble pot's two parts in parallel, largest at t = 0.5.
    d[4] = 3.76673e-17 * R * l * m - 3.3275e-16 * R * l * t2 + 3.76673e-16 * R * l * t + 1.506692e-15 * R * l -
           9.416825e-19 * R * m2 + 8.31875e-18 * R * m * t2 - 9.416825e-18 * R * m * t - 3.67256175e-17 * R * m -
           8.31875e-18 * R * t2 + 9.416825e-18 * R * t + 3.76673e-17 * R - 8.31875e-12 * l * m * t2 +
           7.220675e-12 * l * m * t + 3.8765375e-11 * l * m - 1.098075e-11 * l * t2 + 1.098075e-11 * l * t +
           4.3923e-11 * l + 2.0796875e-13 * m2 * t2 - 1.80516875e-13 * m2 * t - 9.69134375e-13 * m2 +
           6.655e-14 * m * t2 - 9.4001875e-14 * m * t - 1.28940625e-13 * m - 2.7451875e-13 * t2 + 2.7451875e-13 * t +
           1.098075e-12;

    n[0] = 0.0;
    n[1] = 0.0;
    n[2] = 0.000495 * l * v + 1.21e-05 * m * v + 2.75e-06 * t * v + 1.2375e-05 * v;
    // Each term from here on carries v, whose floor of 0.005 leaves knob 0 about 46 dB below full
    // volume instead of silent.
    n[3] = 2.7225e-07 * l * m * v + 7.6472e-08 * l * v - 6.80625e-09 * m2 * v + 8.31875e-09 * m * v +
           3.993e-09 * t * v + 1.9118e-09 * v;
    n[4] = 3.76673e-11 * l * m * v + 4.3923e-11 * l * t * v - 9.416825e-13 * m2 * v - 1.098075e-12 * m * t * v +
           9.416825e-13 * m * v + 1.098075e-12 * t * v;

    updateDigitalCoefficients();
}

Plexi1987LinearizedPowerAmp::Plexi1987LinearizedPowerAmp(double rs, float sampleRate)
    : Plexi1987PowerAmpBase(sampleRate), sourceResistance(rs)
{
    announceParameters();
}

void Plexi1987LinearizedPowerAmp::computeCoefficients()
{
    const double x = Potentiometer::linearFraction(parameters[0]);
    const double x2 = x * x;
    const double R = sourceResistance;
    auto& d = analogDenominator;
    auto& n = analogNumerator;

    // Both polynomials share a large scale that cancels in their ratio, so neither can be rescaled
    // alone. For R = 50000, d[0] is about -3.18e29 and n[0] / d[0] is 4.89e30 / -3.18e29, or
    // -15.38. Neither has an x term, so presence cannot move the DC gain.
    d[0] = -1.06388624251e+23 * R - 3.12664804183e+29;
    d[1] = 5.75588635826e+18 * R * x2 - 5.31943121254e+19 * R * x - 1.28383388614e+19 * R + 6.81460218874e+25 * x2 -
           1.56332402092e+26 * x - 8.08911174139e+23;
    d[2] = 7.61780318279e+14 * R * x2 - 6.41916943071e+15 * R * x - 5.79565829969e+12 * R + 1.2199256559e+20 * x2 -
           4.0445558707e+20 * x - 1.12010069436e+17;
    d[3] = 502491481.423 * R * x2 - 2897829149.85 * R * x - 116981.668835 * R + 1.58885532048e+13 * x2 -
           5.60050347181e+13 * x - 469412771.234;
    // Every term holds x, so the fourth order would vanish at x = 0; the clamp's floor of 0.005
    // prevents that.
    d[4] = 11.5495572939 * R * x2 - 58.4908344173 * R * x + 234706.385617 * x2 - 234706.385617 * x;

    n[0] = 4.89118827613e+30;
    n[1] = -2.41610134449e+26 * x2 + 2.44559413806e+27 * x + 1.5850073428e+24;
    n[2] = -8.58703557994e+19 * x2 + 7.92503671399e+20 * x - 6.32677074218e+16;
    n[3] = 1.10762376657e+13 * x2 - 3.16338537109e+13 * x - 469412771.234;
    n[4] = 234706.385617 * x2 - 234706.385617 * x;

    updateDigitalCoefficients();
}

} // namespace Vantor
