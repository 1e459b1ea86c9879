#pragma once

namespace Vantor
{

// Design record of one 2x half-band stage.
//
// The transition band is its total width as a fraction of the stage's higher rate,
// centred on a quarter of that rate. A coefficient count of 0 derives the count from
// the transition band and the stop-band attenuation (dB).
template <typename SampleType>
struct PolyphaseIIRPrototype
{
    double transitionBand = 0.0;
    double attenuation = 0.0;
    int numCoefficients = 0;

    bool operator==(const PolyphaseIIRPrototype& other) const noexcept
    {
        return transitionBand == other.transitionBand && attenuation == other.attenuation &&
               numCoefficients == other.numCoefficients;
    }

    bool operator!=(const PolyphaseIIRPrototype& other) const noexcept { return !(*this == other); }
};

} // namespace Vantor
