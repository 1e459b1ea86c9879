// The modern rhythm amp's stage filters against the formulas and tables the circuit's description gives for them,
// typed here from it: every analog coefficient of the fixed networks, both interstage networks and both power-amp
// responses at several knob positions and source resistances, and the lead tone stack's response against nodal
// analysis of its netlist. A coefficient off by a part in a million fails, naming its network.
#include "dsp/amps/Uberschall.h"
#include "dsp/amps/UberschallStageFilters.h"
#include "tests/AnalogResponse.h"
#include "tests/dsp/amps/AmpModelFixture.h"
#include "tests/dsp/amps/CoefficientReference.h"
#include "tests/dsp/amps/NodalNetwork.h"
#include "tests/dsp/amps/PowerStageReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

using namespace Vantor;
using namespace CoefficientReference;

namespace
{
constexpr float rate = 176400.0f;

// The source resistance R enters the denominator only. d[0] / n[0] = 1 + R / 1e6, so 5000 Ohm
// gives a DC gain of 1 / 1.005, about 0.995. Index 3 is not assigned and keeps what Coefficients
// gives it at construction.
Coefficients<4> inputNetwork(double R)
{
    Coefficients<4> c;
    auto& d = c.den;
    auto& n = c.num;
    d[0] = 376652941176.4706 + 376652.9411764706 * R;
    d[1] = 1671829770.21 + 2003.96127844 * R;
    d[2] = 190224.269471 + 2.96252894594 * R;
    n[0] = 376652941176.4706;
    n[1] = 1649244827.647059;
    n[2] = 1707.5514705882356;
    return c;
}

// n[0] is 0, so no DC passes, and d[0] has no R because the source carries no current at DC. The
// higher denominator terms grow linearly with R: at 5000 Ohm, d[1] is 2.56948e15 + 3.4912e13 =
// 2.6044e15.
Coefficients<5> leadInterstage23(double R)
{
    Coefficients<5> c;
    auto& d = c.den;
    auto& n = c.num;
    d[0] = 2.8852855e17;
    d[1] = 2.56948340475e15 + 6982390910 * R;
    d[2] = 4.37785336395e12 + 15795930.803 * R;
    d[3] = 297597010.409 + 1156.4607495 * R;
    d[4] = 98.6683615537 + 0.000508927719168 * R;
    n[0] = 0;
    n[1] = 9.583794957e14;
    n[2] = 2157667481251.1284;
    n[3] = 124880259.62301122;
    return c;
}

// d[3] is made of R alone, so a source of 0 Ohm, which the fixed-network test includes, drops the
// denominator from third to second order.
Coefficients<4> leadInterstage34(double R)
{
    Coefficients<4> c;
    auto& d = c.den;
    auto& n = c.num;
    d[0] = 244329.900990099;
    d[1] = 2549.2935496427722 + 0.0056195877227722775 * R;
    d[2] = 0.11868719828283565 + 3.0535857645560402e-6 * R;
    d[3] = 1.1868719828283567e-10 * R;
    n[0] = 0;
    n[1] = 2526.371176237624;
    n[2] = 0.00035705555643564355;
    return c;
}

// "Lead Gain" splits 500 kOhm into G and F.
Coefficients<7> leadInterstage12(double R, float gain)
{
    // The two parts add up to 500 kOhm at every knob position: a taper value of 0.2 gives G = 100
    // kOhm and F = 400 kOhm.
    const double G = 500000.0 * logTaper(gain), F = 500000.0 * (1.0 - logTaper(gain));
    Coefficients<7> c;
    auto& d = c.den;
    auto& n = c.num;
    // Each product below holds distinct resistances and never the square of one, so with the other
    // two held fixed a coefficient is a straight line in R, F or G. A wrong factor on one product
    // may be hidden where that product is small and show only at other knob positions.
    d[0] = 378233.333333;
    d[1] = 1286.20632341 + 0.000814200913242 * R + 0.00206237091324 * F + 0.00996744757991 * G;
    d[2] = 0.461864959214 + 2.76874159639e-6 * R + 7.01322246365e-6 * F + 8.99810368966e-6 * G +
           2.6868630137e-12 * F * R + 4.71831057626e-11 * F * G + 1.97036621005e-11 * G * R;
    d[3] = 2.09411860838e-6 + 9.94229853494e-10 * R + 2.5183842189e-9 * F + 2.04085564965e-9 * G +
           9.13684726808e-15 * F * R + 2.46956262658e-14 * F * G + 1.34095857194e-14 * G * R +
           6.10813525114e-20 * F * G * R;
    d[4] = 4.50788741531e-15 * R + 1.1418478823e-14 * F + 9.11494835375e-15 * G + 3.28095851653e-18 * F * R +
           2.37779640599e-18 * F * G + 2.25301052011e-18 * G * R + 3.08509235474e-23 * F * G * R;
    d[5] = 1.48760284705e-23 * F * R + 1.00264431891e-23 * F * G + 9.91735231368e-24 * G * R +
           2.62286222544e-27 * F * G * R;
    d[6] = 1.0909087545e-32 * F * G * R;
    // G is a factor of each numerator term, so turning the gain down lowers the whole response.
    // Indices 0, 1 and 6 are not assigned; the numerator starts at s^2, which blocks DC.
    n[2] = 1.21804456621e-6 * G;
    n[3] = 4.93595183651e-10 * G + 1.33984902283e-15 * F * G;
    n[4] = 3.99581307241e-17 * G + 5.42954702016e-19 * F * G;
    n[5] = 4.39539437965e-26 * F * G;
    return c;
}

// "Clean Bass" sets G (200 kOhm), "Clean Gain" splits 1 MOhm into L and H.
Coefficients<8> cleanInterstage12(double R, float bass, float gain)
{
    const double G = 200000.0 * logTaper(bass), L = 1000000.0 * logTaper(gain), H = 1000000.0 * (1.0 - logTaper(gain));
    Coefficients<8> c;
    auto& d = c.den;
    auto& n = c.num;
    // H and L carry equal weight, both alone and in the products, since G * H + G * L + H * R + L
    // * R = (G + R) * (H + L). As H + L stays at 1 MOhm, d[0] does not move with the gain knob.
    d[0] = 8.60148877705e16 + 172374524590 * R + 315972000000 * G + 143597475410 * H + 143597475410 * L +
           287770.491803 * (G * R + G * H + G * L + H * R + L * R);
    d[1] = 2.02695247836e15 + 4881056314.21 * R + 6147652185.58 * G + 1455753.71035 * L + 3063.97863679 * G * R +
           5.3476488 * G * L + 15.9284693836 * H * L + 2.91734210492 * L * R + 3.19207803279e-5 * G * H * L +
           4.87035409836e-6 * G * L * R + 3.19207803279e-5 * H * L * R;
    d[2] = 1.0385685419e12 + 4311689.34788 * R + 6020839.70587 * G + 1803950.08921 * H + 1858540.41251 * L +
           7.28130975063 * G * R + 7.42618011029 * G * H + 7.63186055007 * G * L + 7.36696731116 * H * R +
           0.210519487153 * H * L + 7.48155943014 * L * R + 1.43371310913e-7 * G * H * R +
           4.79131021314e-7 * G * H * L + 3.3481038876e-7 * G * L * R + 4.78699590076e-7 * H * L * R +
           8.64591659016e-16 * G * H * L * R;
    d[3] = 43415686.0458 + 451.165785245 * R + 489.469613174 * G + 168.675601294 * H + 256.864905757 * L +
           0.000948918553273 * G * R + 0.00123189801945 * G * H + 0.0017408905522 * G * L + 0.00115156795262 * H * R +
           0.000320189358806 * H * L + 0.00151511271523 * L * R + 3.4222155828e-10 * G * H * R +
           1.31307459244e-9 * G * H * L + 9.54377146582e-10 * G * L * R + 1.3060104398e-9 * H * L * R +
           1.57360882717e-17 * G * H * L * R;
    d[4] = 3.51861149138 + 0.0114209365094 * R + 0.00957260490698 * G + 0.00390168943866 * H + 0.00759492509813 * L +
           3.75460960651e-8 * G * R + 6.05511678843e-8 * G * H + 1.02158122353e-7 * G * L + 5.87508879717e-8 * H * R +
           2.78965422169e-8 * H * L + 9.70901469794e-8 * L * R + 4.45991720038e-14 * G * H * R +
           2.06947942521e-13 * G * H * L + 1.25126086568e-13 * G * L * R + 1.96336384184e-13 * H * L * R +
           4.48557258894e-20 * G * H * L * R;
    d[5] = 9.24435200918e-10 * R + 7.74094528105e-10 * G + 3.15715412909e-10 * H + 1.50340672814e-10 * L +
           4.10357334532e-13 * G * R + 8.6026976516e-13 * G * H + 1.67178737333e-12 * G * L +
           9.47141350475e-13 * H * R + 6.01949958222e-13 * H * L + 1.91677585194e-12 * L * R +
           1.76466651506e-18 * G * H * R + 9.75556453769e-18 * G * H * L + 4.95413278709e-18 * G * L * R +
           9.51736969512e-18 * H * L * R + 5.88092606867e-24 * G * H * L * R;
    d[6] = 3.3074948019e-20 * (G * R + G * L + L * R) + 6.94573908399e-20 * G * H + 7.65234024622e-20 * H * R +
           7.06601162224e-21 * H * L + 1.9286794723e-23 * G * H * R + 1.32471471841e-22 * G * H * L +
           5.38974652941e-23 * G * L * R + 1.43985930335e-22 * H * L * R + 2.32844240993e-28 * G * H * L * R;
    d[7] = 1.55452255689e-30 * (G * H * R + G * H * L + H * L * R) + 2.53318086882e-33 * G * H * L * R;
    // L is a factor of each numerator term, so at a fixed bass setting the DC gain is proportional
    // to L. n[0] is not 0, unlike in the lead interstage networks, so this one passes DC.
    n[0] = 287770.491803 * G * L;
    n[1] = 3367791.59079 * L + 3050.45342367 * G * L + 1.35252131148e-5 * G * H * L;
    n[2] = 29626.1715828 * L + 7.28130975063 * G * L + 0.000158286204767 * H * L + 1.43371310913e-7 * G * H * L;
    n[3] = 40.779525948 * L + 0.000948918553273 * G * L + 1.39243006439e-6 * H * L + 3.4222155828e-10 * G * H * L;
    n[4] = 0.00185474189847 * L + 3.75460960651e-8 * G * L + 1.91663771956e-9 * H * L + 4.45991720038e-14 * G * H * L;
    n[5] =
        1.50340672814e-10 * L + 4.10357334532e-13 * G * L + 8.71728692283e-14 * H * L + 1.76466651506e-18 * G * H * L;
    n[6] = 3.3074948019e-20 * G * L + 7.06601162224e-21 * H * L + 1.9286794723e-23 * G * H * L;
    n[7] = 1.55452255689e-30 * G * H * L;
    return c;
}

// Rows k = 0 ... 7 of a power-amp response: ak, bk, ck, ek, nk, mk.
using PowerAmpTable = double[8][6];

const PowerAmpTable cleanPowerAmp = {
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
    { 0, 0.0001256243708585081, 0.0001285686920505045, 8.656420531903464e-7, 0, 2.944321191996285e-6 },
    { 0, 0, 0, 2.944321191996286e-16, 0, 0 },
};

// The signs are the reverse of those in the clean table, yet n0 / a0 is the same -26.94, so both
// channels invert and share their DC gain at P = 0. The signs of a row belong together: flipping
// only its n and m would turn the polarity of that order.
const PowerAmpTable leadPowerAmp = {
    { -9.791972183287735e33, -4.577891735699408e30, -5.595098472262002e27, -5.941804735580315e23, 2.63816036902903e35,
      2.641924121125124e31 },
    { -4.249507665957262e29, -3.171541336936512e28, -8.915994918809614e23, -1.811548863380431e22, 8.803834924457852e30,
      8.503688700572278e29 },
    { -1.240015804103647e28, -7.094017651402232e24, -7.107290896137709e21, -3.585304842090598e18, 3.339943299106155e29,
      5.98801128638261e25 },
    { -5.379929947105233e23, -2.972403117664474e21, -1.128784029869117e18, -1755841744119709, 1.114565489236992e25,
      7.460336207623507e22 },
    { -4.457911354651825e18, -2.983586101527067e16, -30252639986870.95, -200432045589.733, 4.085624489812031e18,
      2.766010975107697e16 },
    { -6740437626042.642, -46048461785.66184, -24146605.1404032, -162643.2714044002, -154444062796.132,
      -1055346741.118761 },
    { 0, -15.44440627961318, -15.80638455179162, -0.1079916288342458, 0, -0.3619782721784335 },
    { 0, 0, 0, -3.619782721784334e-11, 0, 0 },
};

// Dk = ak (R + F) + bk P (R + F) + ck R F + ek R P F, Nk = nk F + mk P F; P from "Lead Presence", F from the knob
// fixed at 0.5.
Coefficients<8> powerAmp(const PowerAmpTable& table, double R, float presence)
{
    // The part p of the presence pot falls as the knob goes up. In parallel with 4.7 kOhm it gives
    // P: p = 1250 Ohm yields 1250 * 4700 / 5950, about 987 Ohm.
    const double p = 2500.0 * (1.0 - linearTaper(presence));
    const double P = p * 4700.0 / (p + 4700.0), F = 220000.0 * logTaper(0.5f);
    Coefficients<8> c;
    for (size_t k = 0; k < 8; ++k)
    {
        const double* row = table[k];
        // Row 7 has only its ek filled, so den[7] is e7 R P F and num[7] is 0.
        c.den[k] = row[0] * (R + F) + row[1] * P * (R + F) + row[2] * R * F + row[3] * R * P * F;
        c.num[k] = row[4] * F + row[5] * P * F;
    }
    return c;
}

// The member order matches the filter's parameter indices 0 to 4 and the brace lists in the test,
// so moving a member would silently swap knobs.
struct LeadKnobs
{
    float bass, mids, treble, volume, shape;
};

// The lead tone stack's netlist, from the source behind R to the volume wiper.
std::complex<double> leadTonestack(double R, const LeadKnobs& k, double frequency)
{
    const double tb = logTaper(k.bass), tm = linearTaper(k.mids), tt = logTaper(k.treble), tv = logTaper(k.volume);
    // The lower part of the mids pot, Im, goes to ground. Its upper part is in series with the
    // bass resistance, so the two form the single branch Bm between B and M.
    const double Im = 25000.0 * tm, Bm = 25000.0 * (1.0 - tm) + 1000000.0 * tb;
    // A 270 kOhm resistor lies across the lower part of the treble pot: at qt = 500 kOhm, lt is
    // 500 * 270 / 770, about 175 kOhm. The upper part hT has no such shunt.
    const double qt = 500000.0 * tt, lt = qt * 270000.0 / (qt + 270000.0), hT = 500000.0 * (1.0 - tt);
    // The lower part of the volume pot is shunted by 1 MOhm in the same way, so Lv cannot exceed
    // about 333 kOhm.
    const double qv = 500000.0 * tv, Lv = qv * 1000000.0 / (qv + 1000000.0), Kv = 500000.0 * (1.0 - tv);
    // Shape adds up to 270 pF to a fixed 270 pF; a taper value of 0.5 gives 405 pF.
    const double Cs = static_cast<double>(270.0f * linearTaper(k.shape)) * 1e-12 + 2.7e-10;
    // Nodes: 0 source, 1 I, 2 T, 3 W, 4 B, 5 A, 6 M, 7 O, 8 X.
    NodalNetwork net(9, frequency);
    net.resistor(0, 1, R);
    net.capacitor(1, 2, Cs);
    net.resistor(2, 3, hT);
    net.resistor(3, 4, lt);
    net.resistor(1, 5, 33000.0);
    net.capacitor(5, 4, 4.4e-8);
    net.capacitor(5, 6, 2.2e-8);
    net.resistor(4, 6, Bm);
    // Node -1 is ground and is not among the 9 nodes counted above.
    net.resistor(6, -1, Im);
    net.resistor(3, 7, Kv);
    net.resistor(7, -1, Lv);
    // The load on the wiper is 10.5 MOhm to ground, beside 18.8 kOhm in series with 12.2 pF. At 12
    // kHz that capacitor is still about 1.1 MOhm, so it loads the wiper enough to matter at a
    // tolerance of 1e-6.
    net.resistor(7, -1, 10503898.52);
    net.resistor(7, 8, 18790.621);
    net.capacitor(8, -1, 12.236608e-12);
    return net.solve(7);
}
} // namespace

