// The bass amp against its circuit description, typed here from it: the input network against nodal analysis of its
// circuit; the power-amp response, the interstage network, the mid control and the tone stack against the formulas
// and coefficient tables the description gives for them, at several knob positions and source resistances, and the
// tone stack's treble end against nodal analysis of the resistive network it reduces to; the amp's own networks at
// the knobs its parameters set and the source resistances its stages give; its three triode stages at rest where
// their DC node equations put them, with their curves' slopes the loaded circuits' gains; and its power stage's
// resting point and its slope there. A network coefficient off by a part in a million fails, naming its network.
#include "dsp/amps/BassAmp.h"
#include "dsp/valves/ValveConstants.h"
#include "tests/AnalogResponse.h"
#include "tests/dsp/amps/AmpModelFixture.h"
#include "tests/dsp/amps/CoefficientReference.h"
#include "tests/dsp/amps/CoupledStageReference.h"
#include "tests/dsp/amps/DcNewton.h"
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
using BassAmpReference = AmpModelFixture<BassAmp, 4000>;

constexpr float rate = 176400.0f;

// The triode law's amplification factor and plate resistance, which set the stages' output resistances.
constexpr double mu = 94.08, rp = 62500.0;

// trunc(n v), n counting as n - 1: the switches' positions.
int position(float v, int n)
{
    return std::min(static_cast<int>(static_cast<float>(n) * v), n - 1);
}

std::string settingName(const char* network, std::initializer_list<float> values, double Rs)
{
    std::string text = network;
    for (float v : values)
        text += " " + std::to_string(v);
    return text + ", Rs " + std::to_string(Rs);
}

// The input jack's network seen from the first grid, solved at hz: the source Rs, the series resistor Ra bridged by
// Cs, the shunt Rb, and the grid's Miller load through Cgp onto a plate with a 220 kOhm resistor and 10 MOhm load,
// a 3.3 kOhm cathode resistor, gm 1.6 mA/V and rp 62.5 kOhm. "Ch1 Mode" from 0.5 up swaps in the second position.
std::complex<double> inputNetwork(double Rs, float mode, double hz)
{
    const bool second = mode >= 0.5f;
    const double Ra = second ? 100e3 : 47e3, Cs = second ? 1e-9 : 1e-12;
    // Nodes: 0 source, 1 behind Rs, 2 grid, 3 plate, 4 cathode.
    NodalNetwork net(5, hz);
    net.resistor(0, 1, Rs);
    net.resistor(1, 2, Ra);
    net.capacitor(1, 2, Cs);
    net.resistor(2, -1, 5.6e6);
    if (second)
        net.resistor(2, -1, 47e3);
    net.capacitor(2, 3, 2.4e-12);
    net.transconductance(3, 4, 2, 4, 0.0016);
    net.resistor(3, 4, 62500.0);
    net.resistor(4, -1, 3300.0);
    net.resistor(3, -1, 220e3);
    net.resistor(3, -1, 10e6);
    return net.solve(2);
}

void expectInputNetwork(const BassAmpInputFilter& filter, double Rs, float mode, const std::string& what)
{
    for (double hz : { 20.0, 300.0, 1600.0, 6000.0, 20000.0, 80000.0 })
    {
        const std::complex<double> expected = inputNetwork(Rs, mode, hz);
        EXPECT_LT(std::abs(analogResponse(filter.analogNumerator, filter.analogDenominator, hz) / expected - 1.0), 1e-9)
            << what << ", " << hz << " Hz";
    }
}

// "Balance" sets a 15 kOhm log pot R; the linearised power section's coefficients are linear in R.
Coefficients<3> powerAmp(float balance)
{
    const double R = 15000.0 * logTaper(balance);
    Coefficients<3> c;
    c.den = { -1.05888870062197e34 - 4.45932974890504e30 * R, 6.71747450460721e28 - 7.06105537219928e25 * R,
              -3.27994624911587e21 - 1.73035007510899e18 * R };
    c.num = { 4.98851946081489e37 - 1.1179933931857e32 * R, 1.32692061979214e30 - 2.97380514972904e24 * R, 0.0 };
    return c;
}

// The interstage network for each "Ch1 Ultra Low" position and "Ch1 Ultra High" off and on, as the circuit
// description tabulates it: b2..b6 as factors of x and x^2, a1..a6 as factors of 1, Rs, x, Rs x, x^2 and Rs x^2, with x
// the 1 MOhm gain pot's fraction.
struct InterstageTerms
{
    double b[5][2];
    double a[6][6];
};

