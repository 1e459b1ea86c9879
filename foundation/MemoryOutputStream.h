#pragma once

#include "foundation/HeapBlock.h"
#include "foundation/OutputStream.h"

namespace Vantor
{
// Writes into a caller's byte block, which grows to hold what is written and must
// outlive the stream.
class MemoryOutputStream : public OutputStream
{
public:
    explicit MemoryOutputStream(HeapBlock<unsigned char>& destination) : block(destination) {}

    using OutputStream::write;

    bool write(const void* data, int64_t numBytes) override;
    bool flush() override { return status.wasOk(); }
    int64_t getPosition() override { return position; }

    // Any position from 0 on, also beyond the block's end, where the next write extends it.
    bool setPosition(int64_t newPosition) override;

private:
    HeapBlock<unsigned char>& block;
    int64_t position = 0;
};
} // namespace Vantor
