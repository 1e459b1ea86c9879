#pragma once

#include "foundation/HeapBlock.h"
#include "foundation/String.h"

#include <cstdint>

namespace Vantor
{
// A readable byte stream. Subclasses give the five primitive operations; the text and
// block readers are written on top of them for every stream. Nothing throws.
class InputStream
{
public:
    virtual ~InputStream() = default;

    // Up to count bytes into destination; the number read, 0 at the end or on failure.
    virtual int64_t read(void* destination, int count) = 0;
    virtual int64_t getPosition() = 0;
    virtual bool setPosition(int64_t position) = 0;
    virtual bool isExhausted() = 0;
    virtual int64_t getTotalLength() = 0;

    // numBytes bytes taken as UTF-8 text, which ends at the first zero byte.
    virtual String readString(int64_t numBytes);

    // The bytes up to a zero byte, LF, CR or CR LF (consumed, not returned); the empty
    // text at the end.
    virtual String readNextLine();

    virtual String readEntireStreamAsString();

    // Appends the rest of the stream to the block, chunkSize bytes at a time; true when the
    // stream is exhausted (false when a read gives nothing before that).
    virtual bool readIntoBlock(HeapBlock<unsigned char>& block, int chunkSize);

    // Whether the rest of the stream is UTF-8 without a zero byte before its end; the
    // position is kept.
    virtual bool isValidUTF8();
};
} // namespace Vantor