// The coefficients of these three networks are linear in R, so the 0 Ohm pass checks their
// constant parts alone and the other sources bring in the slopes.
TEST(UberschallReference, FixedNetworksAreTheirFormulas)
{
    for (double R : { 5000.0, 0.0, 37000.0, 70000.0 })
    {
        const std::string source = " with a source of " + std::to_string(static_cast<int>(R)) + " Ohm";
        expectCoefficients(UberschallInputFilter(R, rate), inputNetwork(R), "input network" + source);
        expectCoefficients(UberschallInterstage23Lead(R, rate), leadInterstage23(R), "lead interstage 2-3" + source);
        expectCoefficients(UberschallInterstage34Lead(R, rate), leadInterstage34(R), "lead interstage 3-4" + source);
    }
}

TEST(UberschallReference, InterstageNetworksAreTheirFormulasAtEveryKnob)
{
    const float positions[] = { 0.0f, 0.2f, 0.5f, 0.75f, 1.0f };
    for (double R : { 38461.5, 10000.0 })
    {
        // One lead and one clean filter serve all knob positions for a source, so a term left over
        // from the previous position would show as a mismatch. The clean filter goes through 25
        // knob pairs per source.
        UberschallInterstage12Lead lead(R, rate);
        UberschallInterstage12Clean clean(R, rate);
        for (float gain : positions)
        {
            lead.setParameter(0, gain, true);
            expectCoefficients(lead, leadInterstage12(R, gain),
                               "lead interstage 1-2, gain " + std::to_string(gain) + ", source " + std::to_string(R));
            for (float bass : positions)
            {
                clean.setParameter(0, bass, false);
                clean.setParameter(1, gain, true);
                expectCoefficients(clean, cleanInterstage12(R, bass, gain),
                                   "clean interstage 1-2, bass " + std::to_string(bass) + ", gain " +
                                       std::to_string(gain) + ", source " + std::to_string(R));
            }
        }
    }
}

