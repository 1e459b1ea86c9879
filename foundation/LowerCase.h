#pragma once

#include <cstdint>

namespace Vantor
{
// The lower-case partner of a code point from the system's fixed table of 669
// pairs; code points outside the table map to themselves.
uint32_t toLowerCaseCodePoint(uint32_t codePoint) noexcept;
} // namespace Vantor
