#pragma once

#include "foundation/File.h"
#include "foundation/HeapBlock.h"
#include "foundation/OutputStream.h"
#include "foundation/Uncopyable.h"

namespace Vantor
{
// Appends to a file (created when missing) through a buffer: writes smaller than the
// buffer collect in it, larger ones go straight to the file. flush writes the buffer and
// syncs the file to disk; flush and close return false when any byte failed to reach the
// file, so a writer learns of failures that buffering delayed.
class FileOutputStream : public OutputStream, public Uncopyable
{
public:
    FileOutputStream(const File& file, int64_t bufferSize);
    ~FileOutputStream() override;

    using OutputStream::write;

    // Text, with the line-end rule of writeText.
    bool write(const char* text) override;
    bool write(const void* data, int64_t numBytes) override;
    bool flush() override;
    int64_t getPosition() override { return position; }
    bool setPosition(int64_t newPosition) override;
    bool close() override;

    // Empties the file and moves to its start; writers that replace a file call it right
    // after opening.
    Result clear();

private:
    bool writeWaitingBytes();
    bool failWithoutFile();

    File file;
    int descriptor = -1;
    HeapBlock<char> buffer;
    int64_t bufferSize;
    int64_t position = 0;
    int64_t bytesWaiting = 0;
};
} // namespace Vantor