// clang-format off
const InterstageTerms interstageTerms[3][2] = {
{
    // position 0, "Ch1 Ultra High" off
    {{
        { 9177323.18396, -12900.0520017 }, // b2
        { 9165618.4013, -45.8221146356 }, // b3
        { 2795.89000883, -45.8278618716 }, // b4
        { 0.0139911202092, -0.0137503104274 }, // b5
        { 1.20404888204e-9, -1.20404888204e-9 }, // b6
    }, {
        { 4.19877568273e12, 25832352.128, 9904141286.9, 0.0, -12469209.9192, 0.0 }, // a1
        { 16972657474.6, 161579.821268, 166142960.516, 990.41412869, -25178275.7468, -1.24692099192 }, // a2
        { 14036288.0207, 184.922115757, 715129.589997, 6.71114269449, -312476.752197, -2.50535836351 }, // a3
        { 2764.37240589, 0.0519678752025, 650.27115581, 0.0083685024718, -543.842632792, -0.00620157619632 }, // a4
        { 0.000242025871162, 1.82967846561e-8, 0.13347719886, 2.48195406233e-6, -0.133478414949, -2.37659949148e-6 }, // a5
        { 0.0, 1.20404888204e-15, 1.20404888204e-9, 6.15848665958e-13, -1.20404888204e-9, -6.1705271484e-13 }, // a6
    }},
    // position 0, "Ch1 Ultra High" on
    {{
        { 11731533.55, -2567110.41801 }, // b2
        { 9174691.18024, -9118.60106 }, // b3
        { 11869.8069069, -9119.74475999 }, // b4
        { 2.73655265911, -2.73631184933 }, // b5
        { 2.3960573403e-7, -2.3960573403e-7 }, // b6
    }, {
        { 4.45426054905e12, 25832352.128, -245325304019.0, 0.0, -267890220.978, 0.0 }, // a1
        { 20613557981.2, 187128.3079, -2949077350.82, -24532.5304019, -550858470.981, -26.7890220978 }, // a2
        { 24436478.3686, 293.552816654, -3142765.08448, -49.6069597163, -6854772.42561, -54.8179568503 }, // a3
        { 5514.26775374, 0.107946607673, 9445.03198051, 0.0836476595402, -12088.4988053, -0.137459465735 }, // a4
        { 0.000482811573161, 2.74496591982e-6, 2.97508856108, 5.06220695193e-5, -2.97533056288, -5.32433840837e-5 }, // a5
        { 0.0, 2.3960573403e-13, 2.3960573403e-7, 1.22553887852e-10, -2.3960573403e-7, -1.22793493586e-10 }, // a6
    }},
},
{
    // position 1, "Ch1 Ultra High" off
    {{
        { 458222983.378, -12900.0520017 }, // b2
        { 22913931772.4, -2291.05036542 }, // b3
        { 6989725.01223, -114569.644846 }, // b4
        { 34.977800523, -34.3757760686 }, // b5
        { 3.0101222051e-6, -3.0101222051e-6 }, // b6
    }, {
        { 7.69812068207e13, 25832352.128, 9904141286.9, 0.0, -12469209.9192, 0.0 }, // a1
        { 3.53299366331e12, 7439822.93506, 3209277913.86, 990.41412869, -1249758782.81, -1.24692099192 }, // a2
        { 24424524182.4, 281542.921324, 163629487.484, 311.024638029, -136343231.089, -124.96340907 }, // a3
        { 6876318.62668, 129.323587801, 1178345.43223, 13.3540142646, -1170442.29422, -12.3849407769 }, // a4
        { 0.602114758143, 4.56911353244e-5, 332.234994233, 0.00617976509699, -332.235084537, -0.00591632784354 }, // a5
        { 0.0, 3.0101222051e-12, 3.0101222051e-6, 1.53962166489e-9, -3.0101222051e-6, -1.5426317871e-9 }, // a6
    }},
    // position 1, "Ch1 Ultra High" on
    {{
        { 460777193.744, -2567110.41801 }, // b2
        { 22914385400.4, -455919.035094 }, // b3
        { 29674515.3106, -22799359.9432 }, // b4
        { 6841.38164779, -6840.77962333 }, // b5
        { 0.000599014335075, -0.000599014335075 }, // b6
    }, {
        { 7.7236691687e13, 25832352.128, -245325304019.0, 0.0, -267890220.978, 0.0 }, // a1
        { 3.58360469545e12, 7465371.42169, -21791598496.5, -24532.5304019, -26859914519.4, -26.7890220978 }, // a2
        { 25129286237.1, 286348.565189, 2253709045.88, -1933.85907428, -2931184844.22, -2685.72356169 }, // a3
        { 7080512.86302, 154.353564066, 24977249.4133, 242.205755839, -25173540.5116, -266.266658615 }, // a4
        { 0.619994884529, 0.0068523003624, 7147.57881462, 0.121556281955, -7147.59678505, -0.128099453928 }, // a5
        { 0.0, 5.99014335075e-10, 0.000599014335075, 3.0638471963e-7, -0.000599014335075, -3.06983733966e-7 }, // a6
    }},
},
{
    // position 2, "Ch1 Ultra High" off
    {{
        { 714888.881718, -12900.0520017 }, // b2
        { 214.100272419, -3.50994407013 }, // b3
        { 0.0326507221175, -0.00105295161821 }, // b4
        { 1.6075490727e-7, -1.57988848965e-7 }, // b5
        { 1.38302912126e-14, -1.38302912126e-14 }, // b6
    }, {
        { 3874639748.1, 36120.143316, 16424890.0277, 0.0, -12469209.9192, 0.0 }, // a1
        { 3505897.48894, 52.0626126903, 178888.569474, 1.64248900277, -146810.024287, -1.24692099192 }, // a2
        { 699.154990787, 0.0151331993806, 166.040746136, 0.00245288545274, -153.149945541, -0.00221179126266 }, // a3
        { 0.0318000183638, 1.23900262282e-6, 0.033449256249, 7.21337850722e-7, -0.0322268609046, -6.84196766946e-7 }, // a4
        { 2.78002689848e-9, 2.66305789866e-13, 1.53341902911e-6, 5.94827956684e-11, -1.53343299771e-6, -5.82727818141e-11 }, // a5
        { 0.0, 1.38302912126e-20, 1.38302912126e-14, 7.35393747358e-18, -1.38302912126e-14, -7.3677677648e-18 }, // a6
    }},
    // position 2, "Ch1 Ultra High" on
    {{
        { 3269099.24773, -2567110.41801 }, // b2
        { 909.069217264, -698.478888916 }, // b3
        { 0.24113514821, -0.209537377711 }, // b4
        { 3.14425478558e-5, -3.14397817975e-5 }, // b5
        { 2.75222802602e-12, -2.75222802602e-12 }, // b6
    }, {
        { 3976808157.64, 36120.143316, 169677491.555, 0.0, -267890220.978, 0.0 }, // a1
        { 4334441.22076, 62.2794536435, 2361610.5987, 16.9677491555, -3158075.78533, -26.7890220978 }, // a2
        { 1032.184224, 0.0213612590279, 3002.57857076, 0.0419303653083, -3322.71700338, -0.0479173307655 }, // a3
        { 0.0634053546329, 2.19890949039e-6, 0.675163920654, 1.40220748256e-5, -0.705546861579, -1.49448406094e-5 }, // a4
        { 5.54580861063e-9, 3.16138739741e-11, 3.4220077198e-5, 1.26016993506e-9, -3.42228569483e-5, -1.29030748939e-9 }, // a5
        { 0.0, 2.75222802602e-18, 2.75222802602e-12, 1.46343359697e-15, -2.75222802602e-12, -1.46618582499e-15 }, // a6
    }},
},
};
// clang-format on

