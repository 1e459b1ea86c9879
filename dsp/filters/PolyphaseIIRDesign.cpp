/*
 * Computes half-band all-pass coefficients from a transition band, estimates how many are needed,
 * and evaluates the resulting rational response. The transition band is first turned into a
 * modulus k and nome q, which both the coefficient series and the count estimate use.
 */
#include "dsp/filters/PolyphaseIIRDesign.h"
#include "foundation/MathConstants.h"

#include <cmath>

namespace Vantor
{

namespace
{

struct EllipticParameters
{
    double k, q;
};

// Modulus from the transition band, nome from its complementary modulus (four terms
// of the series are plenty for the band widths in use).
EllipticParameters computeEllipticParameters(double transitionBand)
{
    // The band is a fraction of the sample rate and must lie strictly between 0 and 0.5: at 0.5 k
    // would be 0, and the coefficient formula divides by k.
    const double t = std::tan((1.0 - 2.0 * transitionBand) * pi<double> / 4.0);
    const double k = t * t;
    const double r = std::pow(1.0 - k * k, 0.25);
    const double e = 0.5 * (1.0 - r) / (1.0 + r);
    const double e4 = e * e * e * e;
    return { k, e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4))) };
}

// Squares base once per exponent bit and multiplies in the set ones: exponent 6 (binary 110) gives
// base^2 * base^4. Exponent 0 gives 1.
double integerPower(double base, int exponent)
{
    double result = 1.0;
    while (exponent > 0)
    {
        if (exponent & 1)
            result *= base;
        base *= base;
        exponent >>= 1;
    }
    return result;
}
} // namespace

double computeHalfBandCoefficient(int index, double k, double q, int order)
{
    const int m = index + 1;

    double numerator = 0.0;
    for (int j = 0;; ++j)
    {
        const double term = integerPower(q, j * (j + 1)) * std::sin((2 * j + 1) * m * pi<double> / order);
        numerator += (j & 1) ? -term : term;
        // The loop ends because q below 1 makes the powers shrink very fast.
        if (std::abs(term) <= 1e-100)
            break;
    }

    double denominator = 0.0;
    for (int j = 1;; ++j)
    {
        const double term = integerPower(q, j * j) * std::cos(2 * j * m * pi<double> / order);
        denominator += (j & 1) ? -term : term;
        if (std::abs(term) <= 1e-100)
            break;
    }

    // Both theta series carry a factor of 2, which is cancelled here; that turns the leading 1 of
    // the denominator into 0.5.
    const double w = numerator * std::pow(q, 0.25) / (denominator + 0.5);
    const double w2 = w * w;
    const double x = std::sqrt((1.0 - w2 / k) * (1.0 - w2 * k)) / (1.0 + w2);
    // Maps x from (0, 1] to a coefficient in [0, 1): x = 1 gives 0, x = 0.5 gives 1/3.
    return (1.0 - x) / (1.0 + x);
}

void designHalfBandCoefficients(int n, double* path0, double* path1, double transitionBand)
{
    if (n < 1)
        return;

    const auto [k, q] = computeEllipticParameters(transitionBand);
    // Two paths of n make 2n coefficients, so n = 2 gives order 9, with indices 0 and 2 in path 0
    // and 1 and 3 in path 1.
    const int order = 4 * n + 1;
    for (int i = 0; i < n; ++i)
    {
        path0[i] = computeHalfBandCoefficient(2 * i, k, q, order);
        path1[i] = computeHalfBandCoefficient(2 * i + 1, k, q, order);
    }
}

int computeHalfBandCoefficientCount(double transitionBand, double attenuation)
{
    const double q = computeEllipticParameters(transitionBand).q;
    // Stop-band power relative to the input; the attenuation must be above 0 dB, or 1 - p is no
    // longer positive.
    const double p = std::pow(10.0, -attenuation / 10.0);
    const double a = p / (1.0 - p);
    const int g = static_cast<int>(std::log(a * a / 16.0) / std::log(q));
    // The order has to be odd. For g = 20 it becomes 21, which needs 10 coefficients, 5 per path,
    // raised to 6 by the last line.
    const int order = (g % 2 == 0) ? g + 1 : g;
    const int total = order == 1 ? 1 : (order - 1) / 2;
    const int perPath = (total + total % 2) / 2;
    return perPath + perPath % 2;
}

int getCoefficientsPerPath(const PolyphaseIIRPrototype<double>& prototype)
{
    return prototype.numCoefficients != 0
               ? prototype.numCoefficients
               : computeHalfBandCoefficientCount(prototype.transitionBand, prototype.attenuation);
}

std::complex<double> evaluateFrequencyResponse(const double* denominator, const double* numerator, int order,
                                               double frequency, double sampleRate)
{
    const std::complex<double> zInverse = std::polar(1.0, -2.0 * pi<double> * frequency / sampleRate);
    std::complex<double> power(1.0, 0.0);
    std::complex<double> num = numerator[0];
    std::complex<double> den(1.0, 0.0);
    for (int i = 1; i <= order; ++i)
    {
        // A running product yields each power of z^-1 without a new sine and cosine per
        // coefficient.
        power *= zInverse;
        num += numerator[i] * power;
        den += denominator[i] * power;
    }
    return num / den;
}

} // namespace Vantor
