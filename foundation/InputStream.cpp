/*
 * Builds the text, line and block readers on the primitive reads. Where the wanted length is
 * known, readFully joins short reads until it is reached or a read gives nothing; readNextLine
 * goes byte by byte, because its end shows only in the data.
 */
#include "foundation/InputStream.h"

#include <algorithm>
#include <climits>
#include <string>

namespace Vantor
{
namespace
{
// Reads count bytes in pieces the primitive read accepts; the bytes actually read.
int64_t readFully(InputStream& in, unsigned char* destination, int64_t count)
{
    int64_t done = 0;

    while (done < count)
    {
        // The primitive read counts in int, so 3221225472 bytes are asked for as 2147483647 and
        // then 1073741825.
        const int piece = static_cast<int>(std::min<int64_t>(count - done, INT_MAX));
        const int64_t got = in.read(destination + done, piece);

        if (got <= 0)
            break;

        done += got;
    }

    return done;
}
} // namespace

String InputStream::readString(int64_t numBytes)
{
    // The extra zero-filled byte ends the text even after a short read; a negative count leaves
    // just that byte, giving empty text.
    HeapBlock<unsigned char> buffer(std::max<int64_t>(numBytes, 0) + 1);

    if (buffer.getData() == nullptr)
        return String::getEmpty();

    readFully(*this, buffer.getData(), numBytes);
    return String(reinterpret_cast<const char*>(buffer.getData()));
}

String InputStream::readNextLine()
{
    std::string line;
    char byte;

    while (read(&byte, 1) == 1 && byte != 0 && byte != '\n')
    {
        if (byte == '\r')
        {
            const int64_t afterReturn = getPosition();

            // Looks one byte past the CR to swallow an LF. In "ab\rcd" it reads 'c' and goes back
            // to 3, so the next line starts with it.
            if (read(&byte, 1) == 1 && byte != '\n')
                setPosition(afterReturn);

            break;
        }

        line += byte;
    }

    return String(line.c_str());
}

String InputStream::readEntireStreamAsString()
{
    return readString(getTotalLength() - getPosition());
}

bool InputStream::readIntoBlock(HeapBlock<unsigned char>& block, int chunkSize)
{
    while (!isExhausted())
    {
        // At least 1, so a chunkSize of 0 still advances; with 10 bytes left, chunks of 4 give 4,
        // 4 and 2.
        const int64_t wanted = std::min<int64_t>(std::max(chunkSize, 1), getTotalLength() - getPosition());
        const int64_t start = block.getSize();

        block.reallocate(start + wanted);

        if (block.getData() == nullptr)
            return false;

        const int64_t got = readFully(*this, block.getData() + start, wanted);

        if (got < wanted)
        {
            // A stream that stops delivering before its end would otherwise loop forever.
            block.reallocate(start + got);
            return isExhausted();
        }
    }

    return true;
}

bool InputStream::isValidUTF8()
{
    const int64_t start = getPosition();
    const int64_t remaining = getTotalLength() - start;

    if (remaining <= 0)
        return CharPointer<0>::isValidUTF8("", 0, true);

    // The length is passed to the check as an int, so a longer rest counts as not valid.
    if (remaining > INT_MAX)
        return false;

    HeapBlock<unsigned char> bytes(remaining);

    if (bytes.getData() == nullptr)
        return false;

    const int64_t got = readFully(*this, bytes.getData(), remaining);
    setPosition(start);
    return CharPointer<0>::isValidUTF8(reinterpret_cast<const char*>(bytes.getData()), static_cast<int>(got), true);
}
} // namespace Vantor