Coefficients<7> interstage(double Rs, float gain, float ultraLow, float ultraHigh)
{
    const double x = linearTaper(gain);
    const int low = position(ultraLow, 3);
    const InterstageTerms& t = interstageTerms[low][position(ultraHigh, 2)];
    Coefficients<7> c;
    // a0 is set by the ultra low position's shunt alone: 1 GOhm, 1 GOhm, 150 kOhm.
    c.den[0] = 258001.02 * ((low == 2 ? 150e3 : 1e9) + 1250000.02);
    c.num[1] = 2580010458.0 * x;
    for (size_t k = 1; k <= 6; ++k)
    {
        const double* f = t.a[k - 1];
        c.den[k] = f[0] + Rs * f[1] + x * (f[2] + Rs * f[3]) + x * x * (f[4] + Rs * f[5]);
    }
    for (size_t k = 2; k <= 6; ++k)
        c.num[k] = x * t.b[k - 2][0] + x * x * t.b[k - 2][1];
    return c;
}

// The mid control: A(s) = A0(s) (1 + L C s^2) + C s A1(s, x), B(s) likewise, with L and C the selected series
// resonance and x the 50 kOhm level pot's fraction.
Coefficients<5> midControl(float mids, float midRange)
{
    static constexpr double inductances[] = { 0.8, 0.3, 0.1 }, capacitances[] = { 1e-6, 1.5e-7, 3.3e-8 };
    const int k = position(midRange, 3);
    const double x = linearTaper(mids), L = inductances[k], C = capacitances[k];
    const auto compose = [&](const double(&open)[3], const double(&branch)[3][3])
    {
        std::array<double, 5> p{};
        for (size_t i = 0; i < 3; ++i)
        {
            p[i] += open[i];
            p[i + 2] += L * C * open[i];
            p[i + 1] += C * (branch[i][0] + branch[i][1] * x + branch[i][2] * x * x);
        }
        return p;
    };
    Coefficients<5> c;
    c.den = compose({ 4.5616176090655e31, 1.5417810111649718e31, 3.0431991803744605e29 },
                    { { 1.0035559196105865e37, 2.28080880453275e36, 0.0 },
                      { 3.892789307825576e35, 8.847248024728692e34, -7.754749935411355e34 },
                      { 1.536924074662748e33, 1.054037426465246e34, -1.1947062129988652e34 } });
    c.num = compose({ 4.504225555549063e31, 1.5257384119649562e31, 2.9438351602943602e29 },
                    { { 9.909296672630487e36, 2.2521127777745308e36, 0.0 },
                      { 3.9176295967926586e35, 8.903703224360414e34, -7.657183444433387e34 },
                      { 1.634085275753376e32, 1.3072986702621524e34, -1.1487430159651051e34 } });
    return c;
}

