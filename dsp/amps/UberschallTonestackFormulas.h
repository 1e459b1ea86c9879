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

// The clean tone stack's source resistance and pot parts (ohms): mids rheostat, presence rheostat
// with its 22k, treble pot's lower and upper parts, volume pot's lower part with its parallel 1M and
// its upper part.
struct UberschallCleanTonestackParts
{
    double R, Mh, Pl, To, Tm, Vr, Va;
};

// Fills D[0..6] and N[0..6] (ascending powers of s) of the clean tone stack.
void uberschallCleanTonestackCoefficients(const UberschallCleanTonestackParts& parts, double* D, double* N);

} // namespace Vantor
