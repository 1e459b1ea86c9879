#pragma once

namespace Vantor
{

// The coefficient tables of the bass amp's stage networks, written by tools/bassamp/generate.py from
// tools/bassamp/coefficients.txt. Each analog coefficient is a fixed polynomial of the knob positions
// and the source resistance; the tables hold the factors of its terms.

// The interstage network for one "Ch1 Ultra Low" position and "Ch1 Ultra High" switch: b2..b6 as factors
// of x and x^2, a1..a6 as factors of 1, Rs, x, Rs x, x^2 and Rs x^2 (x the gain pot's fraction, Rs the
// source resistance).
struct BassAmpInterstageTable
{
    double numerator[5][2];
    double denominator[6][6];
};

extern const BassAmpInterstageTable bassAmpInterstageTables[3][2];

// One term Rs^r B^b T^t of the tone stack's coefficients (B and T the bass and treble pot fractions),
// with its factor in each coefficient.
template <int NumCoefficients>
struct BassAmpTonestackTerm
{
    int sourcePower, bassPower, treblePower;
    double factors[NumCoefficients];
};

extern const BassAmpTonestackTerm<7> bassAmpTonestackDenominator[18]; // a1..a7
extern const BassAmpTonestackTerm<6> bassAmpTonestackNumerator[9];    // b2..b7

// The mid control, rows a0..a4 then b0..b4: each coefficient is f[0] + f[1] L C + f[2] C + f[3] C x +
// f[4] C x^2 (L and C of the selected resonance, x the level pot's fraction).
extern const double bassAmpMidControlTable[10][5];

} // namespace Vantor