// One term Rs^r B^b T^t of the tone stack's coefficients (B and T the 1 MOhm bass and treble log pots' fractions):
// its factor in a1..a7, or in b2..b7, as the circuit description tabulates them.
template <size_t n>
struct TonestackTerm
{
    int rs, bass, treble;
    double factor[n];
};

// clang-format off
const TonestackTerm<7> tonestackDenominator[] = {
    { 0, 0, 0, { 49450.3661368, 1397.4983084, 0.468276274348, 4.95782097188e-5, 1.68213778254e-9, 5.68416980759e-16, 0.0 } }, // 1
    { 1, 0, 0, { 0.0306887868852, 0.00113348928253, 9.50516473213e-7, 1.75590110744e-10, 8.70460452829e-15, 2.95080220118e-21, 0.0 } }, // Rs
    { 0, 1, 0, { 4709.50123541, 670.803537072, 8.86014904869, 0.00267843157261, 2.63051174757e-7, 8.41582479834e-12, 2.8420849038e-18 } }, // B
    { 0, 0, 1, { 259.627137049, 41.8028494498, 1.17676794654, 0.000242973893638, 1.32866923792e-8, 7.2717519975e-14, 0.0 } }, // T
    { 1, 1, 0, { 0.0, 0.000470950123541, 6.29282710435e-6, 5.36879128692e-9, 9.35371184444e-13, 4.35425535026e-17, 1.47540110059e-23 } }, // Rs B
    { 1, 0, 1, { 0.0, 2.59627137049e-5, 9.5571590283e-7, 6.91053571202e-10, 6.29627409895e-14, 3.76517910964e-19, 0.0 } }, // Rs T
    { 0, 1, 1, { 0.0, 3.71036026303, 0.525576156549, 0.00634402318439, 1.26558221851e-6, 6.70665275088e-11, 3.63587599875e-16 } }, // B T
    { 0, 2, 0, { 0.0, -510.314127183, -7.39972241916, -0.00236931145515, -2.47958405319e-7, -8.41070904551e-12, -2.8420849038e-18 } }, // B^2
    { 0, 0, 2, { 0.0, -0.0271166120918, -0.00435985025647, -0.000122328645797, -1.25897410118e-8, -7.2717519975e-14, 0.0 } }, // T^2
    { 1, 1, 1, { 0.0, 0.0, 3.71036026303e-7, 4.3474525762e-9, 3.39308407156e-12, 3.17135903012e-16, 1.88258955482e-21 } }, // Rs B T
    { 1, 2, 0, { 0.0, 0.0, -2.90572482193e-7, -3.95283533616e-9, -8.57085542507e-13, -4.35159962828e-17, -1.47540110059e-23 } }, // Rs B^2
    { 1, 0, 2, { 0.0, 0.0, -2.71166120918e-9, -9.9196703467e-11, -4.95295136209e-14, -3.0453859486e-19, 0.0 } }, // Rs T^2
    { 0, 1, 2, { 0.0, 0.0, -0.000393190875331, -5.49995806141e-5, -6.56288710313e-7, -6.35817706719e-11, -3.63587599875e-16 } }, // B T^2
    { 0, 2, 1, { 0.0, 0.0, -0.404762456829, -0.00530284398929, -1.15199010809e-6, -6.64120698291e-11, -3.63587599875e-16 } }, // B^2 T
    { 1, 1, 2, { 0.0, 0.0, 0.0, -3.93190875331e-11, -4.64674362079e-13, -2.49369517074e-16, -1.5226929743e-21 } }, // Rs B T^2
    { 1, 2, 1, { 0.0, 0.0, 0.0, -2.3403944032e-10, -2.833890065e-12, -3.13747241813e-16, -1.88258955482e-21 } }, // Rs B^2 T
    { 0, 2, 2, { 0.0, 0.0, 0.0, 4.2234123333e-5, 5.48969162198e-7, 6.29273129921e-11, 3.63587599875e-16 } }, // B^2 T^2
    { 1, 2, 2, { 0.0, 0.0, 0.0, 0.0, 2.03374590689e-14, 2.46628669721e-16, 1.5226929743e-21 } }, // Rs B^2 T^2
};

