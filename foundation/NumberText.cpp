/*
 * Formats one number through a printf-style template and parses integers and doubles from text.
 * For output, format copies plain characters, readConversion fills a Conversion for each '%',
 * appendInteger or appendDouble makes the digits, and appendField adds sign, prefix and padding.
 * For input, parseInt and parseDouble skip white space and report how many characters they
 * consumed, so a caller can tell whether the whole text was a number. Digits pass through
 * std::to_chars and std::from_chars, which ignore the locale, so the decimal point is '.'
 * everywhere.
 */
#include "foundation/NumberText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <limits>
#include <type_traits>

namespace Vantor::NumberText
{
namespace
{
// Only none, h and hh narrow the value in appendInteger; l and ll keep all 64 bits, and
// readConversion maps j, z and t to ll.
enum class Length
{
    none,
    hh,
    h,
    l,
    ll
};

struct Conversion
{
    bool leftAlign = false, plusSign = false, spaceSign = false, alternate = false, zeroPad = false;
    int width = 0;
    // -1 means no precision was given, which differs from 0: "%f" gets six decimals, "%.0f" none.
    int precision = -1;
    Length length = Length::none;
    char type = 0;
};

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// Moves p past all the digits but stops adding them once the value has six, so "12345678" gives
// 123456 and int cannot overflow. Without digits the result is 0, which makes "%.f" the same as
// "%.0f".
int readDecimal(const char*& p) noexcept
{
    int value = 0;
    while (isDigit(*p))
    {
        if (value < 100000)
            value = value * 10 + (*p - '0');
        ++p;
    }
    return value;
}

// Reads one conversion after its '%'; false (and `p` untouched) when it is not one we know.
bool readConversion(const char*& p, Conversion& c) noexcept
{
    const char* q = p;
    // Flags may come in any order and repeat. A '0' here is a flag, not part of the width: "%08d"
    // sets zeroPad and then reads width 8.
    for (;; ++q)
    {
        if (*q == '-')
            c.leftAlign = true;
        else if (*q == '+')
            c.plusSign = true;
        else if (*q == ' ')
            c.spaceSign = true;
        else if (*q == '#')
            c.alternate = true;
        else if (*q == '0')
            c.zeroPad = true;
        else
            break;
    }
    c.width = readDecimal(q);
    if (*q == '.')
    {
        ++q;
        c.precision = readDecimal(q);
    }
    if (*q == 'h')
        c.length = (*++q == 'h') ? (++q, Length::hh) : Length::h;
    else if (*q == 'l')
        c.length = (*++q == 'l') ? (++q, Length::ll) : Length::l;
    else if (*q == 'j' || *q == 'z' || *q == 't')
        c.length = (++q, Length::ll);

    // strchr also finds the terminating zero, so the end of the template has to be ruled out
    // first.
    if (*q == 0 || std::strchr("diuoxXcfFeEgG", *q) == nullptr)
        return false;
    c.type = *q++;
    p = q;
    return true;
}

void toUpper(std::string& text)
{
    for (auto& ch : text)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
}

// Joins sign, prefix and digits and pads them to the field width.
void appendField(std::string& out, const Conversion& c, const std::string& sign, const std::string& prefix,
                 const std::string& digits, bool zeroPadAllowed)
{
    const std::size_t used = sign.size() + prefix.size() + digits.size();
    const std::size_t pad =
        c.width > 0 && static_cast<std::size_t>(c.width) > used ? static_cast<std::size_t>(c.width) - used : 0;
    // Left alignment overrides zero padding. Zeros go between the sign or prefix and the digits:
    // -42 in width 6 is "-00042" with zeros and "   -42" with spaces.
    if (c.leftAlign)
    {
        out += sign + prefix + digits;
        out.append(pad, ' ');
    }
    else if (c.zeroPad && zeroPadAllowed)
    {
        out += sign + prefix;
        out.append(pad, '0');
        out += digits;
    }
    else
    {
        out.append(pad, ' ');
        out += sign + prefix + digits;
    }
}

std::string signFor(bool negative, const Conversion& c)
{
    if (negative)
        return "-";
    if (c.plusSign)
        return "+";
    if (c.spaceSign)
        return " ";
    return {};
}

template <typename T>
std::string digitsOf(T value, int base)
{
    // Room for 64 binary digits and a sign, so a 64-bit value fits in any base and the conversion
    // cannot fail.
    char buffer[72];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, base);
    return std::string(buffer, result.ptr);
}

void appendInteger(std::string& out, const Conversion& c, int64_t value)
{
    if (c.type == 'c')
    {
        appendField(out, c, {}, {}, std::string(1, static_cast<char>(value)), false);
        return;
    }

    const bool isSigned = c.type == 'd' || c.type == 'i';
    bool negative = false;
    std::string digits;
    if (isSigned)
    {
        // Narrows the value as printf would for the given length: 300 under "%hhd" prints 44, and
        // 4294967301 under "%d" prints 5.
        int64_t v = value;
        switch (c.length)
        {
            case Length::hh:
                v = static_cast<int8_t>(value);
                break;
            case Length::h:
                v = static_cast<int16_t>(value);
                break;
            case Length::none:
                v = static_cast<int32_t>(value);
                break;
            default:
                break;
        }
        negative = v < 0;
        // Negating in unsigned arithmetic keeps the lowest int64_t defined; its magnitude,
        // 9223372036854775808, has no signed 64-bit form.
        const uint64_t magnitude =
            negative ? static_cast<uint64_t>(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        digits = digitsOf(magnitude, 10);
    }
    else
    {
        uint64_t v = static_cast<uint64_t>(value);
        switch (c.length)
        {
            case Length::hh:
                v = static_cast<uint8_t>(value);
                break;
            case Length::h:
                v = static_cast<uint16_t>(value);
                break;
            case Length::none:
                v = static_cast<uint32_t>(value);
                break;
            default:
                break;
        }
        digits = digitsOf(v, c.type == 'o' ? 8 : c.type == 'u' ? 10 : 16);
    }

    // Noted before the precision rules change the digits, because the "0x" prefix below still
    // depends on it.
    const bool isZero = digits == "0";
    if (c.precision == 0 && isZero)
        digits.clear();
    if (c.precision > 0 && digits.size() < static_cast<std::size_t>(c.precision))
        digits.insert(0, static_cast<std::size_t>(c.precision) - digits.size(), '0');

    std::string prefix;
    // Runs after the precision padding, so a zero is added only if none leads already: 8 gives
    // "010" under "%#o" and "0010" under "%#.4o".
    if (c.alternate && c.type == 'o' && (digits.empty() || digits[0] != '0'))
        digits.insert(0, 1, '0');
    if (c.alternate && (c.type == 'x' || c.type == 'X') && !isZero)
        prefix = "0x";
    if (c.type == 'X')
    {
        toUpper(digits);
        toUpper(prefix);
    }

    // A given precision turns zero padding off: 5 under "%08.3d" is "005" after five spaces.
    appendField(out, c, isSigned ? signFor(negative, c) : std::string(), prefix, digits, c.precision < 0);
}

std::string toChars(double magnitude, std::chars_format format, int precision)
{
    // The largest double has 309 digits before the point; 400 leaves room for them, the point and
    // an exponent on top of the requested decimals.
    std::string buffer(static_cast<std::size_t>(precision) + 400, '\0');
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, format, precision);
    buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
    return buffer;
}

// Reads the signed number after the 'e': "1.5e+03" gives 3.
int decimalExponentOf(const std::string& scientific)
{
    const auto e = scientific.find('e');
    return e == std::string::npos ? 0 : std::atoi(scientific.c_str() + e + 1);
}

// Removes zeros at the end of the fraction, before any exponent, and the point too if nothing is
// left after it: "1.500e+10" becomes "1.5e+10", "2.000" becomes "2". Text without a point, such as
// "100", is unchanged.
void dropTrailingZeros(std::string& text)
{
    const auto point = text.find('.');
    if (point == std::string::npos)
        return;
    const auto e = text.find('e');
    const std::size_t end = e == std::string::npos ? text.size() : e;
    std::size_t keep = end;
    while (keep > point + 1 && text[keep - 1] == '0')
        --keep;
    if (keep == point + 1)
        --keep;
    text.erase(keep, end - keep);
}

// The digits of a finite, non-negative value for one of f, e or g (lower case).
std::string floatingDigits(double magnitude, const Conversion& c)
{
    const int precision = c.precision < 0 ? 6 : c.precision;
    const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(c.type)));

    if (type == 'f' || type == 'e')
    {
        std::string digits =
            toChars(magnitude, type == 'f' ? std::chars_format::fixed : std::chars_format::scientific, precision);
        // With no decimals the scientific form has one digit before its 'e', so the point goes in
        // at index 1: "3.e+00".
        if (c.alternate && precision == 0)
            digits.insert(type == 'f' ? digits.size() : 1, 1, '.');
        return digits;
    }

    // %g: the exponent of the %e form picks between the fixed and the scientific form.
    const int significant = precision == 0 ? 1 : precision;
    // The exponent is taken after rounding, which can raise it: 999999.9 with six digits becomes
    // 1.00000e+06 and so prints as "1e+06".
    const std::string scientific = toChars(magnitude, std::chars_format::scientific, significant - 1);
    const int exponent = decimalExponentOf(scientific);
    // The number of decimals cannot be negative here, as exponent < significant. For 0.0001 it is
    // 6 - 1 + 4 = 9, giving "0.000100000", which is then trimmed to "0.0001"; 0.00001 prints as
    // "1e-05".
    std::string digits = (exponent < significant && exponent >= -4)
                             ? toChars(magnitude, std::chars_format::fixed, significant - 1 - exponent)
                             : scientific;
    if (!c.alternate)
        dropTrailingZeros(digits);
    else if (digits.find('.') == std::string::npos)
        digits.insert(digits.find('e') == std::string::npos ? digits.size() : 1, 1, '.');
    return digits;
}

