#pragma once

#include "foundation/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace Vantor
{

// Matched second-order filter: poles by impulse invariance, zeros chosen so that the
// digital magnitude matches the analog prototype's instead of warping towards Nyquist.
//
// A plain record: owners set the float fields and the type, call update(), and run
// processSample(). The histories hold the filter's own input and unmixed output, so the
// wet/dry mix can change at any moment without a jump in the filter's state.
template <typename SampleType>
struct VicanekFilter
{
    enum Type
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2,
        peak = 3,
        peakWithGainDependentQ = 4,
        highShelf = 5,
        lowShelf = 6
    };

    float sampleRate = 44100.0f;
    float frequency = 1000.0f;
    float q = 0.70710677f;
    float gain = 1.0f;
    float outputGain = 1.0f;
    float mix = 1.0f;
    SampleType a0 = 1; // never read: the digital denominator is normalised
    SampleType a1 = 0, a2 = 0;
    SampleType b0 = 0, b1 = 0, b2 = 0;
    int type = peak;
    bool variant = false; // selects alternative designs nothing uses; ignored
    SampleType x1 = 0, x2 = 0;
    SampleType y1 = 0, y2 = 0;

    // Designs the coefficients from the float fields; the histories are left alone.
    void update() noexcept
    {
        const float ratio = std::min(frequency / sampleRate, 0.7f);
        const double w = twoPi<double> * static_cast<double>(ratio);

        float qPrime = q;
        if (type == peakWithGainDependentQ)
        {
            const float rootGain = std::sqrt(gain);
            qPrime = gain >= 1.0f ? q / rootGain : q * rootGain;
        }

        double e = 2.0 * static_cast<double>(qPrime);
        if (type == peak || type == peakWithGainDependentQ)
            e = e * static_cast<double>(std::sqrt(gain));
        const double zeta = 1.0 / e;

        const double oscillation =
            zeta <= 1.0 ? std::cos(std::sqrt(1.0 - zeta * zeta) * w) : std::cosh(std::sqrt(zeta * zeta - 1.0) * w);
        Coefficients c{ -2.0 * std::exp(-zeta * w) * oscillation, std::exp(-2.0 * zeta * w), static_cast<double>(b0),
                        static_cast<double>(b1), static_cast<double>(b2) };

        if (type >= lowPass && type <= peakWithGainDependentQ)
            designMatchedZeros(c, w, static_cast<double>(qPrime), static_cast<double>(gain));
        else if (type == highShelf || type == lowShelf)
            designShelf(c, w, static_cast<double>(gain));

        // Types outside the table keep their numerator, so each update scales it again.
        const double numeratorGain = static_cast<double>(outputGain);
        a1 = static_cast<SampleType>(c.a1);
        a2 = static_cast<SampleType>(c.a2);
        b0 = static_cast<SampleType>(c.b0 * numeratorGain);
        b1 = static_cast<SampleType>(c.b1 * numeratorGain);
        b2 = static_cast<SampleType>(c.b2 * numeratorGain);
    }

    SampleType processSample(SampleType x) noexcept
    {
        const SampleType y = ((b1 * x1 + b0 * x) + b2 * x2) - a1 * y1 - a2 * y2;
        y2 = y1;
        y1 = y;
        x2 = x1;
        x1 = x;
        return static_cast<SampleType>(1.0f - mix) * x + static_cast<SampleType>(mix) * y;
    }

    void reset() noexcept { x1 = x2 = y1 = y2 = 0; }

private:
    struct Coefficients
    {
        double a1, a2, b0, b1, b2;
    };

    // The numerators match the analog squared magnitude B0 + B1 phi1 + B2 phi2 at DC,
    // Nyquist and f0 (types 0 to 4).
    void designMatchedZeros(Coefficients& c, double w, double qd, double g) const noexcept
    {
        const double s = std::sin(w / 2.0);
        const double phi0 = 1.0 - s * s;
        const double phi1 = s * s;
        const double phi2 = 4.0 * phi0 * phi1;
        const double bigA0 = (1.0 + c.a1 + c.a2) * (1.0 + c.a1 + c.a2);
        const double bigA1 = (1.0 - c.a1 + c.a2) * (1.0 - c.a1 + c.a2);
        const double bigA2 = -4.0 * c.a2;
        const double r1 = bigA0 * phi0 + bigA1 * phi1 + bigA2 * phi2;
        const double r2 = (bigA1 - bigA0) + 4.0 * (phi0 - phi1) * bigA2;

        if (type == lowPass)
        {
            const double bigB1 = (r1 * qd * qd - bigA0 * phi0) / phi1;
            c.b0 = (std::sqrt(bigA0) + std::sqrt(bigB1)) / 2.0;
            c.b1 = std::sqrt(bigA0) - c.b0;
            c.b2 = 0.0;
        }
        else if (type == highPass)
        {
            c.b0 = qd * std::sqrt(r1) / (4.0 * phi1);
            c.b1 = -2.0 * c.b0;
            c.b2 = c.b0;
        }
        else if (type == bandPass)
        {
            const double bigB2 = (r1 - r2 * phi1) / (4.0 * phi1 * phi1);
            const double bigB1 = r2 + 4.0 * (phi1 - phi0) * bigB2;
            c.b1 = -std::sqrt(bigB1) / 2.0;
            c.b0 = (std::sqrt(bigB2 + c.b1 * c.b1) - c.b1) / 2.0;
            c.b2 = -c.b0 - c.b1;
        }
        else
        {
            const double r1g = r1 * g * g;
            const double r2g = r2 * g * g;
            const double bigB0 = bigA0;
            const double bigB2 = (r1g - r2g * phi1 - bigB0) / (4.0 * phi1 * phi1);
            const double bigB1 = r2g + bigB0 + 4.0 * (phi1 - phi0) * bigB2;
            const double mean = (std::sqrt(bigB0) + std::sqrt(bigB1)) / 2.0;
            c.b0 = (mean + std::sqrt(mean * mean + bigB2)) / 2.0;
            c.b1 = (std::sqrt(bigB0) - std::sqrt(bigB1)) / 2.0;
            c.b2 = -bigB2 / (4.0 * c.b0);
        }
    }

    // First-order shelves: pole and zero matched to the analog corners; replaces the poles.
    void designShelf(Coefficients& c, double w, double g) const noexcept
    {
        constexpr double twoOverPiSquared = 0.20264236728467555;
        const double atOne = twoOverPiSquared * (1.0 + 1.0 / (w * w * g)) - 0.5;
        const double atGain = twoOverPiSquared * (1.0 + g / (w * w)) - 0.5;
        const double u = type == highShelf ? atOne : atGain;
        const double v = type == highShelf ? atGain : atOne;
        const double alpha = -u / (1.0 + u + std::sqrt(1.0 + 2.0 * u));
        const double beta = -v / (1.0 + v + std::sqrt(1.0 + 2.0 * v));
        c.a1 = alpha;
        c.a2 = 0.0;
        c.b0 = (type == lowShelf ? g : 1.0) * (1.0 + alpha) / (1.0 + beta);
        c.b1 = beta * c.b0;
        c.b2 = 0.0;
    }
};

} // namespace Vantor