const TonestackTerm<6> tonestackNumerator[] = {
    { 0, 0, 0, { 23.3009321131, 0.0313594621037, 2.79290615291e-6, 9.97360549274e-13, 0.0, 0.0 } }, // 1
    { 0, 1, 0, { 1059.13327787, 0.85363022838, 0.00022098401783, 1.39874500671e-8, 4.98680274637e-15, 0.0 } }, // B
    { 0, 0, 1, { 0.0, 0.0197125885677, 2.83819652449e-5, 2.6249391221e-9, 9.37518916318e-16, 0.0 } }, // T
    { 0, 1, 1, { 0.0, 0.896026753077, 0.000742741159821, 2.02227875503e-7, 1.31462397549e-11, 4.68759458159e-18 } }, // B T
    { 0, 2, 0, { 0.0, -0.629125167054, -0.000195868670665, -1.39784738222e-8, -4.98680274637e-15, 0.0 } }, // B^2
    { 0, 0, 2, { 0.0, 0.0, -2.05887036151e-6, -1.03017338463e-9, -3.69101935558e-16, 0.0 } }, // T^2
    { 0, 1, 2, { 0.0, 0.0, -9.35850164325e-5, -5.60909795645e-8, -5.16727518191e-12, -1.84550967779e-18 } }, // B T^2
    { 0, 2, 1, { 0.0, 0.0, -0.000541598392971, -1.78622983122e-7, -1.31378020847e-11, -4.68759458159e-18 } }, // B^2 T
    { 0, 2, 2, { 0.0, 0.0, 0.0, 4.67925082162e-8, 5.16395326449e-12, 1.84550967779e-18 } }, // B^2 T^2
};
// clang-format on

Coefficients<8> tonestack(double Rs, float bass, float treble)
{
    const double B = logTaper(bass), T = logTaper(treble);
    const auto value = [&](int r, int b, int t) { return std::pow(Rs, r) * std::pow(B, b) * std::pow(T, t); };
    Coefficients<8> c;
    c.den[0] = 306887.868852459;
    for (const auto& term : tonestackDenominator)
        for (size_t k = 0; k < 7; ++k)
            c.den[k + 1] += term.factor[k] * value(term.rs, term.bass, term.treble);
    for (const auto& term : tonestackNumerator)
        for (size_t k = 0; k < 6; ++k)
            c.num[k + 2] += term.factor[k] * value(term.rs, term.bass, term.treble);
    return c;
}

// With every capacitor conducting the tone stack is resistive: the source drives the input node through Rs; the
// treble pot runs from it, (1 - T) 1 MOhm to its wiper, the output, and T 1 MOhm to ground; 220 kOhm lead from the
// input node to a node with 22 kOhm to ground and 120 kOhm to the output; 8279.0346 Ohm load the output.
double tonestackTrebleEnd(double Rs, float treble)
{
    const double T = logTaper(treble);
    // Nodes: 0 source, 1 input, 2 output, 3 divider.
    NodalNetwork net(4, 0.0);
    net.resistor(0, 1, Rs);
    net.resistor(1, 2, (1.0 - T) * 1e6);
    net.resistor(2, -1, T * 1e6);
    net.resistor(1, 3, 220e3);
    net.resistor(3, -1, 22e3);
    net.resistor(3, 2, 120e3);
    net.resistor(2, -1, 8279.0346);
    return net.solve(2).real();
}

// The stages' source resistances: the cathode follower's, 47 kOhm beside (rp + 220 kOhm) / (mu + 1), drives the
// interstage network; the second triode's plate, 47 kOhm beside rp + (mu + 1) 1.5 kOhm, the tone stack.
double parallel(double a, double b)
{
    return a * b / (a + b);
}

const double followerOutputResistance = parallel(47e3, (rp + 220e3) / (mu + 1.0));
const double triodeOutputResistance = parallel(47e3, rp + (mu + 1.0) * 1500.0);

