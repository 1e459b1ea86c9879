#pragma once

#include "foundation/ReferenceCountedObject.h"

#include <cstdint>

namespace Vantor
{
template <int Encoding>
class CharPointer;

// The shared text buffer of String: NUL-terminated UTF-8 bytes on the C heap.
//
// Code points are walked from the first byte by the lead-byte table; indices count code
// points. A buffer made to view someone else's bytes (searches, parsing) is built on the
// stack with count 0 and never released, so it never frees what it views.
template <>
class CharPointer<0> : public ReferenceCountedObject<CharPointer<0>>
{
public:
    // Wraps a NUL-terminated text: a released buffer frees it with free(), so it must come
    // from the C allocation functions; a buffer that is never released merely views it.
    explicit CharPointer(const char* text) noexcept : text(const_cast<char*>(text)) {}

    void release() noexcept override { freeText(); }

    const char* getText() const noexcept { return text; }

    // The first byte of code point index; the text start for index <= 0, the terminator past the end.
    const char* getPointerAt(int64_t index) const noexcept;

    // First code-point index at or after `from` where other's text occurs; -1 when none.
    // The empty text is never found.
    int64_t indexOf(const CharPointer& other, int64_t from) const noexcept;

    // Greatest code-point index where other's text occurs; -1 when none or other is empty.
    int64_t lastIndexOf(const CharPointer& other) const noexcept;

    uint32_t getCodePointAt(int64_t index) const noexcept;

    int64_t getNumBytes(bool includeTerminator) const noexcept;

    void freeText() noexcept;

    // Byte equality of the two texts.
    bool equals(const CharPointer& other) const noexcept;

    // Structural UTF-8 check of numBytes bytes: lead bytes up to 0xFB with their
    // continuation bytes inside the count, stray continuation bytes accepted. A NUL ends
    // the check; with nulOnlyAtEnd it must be the last byte.
    static bool isValidUTF8(const char* data, int numBytes, bool nulOnlyAtEnd) noexcept;

private:
    char* text;
};

// Search in a raw text, resumable: `start` is the byte position of code point `startIndex`.
// Returns the code-point index of the first occurrence at or after it, or -1, and sets
// `foundAt` to the occurrence's first byte.
int64_t findCodePointIndex(const char* start, int64_t startIndex, const char* other, const char** foundAt) noexcept;
} // namespace Vantor