void appendDouble(std::string& out, const Conversion& c, double value)
{
    // signbit also catches negative zero, which prints as "-0.000000" under "%f". The digits come
    // from the magnitude, so the sign appears once.
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    const bool finite = std::isfinite(value);

    std::string digits = std::isnan(value) ? "nan" : std::isinf(value) ? "inf" : floatingDigits(magnitude, c);
    if (std::isupper(static_cast<unsigned char>(c.type)))
        toUpper(digits);
    // "nan" and "inf" are padded with spaces even when the zero flag is set.
    appendField(out, c, signFor(negative, c), {}, digits, finite);
}

int64_t truncatedToInteger(double value) noexcept
{
    // Just under 2^63, since converting a double outside the int64_t range is undefined. Larger
    // values are clamped to this limit, and NaN becomes 0.
    constexpr double limit = 9.2e18;
    return std::isnan(value) ? 0 : static_cast<int64_t>(std::fmax(-limit, std::fmin(limit, value)));
}

bool isIntegerType(char type) noexcept
{
    return std::strchr("diuoxXc", type) != nullptr;
}

// Each conversion in the template receives the same value, so "%d %x" with 255 gives "255 ff".
template <typename Value>
std::string format(const char* format, Value value)
{
    std::string out;
    for (const char* p = format; *p != 0;)
    {
        if (*p != '%')
        {
            out += *p++;
            continue;
        }
        ++p;
        if (*p == '%')
        {
            out += *p++;
            continue;
        }
        Conversion c;
        // p has not moved, so an unknown conversion comes out as it was written: "%q" stays "%q".
        if (!readConversion(p, c))
        {
            out += '%';
            continue;
        }
        if (isIntegerType(c.type))
        {
            if constexpr (std::is_floating_point_v<Value>)
                appendInteger(out, c, truncatedToInteger(value));
            else
                appendInteger(out, c, value);
        }
        else
        {
            appendDouble(out, c, static_cast<double>(value));
        }
    }
    return out;
}

