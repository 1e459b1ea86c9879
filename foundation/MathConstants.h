#pragma once

namespace Vantor
{

// Pi and the figures formed from it, each the value of T nearest the exact figure.
template <typename T>
constexpr T pi = static_cast<T>(3.141592653589793238462643383279502884L);
template <typename T>
constexpr T twoPi = static_cast<T>(6.283185307179586476925286766559005768L);
template <typename T>
constexpr T halfPi = static_cast<T>(1.570796326794896619231321691639751442L);
// The square root of one half.
template <typename T>
constexpr T sqrtHalf = static_cast<T>(0.707106781186547524400844362104849039L);

} // namespace Vantor
