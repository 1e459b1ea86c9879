#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Vantor
{

// exp(x) and exp(-x) of one argument.
struct ExponentialPair
{
    double value;
    double inverse;
};

// The exponentials of the diode and transistor laws, from one argument reduction without state: x = (32 m + j) ln2/32
// + r with |r| <= ln2/64, so exp(x) = 2^m 2^(j/32) exp(r) and exp(-x) = 2^(-m-1) 2^((32-j)/32) exp(-r), where exp(r)
// and exp(-r) are the even part of a short series plus and minus its odd part: no division, within a few ulp of
// std::exp. Beyond |x| = 708, where the scales would leave the double range (and for a number that is not one),
// std::exp answers.
namespace ExponentialReduction
{
// 2^(j/32) for j = 0 ... 32, correctly rounded.
constexpr double powersOfTwo[33] = {
    0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0, 0x1.172b83c7d517bp+0,
    0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0, 0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0,
    0x1.3dea64c123422p+0, 0x1.44e086061892dp+0, 0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0,
    0x1.6247eb03a5585p+0, 0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0, 0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0,
    0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0, 0x1.ae89f995ad3adp+0,
    0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0, 0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0,
    0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0, 0x1.0000000000000p+1
};
constexpr double stepsPerUnit = 0x1.71547652b82fep+5; // 32 / ln2
// ln2/32 in two parts: the first has few enough bits that its product with any step count in range is exact.
constexpr double stepHigh = 0x1.62e42fee00000p-6, stepLow = 0x1.a39ef35793c76p-38;
constexpr double roundingShift = 0x1.8p52; // adding it rounds to an integer
constexpr double range = 708.0;

// power times 2^exponent, by adding to its exponent field.
inline double scaled(double power, std::int64_t exponent) noexcept
{
    std::uint64_t bits;
    std::memcpy(&bits, &power, sizeof bits);
    bits += static_cast<std::uint64_t>(exponent) << 52;
    double result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

struct Reduced
{
    int steps;   // 32 m + j
    double even; // cosh(r)
    double odd;  // sinh(r)
};

inline Reduced reduce(double x) noexcept
{
    const double n = (x * stepsPerUnit + roundingShift) - roundingShift;
    const double r = (x - n * stepHigh) - n * stepLow;
    const double s = r * r;
    const double s2 = s * s;
    return { static_cast<int>(n), (1.0 + s * (1.0 / 2.0)) + s2 * (1.0 / 24.0 + s * (1.0 / 720.0)),
             r * ((1.0 + s * (1.0 / 6.0)) + s2 * (1.0 / 120.0)) };
}
} // namespace ExponentialReduction

inline double exponential(double x) noexcept
{
    using namespace ExponentialReduction;
    if (!(std::abs(x) <= range))
        return std::exp(x);
    const Reduced reduced = reduce(x);
    const int j = reduced.steps & 31, m = reduced.steps >> 5;
    return scaled(powersOfTwo[j], m) * (reduced.even + reduced.odd);
}

inline ExponentialPair exponentialPair(double x) noexcept
{
    using namespace ExponentialReduction;
    if (!(std::abs(x) <= range))
        return { std::exp(x), std::exp(-x) };
    const Reduced reduced = reduce(x);
    const int j = reduced.steps & 31, m = reduced.steps >> 5;
    return { scaled(powersOfTwo[j], m) * (reduced.even + reduced.odd),
             scaled(powersOfTwo[32 - j], -m - 1) * (reduced.even - reduced.odd) };
}

// ln(y) for y >= 1 to within 1.5e-4, for a solve's starting point: y = 2^e m with m in [1, 2), and ln(m) = 2 atanh(z)
// with z = (m - 1)/(m + 1) <= 1/3 to its third term.
inline double roughLogarithm(double y) noexcept
{
    std::uint64_t bits;
    std::memcpy(&bits, &y, sizeof bits);
    const int exponent = static_cast<int>(bits >> 52) - 1023;
    bits = (bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
    double m;
    std::memcpy(&m, &bits, sizeof m);
    const double z = (m - 1.0) / (m + 1.0), z2 = z * z;
    return exponent * 0x1.62e42fefa39efp-1 + 2.0 * z * (1.0 + z2 * (1.0 / 3.0 + z2 * (1.0 / 5.0)));
}

// The pair at x from the pair p at x - step: a step of at most 1/32 multiplies p by the even and odd parts of a
// seventh-order Taylor series of the step, exact to double precision there (the first term left out is below 3e-17
// of the result); a longer one takes the pair at x afresh. For the few iterates of one solve, where rounding has no
// room to pile up.
inline ExponentialPair exponentialPairStepped(const ExponentialPair& p, double step, double x) noexcept
{
    if (!(std::abs(step) <= 1.0 / 32.0))
        return exponentialPair(x);
    const double s2 = step * step;
    const double s4 = s2 * s2;
    const double even = (1.0 + s2 * (1.0 / 2.0)) + s4 * (1.0 / 24.0 + s2 * (1.0 / 720.0));
    const double odd = step * ((1.0 + s2 * (1.0 / 6.0)) + s4 * (1.0 / 120.0 + s2 * (1.0 / 5040.0)));
    return { p.value * (even + odd), p.inverse * (even - odd) };
}

} // namespace Vantor
