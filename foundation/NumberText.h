#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Locale-free number text. The output of the formatters equals what the C
// library's printf gives in the "C" locale, and the readers accept what a
// standard stream extracts in the classic locale, whatever locale the host
// process has set.
namespace Vantor::NumberText
{
// printf-style formatting of one value: literal text and "%%" are copied, and
// every conversion (flags "-+ #0", width, precision, length modifiers; d i u o x X c,
// f F e E g G) formats the value. Integer conversions take the value at the
// width their length modifier names (none: 32 bits, "ll": 64 bits); a
// floating conversion of an integer formats it as a double and an integer
// conversion of a double truncates it. Unknown conversions are copied verbatim.
std::string formatInteger(int64_t value, const char* format);
std::string formatDouble(double value, const char* format);

struct IntParse
{
    int32_t value = 0;
    std::size_t consumed = 0; // bytes read, leading white space included
    bool ok = false;
};

struct DoubleParse
{
    double value = 0.0;
    std::size_t consumed = 0;
    bool ok = false;
};

// As `stream >> int`: white space skipped, optional sign, decimal digits.
// Out-of-range values fail and clamp to the 32-bit limits; no digits give 0.
IntParse parseInt(const char* text) noexcept;

// As `stream >> double`: white space, sign, digits, one '.', then an exponent
// after at least one digit. The characters taken must form a whole number
// ("1e" fails with 0); an overflowing value fails and clamps to the largest
// finite double, an underflowing one reads as its rounded value.
DoubleParse parseDouble(const char* text) noexcept;
} // namespace Vantor::NumberText
