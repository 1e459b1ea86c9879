/*
 * Gathers small writes in a buffer and passes them to the file when a further write would fill it,
 * or on a flush, move, clear or close. The position counts the waiting bytes too, so it runs ahead
 * of the file until they are written. Nothing here sets the status back to ok, so after an error
 * flush and close go on returning false.
 */
#include "foundation/FileOutputStream.h"

#include "foundation/Platform.h"

#include <cerrno>
#include <cstring>

namespace Vantor
{
FileOutputStream::FileOutputStream(const File& fileToWrite, int64_t size)
    : file(fileToWrite), bufferSize(size > 0 ? size : 0)
{
    buffer.allocate(bufferSize);

    if (buffer.getData() == nullptr)
        bufferSize = 0; // every write goes straight to the file

    descriptor = Platform::openForWriting(file.getPath().isNull() ? "" : file.getPath().toRawUTF8());

    if (descriptor < 0)
    {
        status = getLastErrorResult();
        return;
    }

    position = Platform::seekFileToEnd(descriptor);

    if (position < 0)
    {
        // Taken before closeFile, which may change errno.
        status = getLastErrorResult();
        Platform::closeFile(descriptor);
        descriptor = -1;
        position = 0;
    }
}

FileOutputStream::~FileOutputStream()
{
    close();
}

bool FileOutputStream::failWithoutFile()
{
    // A failed open already holds its reason; otherwise the stream was closed.
    if (status.wasOk())
        status = Result::fail(String::fromStdString(Platform::getErrorText(EBADF)));

    return false;
}

bool FileOutputStream::writeWaitingBytes()
{
    const int64_t waiting = bytesWaiting;
    // Reset before the write, so bytes that fail to go out are dropped and a later flush does not
    // send them again.
    bytesWaiting = 0;

    if (waiting == 0)
        return true;

    if (descriptor < 0)
        return failWithoutFile();

    if (Platform::writeFile(descriptor, buffer.getData(), waiting) < waiting)
    {
        status = getLastErrorResult();
        return false;
    }

    return true;
}

bool FileOutputStream::write(const char* text)
{
    return text == nullptr || writeText(String(text));
}

bool FileOutputStream::write(const void* data, int64_t numBytes)
{
    if (numBytes < 0)
        return false;

    // With a buffer of 16 and 10 bytes waiting, a write of 6 first sends the 10, then waits in the
    // emptied buffer; a write of 20 sends the 10 and then goes straight to the file. The buffer
    // therefore never stays full.
    if (numBytes >= bufferSize - bytesWaiting) // bytesWaiting + numBytes >= bufferSize, without overflow
    {
        if (!writeWaitingBytes())
            return false;

        if (numBytes >= bufferSize)
        {
            // Only a buffer of size 0 lets an empty write get here.
            if (numBytes == 0)
                return true;

            if (descriptor < 0)
                return failWithoutFile();

            const int64_t written = Platform::writeFile(descriptor, data, numBytes);

            if (written < numBytes)
                status = getLastErrorResult();

            position += written;
            return written == numBytes;
        }
    }

    std::memcpy(buffer.getData() + bytesWaiting, data, static_cast<size_t>(numBytes));
    bytesWaiting += numBytes;
    position += numBytes;
    return true;
}

bool FileOutputStream::flush()
{
    // After a failed write the sync has nothing to add, and its error would hide the real one.
    if (writeWaitingBytes() && descriptor >= 0 && !Platform::syncFile(descriptor))
        status = getLastErrorResult();

    return status.wasOk();
}

bool FileOutputStream::close()
{
    flush();

    if (descriptor >= 0 && !Platform::closeFile(descriptor))
        status = getLastErrorResult();

    // Lets a second close, such as the destructor's, skip closeFile.
    descriptor = -1;
    return status.wasOk();
}

bool FileOutputStream::setPosition(int64_t newPosition)
{
    if (newPosition == position)
        return true;

    // The waiting bytes belong at the old offset, so they must go out before the file moves.
    if (!writeWaitingBytes())
        return false;

    if (descriptor < 0)
        return failWithoutFile();

    // A refused position loses no data, so it is no failure of the stream.
    const int64_t reached = Platform::seekFile(descriptor, newPosition);

    if (reached < 0)
        return false;

    position = reached;
    return reached == newPosition;
}

Result FileOutputStream::clear()
{
    position = 0;

    if (descriptor < 0)
        return status;

    // Empties the buffer while its bytes can still be cut off by the truncation; left waiting,
    // they would turn up in the emptied file.
    flush();

    if (Platform::seekFile(descriptor, 0) < 0 || !Platform::truncateFile(descriptor, 0))
    {
        status = getLastErrorResult();
        return status;
    }

    return Result::ok();
}
} // namespace Vantor
