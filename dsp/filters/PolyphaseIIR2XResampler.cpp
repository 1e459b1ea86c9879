/*
 * Turns the all-pass coefficients of a 2x half-band stage into one rational transfer function and
 * reads the stage's delay from it. computeGroupDelay sizes two temporary arrays,
 * buildTransferFunction fills them, and the phase of the response near zero frequency becomes a
 * delay in samples at the higher rate.
 */
#include "dsp/filters/PolyphaseIIR2XResampler.h"
#include "foundation/MathConstants.h"

#include "dsp/filters/PolyphaseIIRDesign.h"
#include "dsp/filters/PolyphaseIIRPolynomial.h"

#include <cmath>
#include <utility>

namespace Vantor
{

template <typename SampleType>
void BasePolyphaseIIR2XResampler<SampleType>::buildTransferFunction(int n, const double* path0, const double* path1,
                                                                    double* denominator, double* numerator)
{
    using Poly = Polynomial<double>;

    // Each path is a product of (a + z^-2) / (1 + a z^-2); path 1 is one sample later.
    const auto buildPath = [n](const double* path, Poly start)
    {
        Poly num = std::move(start), den = Poly::one();
        for (int i = 0; i < n; ++i)
        {
            num = Poly::multiply(num, Poly({ path[i], 0.0, 1.0 }));
            den = Poly::multiply(den, Poly({ 1.0, 0.0, path[i] }));
        }
        return std::make_pair(num, den);
    };

    const auto [n0, d0] = buildPath(path0, Poly::one());
    const auto [n1, d1] = buildPath(path1, Poly({ 0.0, 1.0 }));
    // n0/d0 + n1/d1 over the common denominator d0 d1. The sum is left unhalved, which doubles the
    // gain but leaves the phase, and so the delay, unchanged.
    const Poly num = Poly::add(Poly::multiply(n0, d1), Poly::multiply(n1, d0));
    const Poly den = Poly::multiply(d0, d1);

    // The extra delay of path 1 gives the numerator degree 4n + 1, while the denominator stops at
    // 4n and is padded with a zero.
    const int size = 4 * n + 2;
    const double scale = den[0];
    for (int i = 0; i < size; ++i)
    {
        numerator[i] = i <= num.getDegree() ? num[i] / scale : 0.0;
        denominator[i] = i <= den.getDegree() ? den[i] / scale : 0.0;
    }
}

template <typename SampleType>
void BasePolyphaseIIR2XResampler<SampleType>::computeGroupDelay(float& groupDelay, const double* path0,
                                                                const double* path1, int n)
{
    if (n < 0)
        n = 0;
    const int size = 4 * n + 2;
    std::vector<double> denominator(static_cast<size_t>(size)), numerator(static_cast<size_t>(size));
    buildTransferFunction(n, path0, path1, denominator.data(), numerator.data());

    // The phase wraps at pi, so this frequency gives correct delays below 5000 samples.
    constexpr double frequency = 0.0001;
    const auto h = evaluateFrequencyResponse(denominator.data(), numerator.data(), size - 1, frequency, 1.0);
    groupDelay = static_cast<float>(-std::arg(h) / (2.0 * pi<double> * frequency));
}

template class BasePolyphaseIIR2XResampler<double>;

} // namespace Vantor
