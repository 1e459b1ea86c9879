/*
 * Copies bytes into the caller's block at the current position and advances it, enlarging the
 * block only when a write runs past its end.
 */
#include "foundation/MemoryOutputStream.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "foundation/Platform.h"

namespace Vantor
{
bool MemoryOutputStream::write(const void* data, int64_t numBytes)
{
    // Subtracting from INT64_MAX keeps the test itself from overflowing, since position is never
    // negative.
    if (numBytes < 0 || numBytes > INT64_MAX - position)
        return false;

    if (numBytes == 0)
        return true;

    if (position + numBytes > block.getSize())
    {
        block.reallocate(position + numBytes);

        if (block.getData() == nullptr)
        {
            status = Result::fail(String::fromStdString(Platform::getErrorText(ENOMEM)));
            return false;
        }
    }

    std::memcpy(block.getData() + position, data, static_cast<size_t>(numBytes));
    position += numBytes;
    return true;
}

bool MemoryOutputStream::setPosition(int64_t newPosition)
{
    if (newPosition < 0)
        return false;

    position = newPosition;
    return true;
}
} // namespace Vantor
