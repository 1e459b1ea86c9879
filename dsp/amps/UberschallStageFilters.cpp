/*
 * Turns component values and knob positions into analog transfer functions, held as numerator and
 * denominator coefficients in ascending powers of s, and has the base class derive the digital
 * filter from them. The fixed networks do this once in their constructors. The knob-controlled
 * ones store their source resistance and do the work in computeCoefficients, where pot positions
 * become resistances that enter the polynomials. The tone stacks leave the polynomials to separate
 * formula functions, while the power amps evaluate a table of terms per channel. In every case
 * both arrays must be complete before updateDigitalCoefficients is called.
 */
#include "dsp/amps/UberschallStageFilters.h"

#include "dsp/amps/Potentiometer.h"
#include "dsp/amps/UberschallTonestackFormulas.h"

namespace Vantor
{

// The ratio of the two constant terms is the DC gain: with R = 5000 the denominator starts at
// about 3.78536e11 against 3.76653e11 above it, giving 0.995. Both cubic terms are zero, so a
// second-order response runs in a third-order filter.
UberschallInputFilter::UberschallInputFilter(double R, float sampleRate) : IIRFilter<double, 3, TDFII, 0>(sampleRate)
{
    analogDenominator = { 376652941176.4706 + 376652.9411764706 * R, 1671829770.21 + 2003.96127844 * R,
                          190224.269471 + 2.96252894594 * R, 0.0 };
    analogNumerator = { 376652941176.4706, 1649244827.647059, 1707.5514705882356, 0.0 };
    // The source resistance never changes after construction, so one conversion is enough for this
    // filter's lifetime.
    updateDigitalCoefficients();
}

// The numerator has no constant term, so DC is blocked, and no fourth-power term, so the response
// also falls towards high frequencies. The denominator's constant term is free of R, while the
// other four grow with it.
UberschallInterstage23Lead::UberschallInterstage23Lead(double R, float sampleRate)
    : IIRFilter<double, 4, TDFII, 0>(sampleRate)
{
    analogDenominator = { 2.8852855e17, 2.56948340475e15 + 6982390910.0 * R, 4.37785336395e12 + 15795930.803 * R,
                          297597010.409 + 1156.4607495 * R, 98.6683615537 + 0.000508927719168 * R };
    analogNumerator = { 0.0, 9.583794957e14, 2157667481251.1284, 124880259.62301122, 0.0 };
    updateDigitalCoefficients();
}

// DC is blocked here too, through the zero constant term of the numerator. The cubic denominator
// term consists of R alone, so the source resistance is what makes this a third-order network;
// with R = 0 it would be of second order.
UberschallInterstage34Lead::UberschallInterstage34Lead(double R, float sampleRate)
    : IIRFilter<double, 3, TDFII, 0>(sampleRate)
{
    analogDenominator = { 244329.900990099, 2549.2935496427722 + 0.0056195877227722775 * R,
                          0.11868719828283565 + 3.0535857645560402e-6 * R, 1.1868719828283567e-10 * R };
    analogNumerator = { 0.0, 2526.371176237624, 0.00035705555643564355, 0.0 };
    updateDigitalCoefficients();
}

// sourceResistance is set in the initializer list, before announceParameters runs in the body, so
// it already holds its value whenever computeCoefficients reads it.
UberschallInterstage12Lead::UberschallInterstage12Lead(double rs, float sampleRate)
    : ParametricIIRFilter<double, 6, 1, TDFII, 0>(sampleRate), sourceResistance(rs)
{
    announceParameters();
}

void UberschallInterstage12Lead::computeCoefficients()
{
    // The pot is split at its wiper into G below and F above, which always add up to 500000 ohms:
    // x = 0.25 gives G = 125000 and F = 375000.
    const double x = Potentiometer::logFraction(parameters[0]);
    const double G = 500000.0 * x, F = 500000.0 * (1.0 - x);
    const double R = sourceResistance;
    auto& D = analogDenominator;
    auto& N = analogNumerator;

    D[0] = 378233.333333;
    // Each resistance enters a product at most once, as is usual for a network polynomial, so
    // every coefficient is linear in F, in G and in R taken singly.
    D[1] = 1286.20632341 + 0.000814200913242 * R + 0.00206237091324 * F + 0.00996744757991 * G;
    D[2] = 0.461864959214 + 2.76874159639e-6 * R + 7.01322246365e-6 * F + 8.99810368966e-6 * G +
           2.6868630137e-12 * F * R + 4.71831057626e-11 * F * G + 1.97036621005e-11 * G * R;
    D[3] = 2.09411860838e-6 + 9.94229853494e-10 * R + 2.5183842189e-9 * F + 2.04085564965e-9 * G +
           9.13684726808e-15 * F * R + 2.46956262658e-14 * F * G + 1.34095857194e-14 * G * R +
           6.10813525114e-20 * F * G * R;
    D[4] = 4.50788741531e-15 * R + 1.1418478823e-14 * F + 9.11494835375e-15 * G + 3.28095851653e-18 * F * R +
           2.37779640599e-18 * F * G + 2.25301052011e-18 * G * R + 3.08509235474e-23 * F * G * R;
    D[5] = 1.48760284705e-23 * F * R + 1.00264431891e-23 * F * G + 9.91735231368e-24 * G * R +
           2.62286222544e-27 * F * G * R;
    // The sixth-order term needs all three resistances. If the wiper fraction reaches 0 or 1, G or
    // F becomes zero and the analog order drops to five.
    D[6] = 1.0909087545e-32 * F * G * R;

    // The two lowest terms are zero, so the gain falls with the square of frequency towards DC.
    // Each remaining term contains G, so the output goes to silence as the wiper fraction goes to
    // zero.
    N[0] = 0.0;
    N[1] = 0.0;
    N[2] = 1.21804456621e-6 * G;
    N[3] = 4.93595183651e-10 * G + 1.33984902283e-15 * F * G;
    N[4] = 3.99581307241e-17 * G + 5.42954702016e-19 * F * G;
    N[5] = 4.39539437965e-26 * F * G;
    N[6] = 0.0;

    updateDigitalCoefficients();
}

UberschallInterstage12Clean::UberschallInterstage12Clean(double rs, float sampleRate)
    : ParametricIIRFilter<double, 7, 2, TDFII, 0>(sampleRate), sourceResistance(rs)
{
    announceParameters();
}

void UberschallInterstage12Clean::computeCoefficients()
{
    // The bass pot acts as a single variable resistance G, with no complementary part, while the
    // gain pot is split into L below and H above its wiper. A gain fraction of 0.25 gives L =
    // 250000 and H = 750000.
    const double G = 200000.0 * Potentiometer::logFraction(parameters[0]);
    const double gain = Potentiometer::logFraction(parameters[1]);
    const double L = 1000000.0 * gain, H = 1000000.0 * (1.0 - gain);
    const double R = sourceResistance;
    auto& D = analogDenominator;
    auto& N = analogNumerator;

    // H and L have equal factors and appear only as a sum, which is fixed at 1000000, so the gain
    // knob does not move this term. With N[0] proportional to L, the DC gain therefore follows the
    // gain pot's fraction directly.
    D[0] = 8.60148877705e16 + 172374524590.0 * R + 315972000000.0 * G + 143597475410.0 * H + 143597475410.0 * L +
           287770.491803 * (G * R + G * H + G * L + H * R + L * R);
    D[1] = 2.02695247836e15 + 4881056314.21 * R + 6147652185.58 * G + 1455753.71035 * L + 3063.97863679 * G * R +
           5.3476488 * G * L + 15.9284693836 * H * L + 2.91734210492 * L * R + 3.19207803279e-5 * G * H * L +
           4.87035409836e-6 * G * L * R + 3.19207803279e-5 * H * L * R;
    D[2] = 1.0385685419e12 + 4311689.34788 * R + 6020839.70587 * G + 1803950.08921 * H + 1858540.41251 * L +
           7.28130975063 * G * R + 7.42618011029 * G * H + 7.63186055007 * G * L + 7.36696731116 * H * R +
           0.210519487153 * H * L + 7.48155943014 * L * R + 1.43371310913e-7 * G * H * R +
           4.79131021314e-7 * G * H * L + 3.3481038876e-7 * G * L * R + 4.78699590076e-7 * H * L * R +
           8.64591659016e-16 * G * H * L * R;
    D[3] = 43415686.0458 + 451.165785245 * R + 489.469613174 * G + 168.675601294 * H + 256.864905757 * L +
           0.000948918553273 * G * R + 0.00123189801945 * G * H + 0.0017408905522 * G * L + 0.00115156795262 * H * R +
           0.000320189358806 * H * L + 0.00151511271523 * L * R + 3.4222155828e-10 * G * H * R +
           1.31307459244e-9 * G * H * L + 9.54377146582e-10 * G * L * R + 1.3060104398e-9 * H * L * R +
           1.57360882717e-17 * G * H * L * R;
    D[4] = 3.51861149138 + 0.0114209365094 * R + 0.00957260490698 * G + 0.00390168943866 * H + 0.00759492509813 * L +
           3.75460960651e-8 * G * R + 6.05511678843e-8 * G * H + 1.02158122353e-7 * G * L + 5.87508879717e-8 * H * R +
           2.78965422169e-8 * H * L + 9.70901469794e-8 * L * R + 4.45991720038e-14 * G * H * R +
           2.06947942521e-13 * G * H * L + 1.25126086568e-13 * G * L * R + 1.96336384184e-13 * H * L * R +
           4.48557258894e-20 * G * H * L * R;
    D[5] = 9.24435200918e-10 * R + 7.74094528105e-10 * G + 3.15715412909e-10 * H + 1.50340672814e-10 * L +
           4.10357334532e-13 * G * R + 8.6026976516e-13 * G * H + 1.67178737333e-12 * G * L +
           9.47141350475e-13 * H * R + 6.01949958222e-13 * H * L + 1.91677585194e-12 * L * R +
           1.76466651506e-18 * G * H * R + 9.75556453769e-18 * G * H * L + 4.95413278709e-18 * G * L * R +
           9.51736969512e-18 * H * L * R + 5.88092606867e-24 * G * H * L * R;
    D[6] = 3.3074948019e-20 * (G * R + G * L + L * R) + 6.94573908399e-20 * G * H + 7.65234024622e-20 * H * R +
           7.06601162224e-21 * H * L + 1.9286794723e-23 * G * H * R + 1.32471471841e-22 * G * H * L +
           5.38974652941e-23 * G * L * R + 1.43985930335e-22 * H * L * R + 2.32844240993e-28 * G * H * L * R;
    // Each product here contains H. At a gain fraction of 1, H is zero, this term and N[7] vanish
    // together, and the response is of sixth order.
    D[7] = 1.55452255689e-30 * (G * H * R + G * H * L + H * L * R) + 2.53318086882e-33 * G * H * L * R;
    // L is a factor of every numerator term, so a gain fraction of zero silences the channel. The
    // constant term also needs G: with the bass resistance at zero DC is blocked, while N[1] still
    // passes signal through its term in L alone.
    N[0] = 287770.491803 * G * L;
    N[1] = 3367791.59079 * L + 3050.45342367 * G * L + 1.35252131148e-5 * G * H * L;
    N[2] = 29626.1715828 * L + 7.28130975063 * G * L + 0.000158286204767 * H * L + 1.43371310913e-7 * G * H * L;
    N[3] = 40.779525948 * L + 0.000948918553273 * G * L + 1.39243006439e-6 * H * L + 3.4222155828e-10 * G * H * L;
    N[4] = 0.00185474189847 * L + 3.75460960651e-8 * G * L + 1.91663771956e-9 * H * L + 4.45991720038e-14 * G * H * L;
    N[5] =
        1.50340672814e-10 * L + 4.10357334532e-13 * G * L + 8.71728692283e-14 * H * L + 1.76466651506e-18 * G * H * L;
    N[6] = 3.3074948019e-20 * G * L + 7.06601162224e-21 * H * L + 1.9286794723e-23 * G * H * L;
    N[7] = 1.55452255689e-30 * G * H * L;

    updateDigitalCoefficients();
}

UberschallTonestackLead::UberschallTonestackLead(double rs, float sampleRate)
    : ParametricIIRFilter<double, 5, 5, TDFII, 0>(sampleRate), sourceResistance(rs)
{
    announceParameters();
}

// Reduces five knobs to the resistances and the one capacitance the formula takes. The
// parameters[] indices are the knob numbers that Uberschall::knobChanged assigns by list position,
// so the two orders must stay in step.
void UberschallTonestackLead::computeCoefficients()
{
    const double bass = Potentiometer::logFraction(parameters[0]);
    const double mids = Potentiometer::linearFraction(parameters[1]);
    const double treble = Potentiometer::logFraction(parameters[2]);
    const double volume = Potentiometer::logFraction(parameters[3]);
    const float shape = Potentiometer::linearFraction(parameters[4]);
    const double trebleLower = 500000.0 * treble, volumeLower = 500000.0 * volume;

    UberschallLeadTonestackParts parts;
    parts.R = sourceResistance;
    // The shape fraction adds up to 270 pF to a fixed 270 pF: 0.5 gives 135 + 270 = 405 pF. The
    // value never reaches zero.
    parts.Cs = static_cast<double>(270.0f * shape) * 1e-12 + 2.7e-10;
    parts.hT = 500000.0 * (1.0 - treble);
    // The treble pot's lower part in parallel with 270k. At a fraction of 1 this is about 175325
    // ohms instead of 500000; at 0 it is simply 0, since the divisor never falls below 270000.
    parts.lt = trebleLower * 270000.0 / (trebleLower + 270000.0);
    parts.Im = 25000.0 * mids;
    // The upper part of the mids pot and the bass resistance are lumped into one value. With mids
    // at 0.25 and bass at 0.1, Bm is 18750 + 100000 = 118750 and Im is 6250. Turning up mids moves
    // resistance from Bm to Im without changing their sum.
    parts.Bm = 25000.0 * (1.0 - mids) + 1000000.0 * bass;
    parts.Kv = 500000.0 * (1.0 - volume);
    // The lower part of the volume pot in parallel with the 1M load: a fraction of 0.5 gives
    // 250000 ohms across 1000000, that is 200000. Kv, the upper part, is not affected by the load.
    parts.Lv = volumeLower * 1000000.0 / (volumeLower + 1000000.0);
    uberschallLeadTonestackCoefficients(parts, analogDenominator.data(), analogNumerator.data());
    // The formula fills entries 0 to 4 only, but the fifth-order filter also reads entry 5, so
    // both must be zero before the conversion.
    analogDenominator[5] = analogNumerator[5] = 0.0;

    updateDigitalCoefficients();
}

UberschallTonestackClean::UberschallTonestackClean(double rs, float sampleRate)
    : ParametricIIRFilter<double, 6, 4, TDFII, 0>(sampleRate), sourceResistance(rs)
{
    announceParameters();
}

// Works like the lead version, with four knobs and pot values of its own. The formula fills
// entries 0 to 6, all that a sixth-order filter has, so no padding is needed.
void UberschallTonestackClean::computeCoefficients()
{
    const double mids = Potentiometer::linearFraction(parameters[0]);
    const double treble = Potentiometer::logFraction(parameters[1]);
    const double presence = Potentiometer::logFraction(parameters[2]);
    const double volume = Potentiometer::logFraction(parameters[3]);
    const double volumeLower = 1000000.0 * volume;

    UberschallCleanTonestackParts parts;
    parts.R = sourceResistance;
    parts.Mh = 25000.0 * mids;
    parts.To = 220000.0 * treble;
    parts.Tm = 220000.0 * (1.0 - treble);
    // The fixed 22000 ohms keep this resistance from reaching zero: it runs from 22000 to 242000
    // as the presence fraction goes from 0 to 1.
    parts.Pl = 220000.0 * presence + 22000.0;
    // With the volume fraction at 0.25 the lower part is 250000 ohms, which the parallel 1M brings
    // down to 200000, while Va above it is 750000.
    parts.Vr = volumeLower * 1000000.0 / (volumeLower + 1000000.0);
    parts.Va = 1000000.0 * (1.0 - volume);
    uberschallCleanTonestackCoefficients(parts, analogDenominator.data(), analogNumerator.data());

    updateDigitalCoefficients();
}

// The table is kept by reference, not copied, so it must outlive the filter; the two tables below
// have static storage. The array type fixes eight rows, one for each power of s from 0 to 7.
UberschallLinearizedPowerAmp::UberschallLinearizedPowerAmp(const Terms (&table)[8], double rs, float sampleRate)
    : ParametricIIRFilter<double, 7, 2, TDFII, 0>(sampleRate), terms(table), sourceResistance(rs)
{
    announceParameters();
}

double UberschallLinearizedPowerAmp::presenceResistance(float knob)
{
    const double p = 2500.0 * (1.0 - static_cast<double>(Potentiometer::linearFraction(knob)));
    return p * 4700.0 / (p + 4700.0);
}

void UberschallLinearizedPowerAmp::computeCoefficients()
{
    const double P = presenceResistance(parameters[0]);
    // F comes from knob 1, which Uberschall::knobChanged does not address; it sends only knob 0 to
    // the power amps. F is a factor of every numerator term, so at zero the output would be
    // silent.
    const double F = 220000.0 * static_cast<double>(Potentiometer::logFraction(parameters[1]));
    const double R = sourceResistance;
    for (int k = 0; k <= 7; ++k)
    {
        const Terms& t = terms[k];
        // In the denominator R and F occur only as their sum and their product, so exchanging them
        // would leave it unchanged. The row number is the power of s that both results belong to.
        analogDenominator[static_cast<size_t>(k)] = t.a * (R + F) + t.b * P * (R + F) + t.c * R * F + t.e * R * P * F;
        analogNumerator[static_cast<size_t>(k)] = t.n * F + t.m * P * F;
    }
    updateDigitalCoefficients();
}

namespace
{
using Terms = UberschallLinearizedPowerAmp::Terms;

// Each row lists a, b, c, e, n, m in the order of the struct, for rising powers of s. In the first
// row n and m have the opposite sign to the rest, so DC comes out inverted: with P = 0, R = 70000
// and F = 30000 the gain is about -7.99. The last row has only e, so the seventh-order term
// disappears when P is zero.
const Terms cleanTerms[8] = {
    { 7.964762922698407e28, 3.519272273448526e24, 4.551037526105012e22, 7.14096228892e16, -2.145872302133083e30,
      -1.834805586487016e24 },
    { 3.456537709053699e24, 2.566286016761802e23, 7.252245453628188e18, 1.465594942775645e17, -7.161014826365213e25,
      -6.909773778712331e24 },
    { 1.008625404077556e23, 1.50088488268901e19, 5.781050635234033e16, 23112808612529.98, -2.716700584386664e24,
      -2.173286521269959e20 },
    { 4.376020046559344e18, 2.247633089764669e16, 9181497884746.857, 13280046442.11307, -9.065844670949006e19,
      -5.978293433251654e17 },
    { 36260526894476.51, 232867564744.9502, 246074131.7182448, 1602801.37416186, -33232355896662.2,
      -221981847966.9378 },
    { 54826532.06296196, 369115.6012638347, 196.407814208831, 1.289235257879439, 1256243.708585082, 8459.043291739521 },
    { 0.0, 0.0001256243708585081, 0.0001285686920505045, 8.656420531903464e-7, 0.0, 2.944321191996285e-6 },
    { 0.0, 0.0, 0.0, 2.944321191996286e-16, 0.0, 0.0 },
};

// All signs are reversed against the clean table and the magnitudes are far larger, but a factor
// common to numerator and denominator cancels. With P = 0, R = 70000 and F = 30000 the DC gain is
// again about -7.99, so with P at zero the channels differ only above DC. Rows must not be
// exchanged between the tables, as each has its own scale.
const Terms leadTerms[8] = {
    { -9.791972183287735e33, -4.577891735699408e30, -5.595098472262002e27, -5.941804735580315e23, 2.63816036902903e35,
      2.641924121125124e31 },
    { -4.249507665957262e29, -3.171541336936512e28, -8.915994918809614e23, -1.811548863380431e22, 8.803834924457852e30,
      8.503688700572278e29 },
    { -1.240015804103647e28, -7.094017651402232e24, -7.107290896137709e21, -3.585304842090598e18, 3.339943299106155e29,
      5.98801128638261e25 },
    { -5.379929947105233e23, -2.972403117664474e21, -1.128784029869117e18, -1755841744119709.0, 1.114565489236992e25,
      7.460336207623507e22 },
    { -4.457911354651825e18, -2.983586101527067e16, -30252639986870.95, -200432045589.733, 4.085624489812031e18,
      2.766010975107697e16 },
    { -6740437626042.642, -46048461785.66184, -24146605.1404032, -162643.2714044002, -154444062796.132,
      -1055346741.118761 },
    { 0.0, -15.44440627961318, -15.80638455179162, -0.1079916288342458, 0.0, -0.3619782721784335 },
    { 0.0, 0.0, 0.0, -3.619782721784334e-11, 0.0, 0.0 },
};
} // namespace

// The table is all that sets the clean and lead versions apart; knobs, order and arithmetic come
// from the base class.
UberschallLinearizedPowerAmpClean::UberschallLinearizedPowerAmpClean(double rs, float sampleRate)
    : UberschallLinearizedPowerAmp(cleanTerms, rs, sampleRate)
{
}

UberschallLinearizedPowerAmpLead::UberschallLinearizedPowerAmpLead(double rs, float sampleRate)
    : UberschallLinearizedPowerAmp(leadTerms, rs, sampleRate)
{
}

} // namespace Vantor
