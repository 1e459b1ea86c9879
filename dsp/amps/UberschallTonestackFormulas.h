#pragma once

namespace Vantor
{

// The potentiometer parts and source resistance the lead tone stack's formula takes (ohms, farads).
struct UberschallLeadTonestackParts
{
    double R, Cs, hT, lt, Bm, Im, Kv, Lv;
};

// Fills D[0..4] and N[0..4] (ascending powers of s) of the lead tone stack.
void uberschallLeadTonestackCoefficients(const UberschallLeadTonestackParts& parts, double* D, double* N);

} // namespace Vantor
