/*
 * Turns values and text into raw bytes. The single-value write overloads go through writeValue and
 * text goes through writeText, and both end in the raw write a derived class supplies. The <<
 * operators first build a String and send it through writeText, so a number becomes its text there
 * but its bytes in write. Nothing here sets the status, so a derived class has to record failures
 * itself for users of <<, who get no result back.
 */
#include "foundation/OutputStream.h"

#include <cstring>
#include <string>

namespace Vantor
{
bool OutputStream::write(const char* text)
{
    // A null text succeeds without reaching the raw write; an empty one still calls it with a
    // count of 0.
    return text == nullptr || write(static_cast<const void*>(text), static_cast<int64_t>(std::strlen(text)));
}

bool OutputStream::write(char16_t value)
{
    return writeValue(value);
}
bool OutputStream::write(char value)
{
    return writeValue(value);
}
bool OutputStream::write(unsigned char value)
{
    return writeValue(value);
}
bool OutputStream::write(double value)
{
    return writeValue(value);
}
bool OutputStream::write(float value)
{
    return writeValue(value);
}
bool OutputStream::write(uint64_t value)
{
    return writeValue(value);
}
bool OutputStream::write(int64_t value)
{
    return writeValue(value);
}
bool OutputStream::write(uint32_t value)
{
    return writeValue(value);
}
bool OutputStream::write(int32_t value)
{
    return writeValue(value);
}
bool OutputStream::write(uint16_t value)
{
    return writeValue(value);
}
bool OutputStream::write(int16_t value)
{
    return writeValue(value);
}
bool OutputStream::write(bool value)
{
    return writeValue(static_cast<unsigned char>(value ? 1 : 0));
}

bool OutputStream::writeText(const String& text)
{
    return writeText(text, false, false);
}

bool OutputStream::writeText(const String& text, bool asUTF16, bool writeByteOrderMark)
{
    if (text.isNull())
        return true;

    if (asUTF16)
    {
        // The cast picks the two-byte overload; a bare 0xFEFF is an int and would go out as four
        // bytes.
        if (writeByteOrderMark && !write(static_cast<uint16_t>(0xFEFF)))
            return false;

        char32_t previous = 0;

        for (const char32_t codePoint : String::decodeUTF8(text.toRawUTF8()))
        {
            // previous holds the last code point of the source, not the CR added here, so two LFs
            // in a row each get their own CR.
            if (codePoint == U'\n' && previous != U'\r' && !write(u'\r'))
                return false;

            if (codePoint > 0xFFFF)
            {
                // Splits a code point above 0xFFFF into a surrogate pair: U+1F600 has offset
                // 0xF600, giving 0xD83D and then 0xDE00.
                const char32_t offset = codePoint - 0x10000;

                if (!write(static_cast<char16_t>(0xD800 + (offset >> 10))) ||
                    !write(static_cast<char16_t>(0xDC00 + (offset & 0x3FF))))
                    return false;
            }
            else if (!write(static_cast<char16_t>(codePoint)))
            {
                return false;
            }

            previous = codePoint;
        }

        return true;
    }

    const char* bytes = text.toRawUTF8();
    const int64_t numBytes = text.getNumBytes(false);
    // Start of the bytes not yet written; they go out in runs instead of one at a time.
    int64_t runStart = 0;

    for (int64_t i = 0; i < numBytes; ++i)
    {
        // Bytes of multi-byte UTF-8 sequences are all 0x80 or above, so a plain byte test finds
        // only real LFs.
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
        {
            if (!write(static_cast<const void*>(bytes + runStart), i - runStart) ||
                !write(static_cast<const void*>("\r\n"), 2))
                return false;

            // Steps over the LF, which the CR LF above has replaced: "a\nb" goes out as "a", CR
            // LF, "b".
            runStart = i + 1;
        }
    }

    return write(static_cast<const void*>(bytes + runStart), numBytes - runStart);
}

OutputStream& OutputStream::operator<<(const String& text)
{
    writeText(text);
    return *this;
}
OutputStream& OutputStream::operator<<(const char* text)
{
    writeText(String(text));
    return *this;
}
OutputStream& OutputStream::operator<<(char16_t value)
{
    writeText(String(static_cast<int>(value), "%i"));
    return *this;
}
OutputStream& OutputStream::operator<<(char value)
{
    // Going through unsigned char keeps bytes above 127 positive: 0xE9 becomes 233, even where
    // char is signed.
    writeText(String(static_cast<int>(static_cast<unsigned char>(value))));
    return *this;
}
OutputStream& OutputStream::operator<<(unsigned char value)
{
    writeText(String(static_cast<int>(value)));
    return *this;
}
OutputStream& OutputStream::operator<<(double value)
{
    writeText(String(value, "%f"));
    return *this;
}
OutputStream& OutputStream::operator<<(float value)
{
    writeText(String(value, "%f"));
    return *this;
}
OutputStream& OutputStream::operator<<(uint64_t value)
{
    writeText(String(value, "%llu"));
    return *this;
}
OutputStream& OutputStream::operator<<(int64_t value)
{
    writeText(String(value, "%lld"));
    return *this;
}
OutputStream& OutputStream::operator<<(uint32_t value)
{
    writeText(String(value, "%llu"));
    return *this;
}
OutputStream& OutputStream::operator<<(int32_t value)
{
    writeText(String(value, "%lld"));
    return *this;
}
OutputStream& OutputStream::operator<<(uint16_t value)
{
    writeText(String(value, "%llu"));
    return *this;
}
OutputStream& OutputStream::operator<<(int16_t value)
{
    writeText(String(value, "%lld"));
    return *this;
}
OutputStream& OutputStream::operator<<(bool value)
{
    writeText(String(value, true));
    return *this;
}
} // namespace Vantor
