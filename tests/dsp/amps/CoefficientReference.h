#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

// The stage networks' analog coefficients as a circuit description gives them, for the models' reference tests: the
// pots' tapers, a set of coefficients typed from the description, and the check of a network against it, which
// names the network and the coefficient (D for the denominator's, N for the numerator's, by power of s).
namespace CoefficientReference
{
inline float logTaper(float v)
{
    return std::clamp(v / (5.5f - 4.5f * v), 0.005f, 0.995f);
}

inline float linearTaper(float v)
{
    return std::clamp(v, 0.005f, 0.995f);
}

template <size_t n>
struct Coefficients
{
    std::array<double, n> den{}, num{};
};

// Each coefficient within a part in a billion.
template <typename Filter, size_t n>
void expectCoefficients(const Filter& filter, const Coefficients<n>& expected, const std::string& what)
{
    for (size_t k = 0; k < n; ++k)
    {
        EXPECT_NEAR(filter.analogDenominator[k], expected.den[k], 1e-9 * std::abs(expected.den[k]))
            << what << ", D" << k;
        EXPECT_NEAR(filter.analogNumerator[k], expected.num[k], 1e-9 * std::abs(expected.num[k])) << what << ", N" << k;
    }
}
} // namespace CoefficientReference
