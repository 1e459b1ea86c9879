/*
 * Reads a file through a descriptor whose offset may lag behind the stream's position: moving only
 * records the new position, and the next read does the seek. A failed open leaves the descriptor
 * negative, so reads give 0 bytes.
 */
#include "foundation/FileInputStream.h"

#include "foundation/Platform.h"

#include <algorithm>

namespace Vantor
{
FileInputStream::FileInputStream(const File& fileToRead) : file(fileToRead)
{
    descriptor = Platform::openForReading(file.getPath().isNull() ? "" : file.getPath().toRawUTF8());

    if (descriptor < 0)
        status = getLastErrorResult();
}

FileInputStream::~FileInputStream()
{
    close();
}

void FileInputStream::close()
{
    if (descriptor >= 0)
        Platform::closeFile(descriptor);

    descriptor = -1;
}

int64_t FileInputStream::read(void* destination, int count)
{
    if (descriptor < 0 || count <= 0)
        return 0;

    if (seekNeeded)
    {
        // A failed seek leaves seekNeeded set, so the next read tries again.
        if (Platform::seekFile(descriptor, position) < 0)
            return 0;

        seekNeeded = false;
    }

    const int64_t got = Platform::readFile(descriptor, destination, count);

    if (got < 0)
    {
        status = getLastErrorResult();
        return 0;
    }

    position += got;
    return got;
}

bool FileInputStream::setPosition(int64_t newPosition)
{
    if (newPosition == position)
        return true;

    // In a 20-byte file, a move from 0 to 50 lands on 20.
    const int64_t limited = std::clamp<int64_t>(newPosition, 0, getTotalLength());

    if (limited != position)
        seekNeeded = true;

    position = limited;
    return true;
}
} // namespace Vantor