// The input stage: the gain triode (supply, grid resistor, plate resistor, cathode resistor, plate load, cathode
// load), then its cathode follower (supply, grid resistor, -, cathode resistor, -, output load).
const double inputStageCircuit[] = { 367.0, 50e3,  220e3, 3.3e3, 10e6, 1e12,  0.0, 0.0, 0.0, 0.0,
                                     367.0, 220e3, 0.0,   47e3,  1e12, 100e3, 0.0, 0.0, 0.0, 0.0 };
} // namespace

TEST(BassAmpReferenceNetworks, InputNetworkIsItsCircuit)
{
    for (double Rs : { 600.0, 5000.0, 40000.0 })
        for (float mode : { 0.0f, 0.49f, 0.5f, 1.0f })
        {
            BassAmpInputFilter filter(Rs, rate);
            filter.setParameter(0, mode, true);
            expectInputNetwork(filter, Rs, mode, settingName("input network, mode", { mode }, Rs));
        }
}

// Below a pot of about 951 Ohm (knob 0.27) the linearised section has no stable poles, so the knobs stay above.
TEST(BassAmpReferenceNetworks, PowerAmpFollowsItsFormulas)
{
    for (float balance : { 0.3f, 0.5f, 0.75f, 1.0f })
    {
        BassAmpLinearizedPowerAmp filter(rate);
        filter.setParameter(0, balance, true);
        expectCoefficients(filter, powerAmp(balance), settingName("power amp, balance", { balance }, 0.0));
    }
}

TEST(BassAmpReferenceNetworks, InterstageFollowsItsTables)
{
    for (double Rs : { 0.0, followerOutputResistance, 20000.0 })
        for (float ultraLow : { 0.1f, 0.5f, 0.9f, 1.0f })
            for (float ultraHigh : { 0.2f, 0.7f })
                for (float gain : { 0.0f, 0.3f, 0.5f, 1.0f })
                {
                    BassAmpInterstage filter(Rs, rate);
                    filter.setParameter(0, gain, false);
                    filter.setParameter(1, ultraLow, false);
                    filter.setParameter(2, ultraHigh, true);
                    expectCoefficients(
                        filter, interstage(Rs, gain, ultraLow, ultraHigh),
                        settingName("interstage, gain, ultra low, ultra high", { gain, ultraLow, ultraHigh }, Rs));
                }
}

TEST(BassAmpReferenceNetworks, MidControlFollowsItsTable)
{
    for (float midRange : { 0.1f, 0.5f, 0.9f, 1.0f })
        for (float mids : { 0.0f, 0.25f, 0.5f, 1.0f })
        {
            BassAmpMidControl filter(rate);
            filter.setParameter(0, mids, false);
            filter.setParameter(1, midRange, true);
            expectCoefficients(filter, midControl(mids, midRange),
                               settingName("mid control, mids, midrange", { mids, midRange }, 0.0));
        }
}

TEST(BassAmpReferenceNetworks, TonestackFollowsItsTables)
{
    const std::pair<float, float> settings[] = {
        { 0.5f, 0.5f }, { 0.0f, 1.0f }, { 1.0f, 0.0f }, { 0.2f, 0.8f }, { 0.9f, 0.35f }
    };
    for (double Rs : { 0.0, triodeOutputResistance, 100000.0 })
        for (const auto& [bass, treble] : settings)
        {
            BassAmpTonestack filter(Rs, rate);
            filter.setParameter(0, bass, false);
            filter.setParameter(1, treble, true);
            const std::string what = settingName("tone stack, bass, treble", { bass, treble }, Rs);
            expectCoefficients(filter, tonestack(Rs, bass, treble), what);
            if (Rs > 0.0)
            {
                EXPECT_NEAR(filter.analogNumerator[7] / filter.analogDenominator[7], tonestackTrebleEnd(Rs, treble),
                            1e-9)
                    << what << ", treble end";
            }
        }
}

