#pragma once

#include "dsp/filters/IIRFilter.h"

namespace Vantor
{

// The fixed fourth-order colouring of a loudspeaker in its cabinet: +1.45 dB at DC, a dip of
// about 6.7 dB near 70 Hz, flat from 300 to 700 Hz, falling to -5.8 dB at 20 kHz.
template <typename T>
class SpeakerResonanceFilter : public IIRFilter<T, 4, TDFII, 0>
{
public:
    explicit SpeakerResonanceFilter(float sampleRate) : IIRFilter<T, 4, TDFII, 0>(sampleRate)
    {
        // Ascending powers of s.
        static constexpr T numerator[] = { static_cast<T>(-450228.5), static_cast<T>(-2426.2595),
                                           static_cast<T>(-5.1133685), static_cast<T>(-0.0081615243),
                                           static_cast<T>(-3.2965551e-07) };
        static constexpr T denominator[] = { static_cast<T>(-380933.875), static_cast<T>(-3345.4419),
                                             static_cast<T>(-8.1271629), static_cast<T>(-0.0082012443),
                                             static_cast<T>(-6.5463263e-07) };
        for (int k = 0; k <= 4; ++k)
        {
            this->analogNumerator[static_cast<std::size_t>(k)] = numerator[k];
            this->analogDenominator[static_cast<std::size_t>(k)] = denominator[k];
        }
        this->updateDigitalCoefficients();
    }
};

} // namespace Vantor
