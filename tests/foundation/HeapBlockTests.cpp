/*
 * Exercises a heap block that owns its elements and knows its size: new memory reads as zero,
 * resizing keeps what fits, and an empty or negative size holds no memory at all.
 */
#include "foundation/HeapBlock.h"

#include <gtest/gtest.h>

using Vantor::HeapBlock;

TEST(HeapBlockTest, BlocksComeAndGrowZeroFilled)
{
    HeapBlock<int> block(4);
    ASSERT_NE(block.getData(), nullptr);
    EXPECT_EQ(block.getSize(), 4);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(block[i], 0);
        block[i] = i + 1;
    }

    block.reallocate(1000);
    EXPECT_EQ(block.getSize(), 1000);
    EXPECT_EQ(block[3], 4);

    for (int i = 4; i < 1000; ++i)
        ASSERT_EQ(block[i], 0) << i;

    block.reallocate(2);
    EXPECT_EQ(block[1], 2);

    // Index 0 held 1 until now; reading 0 afterwards shows that allocate starts afresh where
    // reallocate keeps the contents.
    block.allocate(3);
    EXPECT_EQ(block[0], 0);
}

TEST(HeapBlockTest, EmptySizesHoldNoBlock)
{
    for (int64_t size : { static_cast<int64_t>(0), static_cast<int64_t>(-3) })
    {
        HeapBlock<unsigned char> block(size);
        EXPECT_EQ(block.getData(), nullptr);
        EXPECT_EQ(block.getSize(), 0);
    }

    HeapBlock<char> block(8);
    block.reallocate(0);
    EXPECT_EQ(block.getData(), nullptr);
    EXPECT_EQ(block.getSize(), 0);

    block.reallocate(5);
    EXPECT_EQ(block.getSize(), 5);
    block.free();
    EXPECT_EQ(block.getData(), nullptr);
    EXPECT_EQ(block.getSize(), 0);
}

TEST(HeapBlockTest, SwapExchangesOwnership)
{
    HeapBlock<double> first(2);
    HeapBlock<double> second;
    first[1] = 0.5;
    // Remembered before the swap, because finding the same address on the other side proves that
    // the block itself changed hands.
    const double* const data = first.getData();

    first.swapWith(second);
    EXPECT_EQ(first.getData(), nullptr);
    EXPECT_EQ(second.getData(), data);
    EXPECT_EQ(second.getSize(), 2);
    EXPECT_EQ(second[1], 0.5);
}
