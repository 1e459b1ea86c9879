#include "dsp/effects/LineStorage.h"

#include <gtest/gtest.h>

TEST(LineStorage, LendsAllTheSetsAskedForOrNoneAndFollowsTheRate)
{
    Vantor::LineStorage<float> storage(2);
    storage.prepare(48000.0f, 100);
    int a = 0, b = 0, c = 0;
    const void* pair[] = { &a, &b };
    const void* third[] = { &c };
    float* samples[2] = {};
    bool fresh[2] = {};

    ASSERT_TRUE(storage.borrow(third, 1, samples, fresh));
    EXPECT_TRUE(fresh[0]);
    float* const held = samples[0];
    // One free set for two borrowers: neither gets one.
    EXPECT_FALSE(storage.borrow(pair, 2, samples, fresh));
    EXPECT_EQ(storage.numFree(), 1);
    // The set held comes back to its borrower, not fresh.
    ASSERT_TRUE(storage.borrow(third, 1, samples, fresh));
    EXPECT_EQ(samples[0], held);
    EXPECT_FALSE(fresh[0]);

    storage.giveBack(&c);
    ASSERT_TRUE(storage.borrow(pair, 2, samples, fresh));
    EXPECT_TRUE(fresh[0] && fresh[1]);
    EXPECT_NE(samples[0], samples[1]);

    // At the same rate a smaller need keeps the sets and their borrowers, a larger one grows them;
    // a new rate sizes them for its need alone. Either change takes every set back.
    storage.prepare(48000.0f, 60);
    EXPECT_EQ(storage.getSetSize(), 100u);
    EXPECT_EQ(storage.numFree(), 0);
    storage.prepare(48000.0f, 150);
    EXPECT_EQ(storage.getSetSize(), 150u);
    EXPECT_EQ(storage.numFree(), 2);
    storage.prepare(44100.0f, 80);
    EXPECT_EQ(storage.getSetSize(), 80u);
}