// The amp's own networks at the knobs its parameters set, each behind the source resistance its stage gives: a
// parameter wired to another knob, or a stage's output resistance off, fails.
TEST_F(BassAmpReference, ParametersSetTheirNetworksBehindTheirStages)
{
    struct Setting
    {
        float mode, gain, ultraLow, ultraHigh, bass, mids, midRange, treble, balance;
    };
    for (const Setting& s : { Setting{ 1.0f, 0.3f, 0.9f, 0.7f, 0.2f, 0.85f, 0.1f, 0.65f, 0.75f },
                              Setting{ 0.0f, 0.8f, 0.5f, 0.1f, 0.7f, 0.15f, 0.9f, 0.3f, 0.4f } })
    {
        const std::pair<int, float> values[] = { { BassAmp::mode, s.mode },         { BassAmp::gain, s.gain },
                                                 { BassAmp::ultraLow, s.ultraLow }, { BassAmp::ultraHigh, s.ultraHigh },
                                                 { BassAmp::bass, s.bass },         { BassAmp::mids, s.mids },
                                                 { BassAmp::midRange, s.midRange }, { BassAmp::treble, s.treble },
                                                 { BassAmp::balance, s.balance } };
        for (const auto& [index, value] : values)
            amp().setParameterValue(index, value);
        run(std::vector<double>(64, 0.0)); // the audio side redesigns the input and power-amp networks

        const std::string setting = "mode " + std::to_string(s.mode);
        expectInputNetwork(amp().getInputFilter(), 5000.0, s.mode, "amp's input network, " + setting);
        expectCoefficients(amp().getPowerAmpFilter(), powerAmp(s.balance), "amp's power amp, " + setting);
        expectCoefficients(amp().getInterstage().getFilter(),
                           interstage(followerOutputResistance, s.gain, s.ultraLow, s.ultraHigh),
                           "amp's interstage, " + setting);
        expectCoefficients(amp().getMidControl().getFilter(), midControl(s.mids, s.midRange),
                           "amp's mid control, " + setting);
        expectCoefficients(amp().getTonestack().getFilter(), tonestack(triodeOutputResistance, s.bass, s.treble),
                           "amp's tone stack, " + setting);
    }
}

namespace
{
const TriodeModel& triode = zoelzerKorenTriodeModel;

// The second triode at input x (supply, grid resistor, plate resistor, cathode resistor, plate output load): grid,
// cathode and plate from their node equations, with the load coupled at the resting plate voltage loadedAt (left
// off when that is not a number).
struct TriodePoint
{
    double grid, cathode, plate;
};

TriodePoint secondTriode(double x, TriodePoint start, double loadedAt)
{
    constexpr double B = 367.0, R1 = 300e3, Ra = 47e3, Rk = 1.5e3, RL = 500e3;
    double v[3] = { start.grid, start.cathode, start.plate };
    solveByNewton(v,
                  [&](const double(&u)[3], double(&f)[3])
                  {
                      const double ig = lawCurrent(*triode.gridCurrentModel, u[0], u[1], u[2]);
                      const double ip = lawCurrent(*triode.plateCurrentModel, u[0], u[1], u[2]);
                      f[0] = (x - u[0]) / R1 - ig;
                      f[1] = u[1] / Rk - ip - ig;
                      f[2] = (B - u[2]) / Ra - ip - (std::isnan(loadedAt) ? 0.0 : (u[2] - loadedAt) / RL);
                  });
    return { v[0], v[1], v[2] };
}

// The cathodyne at input x (267 V supply, 100 kOhm grid resistor, 1 MOhm grid leak to the junction, 100 Ohm plate
// resistor, 1 kOhm bias resistor to the junction, 47 kOhm from it to ground; loads of 100 kOhm at the cathode, 10 MOhm
// at the junction and at the plate, coupled at their resting voltages when loaded).
struct CathodynePoint
{
    double grid, cathode, junction, plate;
};

CathodynePoint cathodyne(double x, CathodynePoint start, const CathodynePoint* loadedAt)
{
    constexpr double B = 267.0, R1 = 100e3, Rleak = 1e6, Rp = 100.0, Rbias = 1e3, Rk = 47e3;
    const auto load = [&](double v, double rest, double ohms) { return loadedAt ? (v - rest) / ohms : 0.0; };
    double v[4] = { start.grid, start.cathode, start.junction, start.plate };
    solveByNewton(v,
                  [&](const double(&u)[4], double(&f)[4])
                  {
                      const double ig = lawCurrent(*triode.gridCurrentModel, u[0], u[1], u[3]);
                      const double ip = lawCurrent(*triode.plateCurrentModel, u[0], u[1], u[3]);
                      const double leak = (u[0] - u[2]) / Rleak, bias = (u[1] - u[2]) / Rbias;
                      f[0] = (x - u[0]) / R1 - leak - ig;
                      f[1] = ip + ig - bias - load(u[1], loadedAt ? loadedAt->cathode : 0.0, 100e3);
                      f[2] = bias + leak - u[2] / Rk - load(u[2], loadedAt ? loadedAt->junction : 0.0, 10e6);
                      f[3] = (B - u[3]) / Rp - ip - load(u[3], loadedAt ? loadedAt->plate : 0.0, 10e6);
                  });
    return { v[0], v[1], v[2], v[3] };
}

// A tabulated stage's curve: its slope at input 0 the loaded circuit's gain, its output scale what its output
// resistance and load give.
template <typename Curve>
void expectLoadedAtRest(const Curve& curve, double outputScale, double loadedGain, double outputResistance, double load,
                        const char* stage)
{
    const double h = 1e-3;
    EXPECT_NEAR((curve(h) - curve(-h)) / (2.0 * h), loadedGain, 1e-4 * std::abs(loadedGain)) << stage << "'s gain";
    EXPECT_NEAR(outputScale, (outputResistance + load) / load, 1e-9) << stage << "'s output scale";
}

constexpr size_t settle = 26460, window = 17640;
} // namespace