bool isStreamSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Decimal exponent of the first significant digit of an out-of-range number
// (digits with an optional point, then an optional exponent): positive means
// overflow, otherwise underflow. Saturates far beyond the double range.
int64_t decimalExponentOf(const char* mantissa, const char* mantissaEnd) noexcept
{
    // Counts the digits before the point from the first non-zero one, or minus the zeros that
    // follow the point: "123.4" gives 3, "0.001" gives -2. With "e400" the latter comes to 398, an
    // overflow.
    int64_t position = 0;
    bool significant = false, afterPoint = false;
    for (const char* d = mantissa; d != mantissaEnd; ++d)
    {
        if (*d == '.')
            afterPoint = true;
        else if (!significant && *d == '0')
            position -= afterPoint ? 1 : 0;
        else if (!afterPoint)
            ++position, significant = true;
        else
            significant = true;
    }

    int64_t exponent = 0;
    const char* e = mantissaEnd;
    if (*e == 'e' || *e == 'E')
    {
        ++e;
        const bool negative = *e == '-';
        if (*e == '+' || *e == '-')
            ++e;
        // The cap keeps a very long exponent from overflowing the sum.
        for (; isDigit(*e); ++e)
            exponent = std::min<int64_t>(exponent * 10 + (*e - '0'), 1000000);
        exponent = negative ? -exponent : exponent;
    }
    return position + exponent;
}
} // namespace

