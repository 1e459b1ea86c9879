/*
 * Gathers bytes in one growing block and makes a String of them on request. Both append forms lead
 * to appendBytes, which keeps numBytes below the block's size.
 */
#include "foundation/StringBuilder.h"

#include <cstring>

namespace Vantor
{
StringBuilder::StringBuilder() : storage(128) {}

StringBuilder& StringBuilder::append(const String& text, int offset)
{
    return append(text.toRawUTF8(), offset);
}

StringBuilder& StringBuilder::append(const char* utf8, int offset)
{
    const auto length = static_cast<int64_t>(std::strlen(utf8));
    // The offset counts bytes; one outside the text appends nothing.
    if (offset >= 0 && offset < length)
        appendBytes(utf8 + offset, length - offset);
    return *this;
}

void StringBuilder::appendBytes(const char* bytes, int64_t count)
{
    const int64_t needed = numBytes + count;
    if (needed >= storage.getSize())
    {
        // Roughly doubles and stays odd, which always leaves a zero byte after the text.
        int64_t capacity = storage.getSize() * 2 - 2;
        while (capacity < needed)
            capacity *= 2;
        // A full 128-byte block grows to 254 | 1 = 255 bytes; needing 300 doubles 254 to 508,
        // giving 509.
        storage.reallocate(capacity | 1);
    }
    std::memcpy(storage.getData() + numBytes, bytes, static_cast<std::size_t>(count));
    numBytes = needed;
}

String StringBuilder::toString() const
{
    return String(storage.getData());
}
} // namespace Vantor