TEST_F(BassAmpReference, InputStageIsItsCircuitAtRest)
{
    CoupledStageReference::expectStageIsItsCircuitAtRest(amp().getInputStage(), triode, inputStageCircuit);
    EXPECT_NEAR(amp().getInputStage().getFollowerOutputResistance(), followerOutputResistance, 1e-6);
}

TEST_F(BassAmpReference, SecondTriodeIsItsCircuitAtRest)
{
    const TriodePoint rest = secondTriode(0.0, { 0.0, 1.5, 0.6 * 367.0 }, NAN);
    const auto& stage = amp().getTriodeStage();
    const TriodeStageState& op = stage.getOperatingPoint();
    EXPECT_NEAR(op.gridVoltage, rest.grid, 1e-6) << "second triode's grid";
    EXPECT_NEAR(op.cathodeVoltage, rest.cathode, 1e-6) << "second triode's cathode";
    EXPECT_NEAR(op.plateVoltage, rest.plate, 1e-4) << "second triode's plate";
    EXPECT_NEAR(stage.getOutputResistance(), triodeOutputResistance, 1e-6);

    const double h = 1e-3;
    const double gain = (secondTriode(h, rest, rest.plate).plate - secondTriode(-h, rest, rest.plate).plate) / (2 * h);
    expectLoadedAtRest(stage.getTransferCurve(), stage.getOutputScale(), gain, triodeOutputResistance, 500e3,
                       "second triode");
}

TEST_F(BassAmpReference, CathodyneIsItsCircuitAtRest)
{
    const CathodynePoint rest = cathodyne(0.0, { 0.3, 3.9, 3.8, 266.0 }, nullptr);
    const auto& stage = amp().getCathodyneStage();
    const CathodyneStageState& op = stage.getOperatingPoint();
    EXPECT_NEAR(op.gridVoltage, rest.grid, 1e-6) << "cathodyne's grid";
    EXPECT_NEAR(op.cathodeVoltage, rest.cathode, 1e-6) << "cathodyne's cathode";
    EXPECT_NEAR(op.junctionVoltage, rest.junction, 1e-6) << "cathodyne's junction";
    EXPECT_NEAR(op.plateVoltage, rest.plate, 1e-4) << "cathodyne's plate";
    // The cathode's output resistance: 48 kOhm beside (rp + 100 Ohm) / (mu + 1).
    const double outputResistance = parallel(48e3, (rp + 100.0) / (mu + 1.0));
    EXPECT_NEAR(stage.getCathodeOutputResistance(), outputResistance, 1e-6);

    const double h = 1e-3;
    const double gain = (cathodyne(h, rest, &rest).cathode - cathodyne(-h, rest, &rest).cathode) / (2 * h);
    expectLoadedAtRest(stage.getTransferCurve(), stage.getOutputScale(), gain, outputResistance, 100e3, "cathodyne");
}

// "Bias Main" and "Pentodes Type" move only the power stage's slope: the responses to quiet tones at two settings
// are in the ratio of the stage's slopes at the grid voltages the circuit gives them (bias plus the type's offset).
TEST_F(BassAmpReference, PowerStageRestsAtItsBias)
{
    const std::vector<double> input = PowerStageReference::biasTestTones(1e-4, rate, settle + window);
    PowerStageReference::expectResponsesFollowTheBias(
        amp().getPowerStage(),
        [&](float biasMain, float pentodesType)
        {
            SetUp();
            amp().setParameterValue(BassAmp::biasMain, biasMain);
            amp().setParameterValue(BassAmp::pentodesType, pentodesType);
            amp().reset();
            return run(input);
        },
        { 0.5f, 0.5f }, { { 0.3f, 0.5f }, { 0.8f, 0.5f }, { 0.5f, 0.0f }, { 0.5f, 1.0f }, { 0.7f, 1.0f } }, rate,
        settle, window);
}

// The power stage alone at the default bias, for each valve type: its slope there through its output high-pass.
TEST_F(BassAmpReference, PowerStageIsLinearAtRest)
{
    for (float pentodesType : { 0.0f, 0.5f, 1.0f })
    {
        amp().setParameterValue(BassAmp::pentodesType, pentodesType);
        PowerStageReference::expectLinearAtRest(amp().getPowerStage(), PowerStageReference::gridBias(0.5f), rate,
                                                settle, window);
    }
}
