#pragma once

#include "foundation/HeapBlock.h"
#include "foundation/String.h"
#include "foundation/Uncopyable.h"

#include <cstdint>

namespace Vantor
{
// A growable UTF-8 text buffer. The bytes past the used length are always zero, so the
// data is always NUL-terminated.
class StringBuilder : public Uncopyable
{
public:
    StringBuilder();

    // Appends the bytes of text from byte offset on; the String must not be null.
    StringBuilder& append(const String& text, int offset = 0);
    StringBuilder& append(const char* utf8, int offset = 0);

    // The text so far as a normalised String.
    String toString() const;

    const char* getData() const noexcept { return storage.getData(); }
    int64_t getNumBytes() const noexcept { return numBytes; }
    int64_t getCapacity() const noexcept { return storage.getSize(); }

private:
    void appendBytes(const char* bytes, int64_t count);

    HeapBlock<char, StandardAllocator> storage;
    int64_t numBytes = 0;
};
} // namespace Vantor
