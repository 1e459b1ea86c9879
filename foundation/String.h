#pragma once

#include "foundation/CharPointer.h"

#include <cstdint>
#include <string>
#include <type_traits>

namespace Vantor
{
// Immutable UTF-8 text in a shared, reference-counted buffer, with its length in code points.
//
// A default String is null (no buffer), which differs from the empty String. Indices and
// lengths count code points; only getNumBytes counts bytes. Operations that read the text
// require a non-null String; construction, copying, the tests, comparison and
// concatenation with an empty right operand accept the null String.
//
// Numbers are written as printf writes them in the "C" locale, whatever locale the process
// has set, and a double equal to 0 is written "0" whatever the format.
class String
{
public:
    // The null String.
    String() noexcept = default;

    // Normalised UTF-8: decoded to code points and encoded again, so malformed sequences
    // take their decoded form and the text ends at a byte 0xF8..0xFF or an overlong NUL.
    // A null pointer gives the null String.
    String(const char* utf8);

    static String fromStdString(const std::string& utf8);

    // The bytes from start up to, not including, end, copied verbatim (not normalised).
    String(const char* data, int64_t start, int64_t end);

    // The UTF-8 encoding of one code point (not normalised); above 0x10FFFF "?".
    explicit String(int codePoint);

    // One code point encoded and then normalised: 0 gives the empty String, a value above
    // 0x10FFFF gives "?", surrogates are encoded like any other three-byte value.
    static String fromCodePoint(uint32_t codePoint);

    // "true"/"false" with asWords, else "1"/"0".
    String(bool value, bool asWords);

    // An integer written with a printf-style format ("%i", "%u", "%lld", "%llu", ...).
    template <typename Integer,
              std::enable_if_t<std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>, int> = 0>
    String(Integer value, const char* format) : String(fromFormattedInteger(static_cast<int64_t>(value), format))
    {
    }

    // A number written with a printf-style format ("%f", "%.2f"); a value equal to 0 gives "0".
    String(double value, const char* format);
    String(float value, const char* format);

    // Zero-terminated UTF-16 (a high surrogate takes the following unit with it), keeping
    // the code points from startIndex on.
    static String fromUTF16(const char16_t* text, int64_t startIndex = 0);

    String(const String& other) noexcept;
    String(String&& other) noexcept;
    String& operator=(const String& other) noexcept;
    String& operator=(String&& other) noexcept;
    ~String();

    bool isNull() const noexcept { return buffer == nullptr; }
    bool isEmpty() const noexcept { return numCodePoints <= 0; }
    bool isNullOrEmpty() const noexcept { return isNull() || isEmpty(); }

    // Number of code points; 0 for the null String.
    int64_t length() const noexcept { return numCodePoints; }

    // The NUL-terminated bytes, or null for the null String.
    const char* toRawUTF8() const noexcept { return buffer != nullptr ? buffer->getText() : nullptr; }

    int64_t getNumBytes(bool includeTerminator) const noexcept { return buffer->getNumBytes(includeTerminator); }

    uint32_t getCodePointAt(int64_t index) const noexcept { return buffer->getCodePointAt(index); }

    // h * 31 + byte over the UTF-8 bytes taken as signed, wrapping in 32 bits.
    int32_t hashCode() const noexcept;

    // Byte equality; false when either side is null.
    bool operator==(const String& other) const noexcept;
    bool operator!=(const String& other) const noexcept { return !operator==(other); }

    // Equality of the lower-case forms; false when either side is null.
    bool equalsIgnoreCase(const String& other) const;

    // First code-point index at or after from where other occurs, or -1; the empty String
    // is never found.
    int64_t indexOf(const String& other, int64_t from = 0) const noexcept;
    int64_t lastIndexOf(const String& other) const noexcept;

    bool contains(const String& other, int64_t from = 0) const noexcept { return indexOf(other, from) >= 0; }
    bool contains(uint32_t codePoint, int64_t from = 0) const;

    // Whether the text from code point position on begins with the whole of other.
    bool matchesAt(const String& other, int64_t position) const noexcept;

    bool endsWith(const String& other) const noexcept;
    bool endsWith(uint32_t codePoint) const;
    bool startsWith(uint32_t codePoint) const;

    // Code points start up to, not including, end; never null.
    String substring(int64_t start, int64_t end) const;
    String substring(int64_t start) const;

    // Without every leading and trailing occurrence of the code point.
    String trim(uint32_t codePoint) const;

    // The text before the first occurrence of other (followed by other when inclusive);
    // this String itself when other does not occur.
    String upTo(const String& other, bool inclusive) const;

    // Every occurrence of find replaced by replacement, left to right without overlap;
    // inserted text is not searched again. This String itself when find does not occur or
    // equals replacement.
    String replace(const String& find, const String& replacement) const;

    // Every byte equal to oldChar becomes newChar (ASCII characters only).
    String replace(char oldChar, char newChar) const;

    String toLowerCase() const;

    // This text followed by right's; this String itself when right is empty or null.
    String operator+(const String& right) const;
    String operator+(const char* right) const { return operator+(String(right)); }
    String operator+(int right) const { return operator+(String(right, "%i")); }
    String operator+(const char16_t* right) const { return operator+(fromUTF16(right)); }

    // As operator+, but a null right operand is written "<null>".
    String concat(const String& right) const;

    // The leading decimal integer (white space, sign, digits), as a stream reads it; 0 when
    // the text does not begin with one, clamped to the 32-bit range.
    int getIntValue() const noexcept;

    // The leading decimal number (sign, digits, fraction, exponent), as a stream reads it;
    // 0.0 when nothing can be read.
    double getDoubleValue() const noexcept;

    std::string toStdString() const { return buffer != nullptr ? std::string(buffer->getText()) : std::string(); }

    static std::u32string decodeUTF8(const char* text);
    static std::string encodeUTF8(const std::u32string& codePoints);
    static std::u16string encodeUTF16(const std::u32string& codePoints);

    // The 1 to 4 bytes of one code point; empty above 0x10FFFF.
    static std::string encodeCodePoint(uint32_t codePoint);

    // Process-wide constants.
    static const String& getNull() noexcept;
    static const String& getEmpty();

private:
    static String fromFormattedInteger(int64_t value, const char* format);

    // Takes over a NUL-terminated text from the C heap.
    static String adopt(char* text);
    static String copyOfBytes(const char* begin, const char* end);

    CharPointer<0>* buffer = nullptr;
    int64_t numCodePoints = 0;
};
} // namespace Vantor
