#pragma once

#include <cstdint>
#include <cstring>

namespace Vantor
{

// Whether a knob already stands where a value would put it: the same bits, so that 0 and -0 still count as a move
// (a network's formulas may tell them apart) and the coefficients it would work out are the ones it has.
inline bool isKnobAt(float position, float value) noexcept
{
    std::uint32_t a, b;
    std::memcpy(&a, &position, sizeof a);
    std::memcpy(&b, &value, sizeof b);
    return a == b;
}

} // namespace Vantor
