#pragma once

#include <complex>
#include <vector>

namespace filtertest
{

// Complex coefficients (ascending) of leading times the product of (x - r) over the roots.
inline std::vector<std::complex<double>> expandComplex(const std::vector<std::complex<double>>& roots, double leading)
{
    std::vector<std::complex<double>> p{ leading };
    for (const auto& r : roots)
    {
        std::vector<std::complex<double>> q(p.size() + 1, 0.0);
        for (size_t i = 0; i < p.size(); ++i)
        {
            q[i + 1] += p[i];
            q[i] -= r * p[i];
        }
        p = q;
    }
    return p;
}

// The real parts of expandComplex: exact coefficients for real roots and conjugate pairs.
inline std::vector<double> expand(const std::vector<std::complex<double>>& roots, double leading)
{
    std::vector<double> real;
    for (const auto& c : expandComplex(roots, leading))
        real.push_back(c.real());
    return real;
}

// The polynomial c[0] + c[1] x + ... + c[order] x^order by Horner's scheme.
template <typename Coefficients>
std::complex<double> evaluate(const Coefficients& c, int order, std::complex<double> x)
{
    std::complex<double> sum = 0.0;
    for (int i = order; i >= 0; --i)
        sum = sum * x + static_cast<double>(c[i]);
    return sum;
}

} // namespace filtertest