std::string formatInteger(int64_t value, const char* fmt)
{
    return format(fmt, value);
}

std::string formatDouble(double value, const char* fmt)
{
    return format(fmt, value);
}

IntParse parseInt(const char* text) noexcept
{
    IntParse result;
    const char* p = text;
    while (isStreamSpace(*p))
        ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;

    const char* digits = p;
    int64_t magnitude = 0;
    bool overflow = false;
    for (; isDigit(*p); ++p)
    {
        magnitude = magnitude * 10 + (*p - '0');
        // Capping at 2^32 prevents overflow while the remaining digits are still consumed. The cap
        // lies outside the int32_t range, so "99999999999" ends as 2147483647 with ok false and
        // consumed 11.
        if (magnitude > static_cast<int64_t>(1) << 32)
        {
            overflow = true;
            magnitude = static_cast<int64_t>(1) << 32;
        }
    }
    result.consumed = static_cast<std::size_t>(p - text);
    if (p == digits)
        return result;

    const int64_t value = negative ? -magnitude : magnitude;
    constexpr auto lowest = std::numeric_limits<int32_t>::min();
    constexpr auto highest = std::numeric_limits<int32_t>::max();
    overflow = overflow || value < lowest || value > highest;
    result.value = static_cast<int32_t>(value < lowest ? lowest : value > highest ? highest : value);
    result.ok = !overflow;
    return result;
}

DoubleParse parseDouble(const char* text) noexcept
{
    DoubleParse result;
    const char* p = text;
    while (isStreamSpace(*p))
        ++p;

    // Gather the characters a stream takes for a floating-point number.
    const char* start = p;
    if (*p == '+' || *p == '-')
        ++p;
    const char* mantissa = p;
    bool seenDigit = false, seenPoint = false;
    for (;; ++p)
    {
        if (isDigit(*p))
            seenDigit = true;
        else if (*p == '.' && !seenPoint)
            seenPoint = true;
        else
            break;
    }
    const char* mantissaEnd = p;
    // An 'e' is taken even when no digits follow; from_chars then stops before it and the text is
    // refused, so "2e+" does not read as 2.
    if (seenDigit && (*p == 'e' || *p == 'E'))
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        while (isDigit(*p))
            ++p;
    }
    result.consumed = static_cast<std::size_t>(p - text);

    // from_chars takes no '+'; the gathered characters must convert whole.
    const char* first = *start == '+' ? start + 1 : start;
    double value = 0.0;
    // Only digits, a point and an exponent were gathered, so for "inf" or "nan" the range is empty
    // and from_chars reports an invalid argument.
    const auto converted = std::from_chars(first, p, value, std::chars_format::general);
    if (converted.ptr != p || (converted.ec != std::errc() && converted.ec != std::errc::result_out_of_range))
        return result;

    if (converted.ec == std::errc::result_out_of_range)
    {
        const bool negative = *start == '-';
        // from_chars leaves value untouched when out of range and does not say on which side.
        // "1e400" yields the largest double without setting ok, while "1e-400" counts as a valid
        // zero that keeps its sign.
        if (decimalExponentOf(mantissa, mantissaEnd) > 0)
        {
            result.value = negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
            return result;
        }
        value = negative ? -0.0 : 0.0;
    }

    result.value = value;
    result.ok = true;
    return result;
}
} // namespace Vantor::NumberText