TEST(UberschallReference, PowerAmpResponsesAreTheirTables)
{
    // The source given here and the R passed to powerAmp() below must be the same 70000 Ohm.
    UberschallLinearizedPowerAmpClean clean(70000.0, rate);
    UberschallLinearizedPowerAmpLead lead(70000.0, rate);
    for (float presence : { 0.0f, 0.3f, 0.5f, 1.0f })
    {
        clean.setParameter(0, presence, true);
        lead.setParameter(0, presence, true);
        expectCoefficients(clean, powerAmp(cleanPowerAmp, 70000.0, presence),
                           "clean power amp, presence " + std::to_string(presence));
        expectCoefficients(lead, powerAmp(leadPowerAmp, 70000.0, presence),
                           "lead power amp, presence " + std::to_string(presence));
    }
}

TEST(UberschallReference, LeadTonestackIsItsNetlist)
{
    // Across the five settings each knob reaches both 0 and 1, in differing combinations. With six
    // frequencies and two sources that makes 60 comparisons.
    const LeadKnobs settings[] = { { 0.5f, 0.5f, 0.5f, 0.5f, 0.0f },
                                   { 0.0f, 1.0f, 0.2f, 0.9f, 1.0f },
                                   { 1.0f, 0.0f, 1.0f, 0.1f, 0.5f },
                                   { 0.3f, 0.7f, 0.0f, 1.0f, 0.2f },
                                   { 0.8f, 0.2f, 0.6f, 0.0f, 0.8f } };
    const double frequencies[] = { 30.0, 120.0, 500.0, 1500.0, 4000.0, 12000.0 };
    for (double R : { 1000.0, 1680.0 })
    {
        UberschallTonestackLead stack(R, rate);
        for (const LeadKnobs& k : settings)
        {
            stack.setParameter(0, k.bass, false);
            stack.setParameter(1, k.mids, false);
            stack.setParameter(2, k.treble, false);
            stack.setParameter(3, k.volume, false);
            stack.setParameter(4, k.shape, true);
            for (double hz : frequencies)
            {
                // A response, unlike the coefficients, does not depend on a factor common to
                // numerator and denominator, which a netlist leaves open.
                const std::complex<double> formula = analogResponse(stack.analogNumerator, stack.analogDenominator, hz);
                const std::complex<double> network = leadTonestack(R, k, hz);
                // The complex ratio covers gain and phase together: the limit allows a gain error
                // of one part in a million or a phase error of a millionth of a radian. A NaN
                // fails as well, since it is not less than the limit.
                EXPECT_LT(std::abs(formula / network - 1.0), 1e-6)
                    << "lead tone stack, bass " << k.bass << ", mids " << k.mids << ", treble " << k.treble
                    << ", volume " << k.volume << ", shape " << k.shape << ", source " << R << " Ohm, " << hz << " Hz";
            }
        }
    }
}

