/*
 * Checks an aligned buffer of samples through its public interface. Resizing must keep the leading
 * values, zero the added ones and drop the storage when the size is zero or negative, and a block
 * must start on a 16-byte address for float and double elements alike, including lengths that are
 * no multiple of four.
 */
#include "foundation/AlignedBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Vantor::AlignedBuffer;

namespace
{

std::vector<float> contentsOf(const AlignedBuffer<float>& buffer)
{
    return std::vector<float>(buffer.getData(), buffer.getData() + buffer.size());
}

} // namespace

TEST(AlignedBufferTest, ResizeKeepsLeadingSamplesAndZeroesNewOnes)
{
    AlignedBuffer<float> buffer(3);
    EXPECT_EQ(contentsOf(buffer), (std::vector<float>{ 0, 0, 0 }));

    for (int i = 0; i < 3; ++i)
        buffer[i] = static_cast<float>(i + 1);

    buffer.resize(5);
    EXPECT_EQ(contentsOf(buffer), (std::vector<float>{ 1, 2, 3, 0, 0 }));

    buffer.resize(2);
    EXPECT_EQ(contentsOf(buffer), (std::vector<float>{ 1, 2 }));

    // The shrink to 2 dropped the 3, so growing to 4 must give 0 there instead of the stale value.
    buffer.resize(4);
    EXPECT_EQ(contentsOf(buffer), (std::vector<float>{ 1, 2, 0, 0 }));

    const AlignedBuffer<float> copy(buffer);
    // Changing the source after the copy shows that the two do not share storage.
    buffer[0] = 9;
    EXPECT_EQ(contentsOf(copy), (std::vector<float>{ 1, 2, 0, 0 }));

    for (int empty : { 0, -1 })
    {
        AlignedBuffer<float> released(copy);
        released.resize(empty);
        EXPECT_EQ(released.getData(), nullptr);
        EXPECT_EQ(released.size(), 0);
    }
}

TEST(AlignedBufferTest, BlocksLieOn16ByteBoundaries)
{
    for (int size : { 1, 3, 4, 5, 17, 1000 })
    {
        AlignedBuffer<float> floats(size);
        AlignedBuffer<double> doubles(size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(floats.getData()) % 16, 0u) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(doubles.getData()) % 16, 0u) << size;
        floats[size - 1] = 1.0f; // the whole requested range is usable
        doubles[size - 1] = 1.0;
    }
}
