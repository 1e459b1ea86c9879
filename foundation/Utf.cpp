/*
 * Converts text between UTF-8 bytes, code points and UTF-16 units, and checks UTF-8 bytes for
 * form. The walks over NUL-terminated text advance with nextCodePoint and read values with
 * codePointAt, which tolerates malformed input, so decode accepts any bytes and isNormalised tells
 * whether they would survive a round trip. Both encoders to UTF-8 share appendEncoded and keep its
 * input at or below 0x10FFFF. Only isValid works on a byte count instead of a terminator.
 */
#include "foundation/Utf.h"

#include <cstddef>

namespace Vantor::Utf
{
namespace
{
bool isContinuation(unsigned char byte) noexcept
{
    return (byte & 0xC0) == 0x80;
}

// Splits the value into groups of six bits from the low end, the rest going into the lead byte:
// 0x20AC becomes E2 82 AC. Callers must keep cp at or below 0x10FFFF, since the last branch takes
// whatever is left. Surrogate values are not singled out and come out as three bytes.
void appendEncoded(std::string& out, uint32_t cp)
{
    if (cp < 0x80)
    {
        out += static_cast<char>(cp);
    }
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
} // namespace

int64_t countCodePoints(const char* text) noexcept
{
    int64_t count = 0;
    for (const char* p = text; *p != 0; p = nextCodePoint(p))
        ++count;
    return count;
}

bool hasCodePoints(const char* p, int64_t count) noexcept
{
    for (; count > 0; --count)
    {
        // Reaching the terminator with steps still to go means too few code points; a count of
        // zero or less never gets here and gives true.
        if (*p == 0)
            return false;
        p = nextCodePoint(p);
    }
    return true;
}

uint32_t codePointAt(const char* p) noexcept
{
    const auto lead = static_cast<unsigned char>(*p);
    const int n = continuationBytesAfter(lead);
    if (n == 0)
        return lead;
    if (n > 3)
        return 0;

    // Indexed by the number of continuation bytes, each mask keeps the value bits of the lead. For
    // E2 82 AC, n is 2 and the value goes from 2 to 130 to 8364, which is 0x20AC.
    static constexpr unsigned char leadMasks[] = { 0, 0x1F, 0x0F, 0x07 };
    uint32_t value = lead & leadMasks[n];
    for (int i = 1; i <= n; ++i)
    {
        const auto byte = static_cast<unsigned char>(p[i]);
        // The terminator is no continuation byte either, so a sequence cut short never makes this
        // loop read past the text.
        if (!isContinuation(byte))
            break;
        value = value * 64 + (byte & 0x3F);
    }
    return value;
}

std::u32string decode(const char* text)
{
    std::u32string out;
    for (const char* p = text; *p != 0; p = nextCodePoint(p))
    {
        const uint32_t cp = codePointAt(p);
        if (cp == 0)
            break;
        out += static_cast<char32_t>(cp);
    }
    return out;
}

bool isNormalised(const char* text) noexcept
{
    for (const char* p = text; *p != 0;)
    {
        const uint32_t cp = codePointAt(p);
        const char* next = nextCodePoint(p);
        const std::ptrdiff_t numBytes = next - p;
        // A step covers at least one byte, so a shortest length of 0 rejects the values that
        // cannot be encoded again. C1 81 yields 65, which needs one byte but took two; a stray
        // 0x80 yields 128, which needs two but took one.
        const std::ptrdiff_t shortest = cp == 0 || cp > 0x10FFFF ? 0
                                        : cp < 0x80              ? 1
                                        : cp < 0x800             ? 2
                                        : cp < 0x10000           ? 3
                                                                 : 4;
        // The announced length has to be tested as well: E2 82 before the terminator yields 130
        // from two bytes, which looks shortest although the lead promised three.
        if (numBytes != shortest || numBytes != continuationBytesAfter(static_cast<unsigned char>(*p)) + 1)
            return false;
        for (const char* c = p + 1; c != next; ++c)
            if (!isContinuation(static_cast<unsigned char>(*c)))
                return false;
        p = next;
    }
    return true;
}

std::string encode(const std::u32string& codePoints)
{
    std::string out;
    out.reserve(codePoints.size());
    for (const char32_t cp : codePoints)
    {
        if (cp == 0)
            break;
        appendEncoded(out, cp <= 0x10FFFF ? static_cast<uint32_t>(cp) : static_cast<uint32_t>('?'));
    }
    return out;
}

std::string encodeCodePoint(uint32_t codePoint)
{
    std::string out;
    if (codePoint <= 0x10FFFF)
        appendEncoded(out, codePoint);
    return out;
}

std::u32string decodeUTF16(const char16_t* text)
{
    std::u32string out;
    for (const char16_t* p = text; *p != 0; ++p)
    {
        const uint32_t unit = *p;
        // A high surrogate takes the next unit with it, whatever that is; a high
        // surrogate right before the terminator stands alone.
        if (unit >= 0xD800 && unit <= 0xDBFF && p[1] != 0)
        {
            const int32_t next = *++p;
            // D83D DE00 gives 0x3D * 0x400 + 0x200 + 0x10000, which is 0x1F600. The arithmetic is
            // signed because the second unit may lie below 0xDC00.
            out += static_cast<char32_t>(static_cast<int32_t>(unit - 0xD800) * 0x400 + (next - 0xDC00) + 0x10000);
        }
        else
        {
            out += static_cast<char32_t>(unit);
        }
    }
    return out;
}

std::u16string encodeUTF16(const std::u32string& codePoints)
{
    std::u16string out;
    out.reserve(codePoints.size());
    for (const char32_t cp : codePoints)
    {
        if (cp == 0)
            break;
        if (cp < 0x10000)
        {
            out += static_cast<char16_t>(cp);
        }
        else
        {
            // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset in the same addition:
            // 0x1F600 gives 0x7D + 0xD7C0 = 0xD83D, then 0xDE00.
            out += static_cast<char16_t>((cp >> 10) + 0xD7C0);
            out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        }
    }
    return out;
}

bool isValid(const char* data, int numBytes, bool nulOnlyAtEnd) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    int remaining = numBytes;
    while (remaining > 0)
    {
        const unsigned char lead = *bytes;
        // A NUL ends the check early with success, unless nulOnlyAtEnd is set and at least one
        // more byte follows it.
        if (lead == 0)
            return !(nulOnlyAtEnd && remaining >= 2);
        if (lead >= 0xFC)
            return false;

        const int n = continuationBytesAfter(lead);
        // Tested before the continuation bytes are read, so the loop below stays inside the given
        // block.
        if (n + 1 > remaining)
            return false;
        for (int i = 1; i <= n; ++i)
            if (!isContinuation(bytes[i]))
                return false;

        bytes += n + 1;
        remaining -= n + 1;
    }
    return true;
}
} // namespace Vantor::Utf
