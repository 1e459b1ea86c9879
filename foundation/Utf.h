#pragma once

#include <cstdint>
#include <string>

namespace Vantor::Utf
{
// Number of continuation bytes that a first byte announces; stray continuation
// bytes (0x80..0xBF) count as single-byte code points.
inline int continuationBytesAfter(unsigned char lead) noexcept
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// Steps over one code point by the lead-byte table. A sequence cut short by the
// terminator stops on the terminator, so walks never leave the text.
inline const char* nextCodePoint(const char* p) noexcept
{
    if (*p == 0)
        return p;
    int steps = continuationBytesAfter(static_cast<unsigned char>(*p)) + 1;
    while (steps-- > 0 && *p != 0)
        ++p;
    return p;
}

// Walks `count` code points from `p`, stopping at the terminator.
inline const char* skipCodePoints(const char* p, int64_t count) noexcept
{
    for (; count > 0 && *p != 0; --count)
        p = nextCodePoint(p);
    return p;
}

int64_t countCodePoints(const char* text) noexcept;

// Whether at least `count` code points follow `p` (walks at most `count` steps).
bool hasCodePoints(const char* p, int64_t count) noexcept;

// The value of the code point that starts at `p`, gathered as the decoder does:
// missing continuation bytes end the gathering, 0xF8..0xFF give 0.
uint32_t codePointAt(const char* p) noexcept;

// Decodes up to the first 0 value (the terminator, a byte 0xF8..0xFF or an
// overlong NUL); overlong forms come out in shortest form.
std::u32string decode(const char* text);

// Whether decoding and encoding again would give the same bytes: every code point in
// shortest form, complete and at most U+10FFFF, no stray continuation bytes.
bool isNormalised(const char* text) noexcept;

// Encodes up to the first 0 code point. A value above 0x10FFFF has no encoding
// and becomes '?'.
std::string encode(const std::u32string& codePoints);

// The 1 to 4 bytes of one code point; empty above 0x10FFFF.
std::string encodeCodePoint(uint32_t codePoint);

std::u32string decodeUTF16(const char16_t* text);
std::u16string encodeUTF16(const std::u32string& codePoints);

// Structural check of lead and continuation bytes; no range check of values.
bool isValid(const char* data, int numBytes, bool nulOnlyAtEnd) noexcept;
} // namespace Vantor::Utf
