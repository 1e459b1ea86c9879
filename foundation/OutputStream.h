#pragma once

#include "foundation/Result.h"
#include "foundation/String.h"

#include <cstdint>

namespace Vantor
{
// A writable byte stream. Every operation that writes returns whether its bytes were
// accepted; flush and close return false when anything written through the stream
// failed to arrive, so a writer can check the whole job at its end. The status keeps
// the last failure and never returns to "OK".
class OutputStream
{
public:
    virtual ~OutputStream() = default;

    // The text's bytes without the terminator.
    virtual bool write(const char* text);

    // One value as its bytes in memory order (little-endian); bool as one byte 0 or 1.
    virtual bool write(char16_t value);
    virtual bool write(char value);
    virtual bool write(unsigned char value);
    virtual bool write(double value);
    virtual bool write(float value);
    virtual bool write(uint64_t value);
    virtual bool write(int64_t value);
    virtual bool write(uint32_t value);
    virtual bool write(int32_t value);
    virtual bool write(uint16_t value);
    virtual bool write(int16_t value);
    virtual bool write(bool value);

    // UTF-8 with neither byte-order mark nor UTF-16.
    virtual bool writeText(const String& text);

    // The text with every LF that does not follow a CR written as CR LF; as UTF-16
    // little-endian (preceded by FF FE when asked) or as UTF-8. A null text writes nothing.
    virtual bool writeText(const String& text, bool asUTF16, bool writeByteOrderMark);

    virtual bool write(const void* data, int64_t numBytes) = 0;
    virtual bool flush() = 0;
    virtual int64_t getPosition() = 0;
    virtual bool setPosition(int64_t position) = 0;
    virtual bool close() { return flush(); }

    // Text forms; results are ignored, the status tells.
    OutputStream& operator<<(const String& text);
    OutputStream& operator<<(const char* text);
    OutputStream& operator<<(char16_t value);      // its number
    OutputStream& operator<<(char value);          // the character of code point 0..255
    OutputStream& operator<<(unsigned char value); // the character of code point 0..255
    OutputStream& operator<<(double value);
    OutputStream& operator<<(float value);
    OutputStream& operator<<(uint64_t value);
    OutputStream& operator<<(int64_t value);
    OutputStream& operator<<(uint32_t value);
    OutputStream& operator<<(int32_t value);
    OutputStream& operator<<(uint16_t value);
    OutputStream& operator<<(int16_t value);
    OutputStream& operator<<(bool value);

    const Result& getStatus() const noexcept { return status; }

protected:
    template <typename Value>
    bool writeValue(Value value)
    {
        return write(static_cast<const void*>(&value), static_cast<int64_t>(sizeof(value)));
    }

    Result status = Result::ok();
};
} // namespace Vantor