namespace
{
using UberschallModelReference = AmpModelFixture<Uberschall, 4000>;
} // namespace

// The power stage's resting point: the model's response follows the stage's slope at the grid voltages the circuit
// gives for "Bias Main" and "Pentodes Type".
TEST_F(UberschallModelReference, PowerStageRestsAtItsBias)
{
    // At 176400 Hz these are 0.15 s of settling and 0.1 s of measurement, 44100 samples in total.
    // The same two counts go to the checker below, so it and the input agree on the length.
    const size_t settle = 26460, window = 17640;
    const std::vector<double> input = PowerStageReference::biasTestTones(1e-4, rate, settle + window);
    PowerStageReference::expectResponsesFollowTheBias(
        amp().getPowerStage(),
        [&](float biasMain, float pentodesType)
        {
            // Each knob pair gets the fixture's setup again. The knobs come next and reset()
            // follows them, so the tones start from a reset made with the new bias.
            SetUp();
            amp().setParameterValue(Uberschall::biasMain, biasMain);
            amp().setParameterValue(Uberschall::pentodesType, pentodesType);
            amp().reset();
            return run(input);
        },
        { 0.5f, 0.5f }, { { 0.3f, 0.5f }, { 0.8f, 0.5f }, { 0.5f, 0.0f }, { 0.5f, 1.0f }, { 0.7f, 1.0f } }, rate,
        settle, window);
}
