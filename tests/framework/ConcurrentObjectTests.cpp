/*
 * Exercises a slot that hands the newest record from one producer to one consumer. The producer
 * writes through publish or directly into spare; a successful take then moves the consumer's inUse
 * to the latest published record. With the second template argument true, the record used before
 * stays readable through previous, and further takes are refused until releasePrevious.
 * Single-threaded tests pin down these rules, and a two-thread test checks that records arrive
 * whole.
 */
#include "framework/ConcurrentObject.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <random>
#include <thread>

namespace
{
// Any order of publishes and takes: the record the producer may write is never one the
// consumer reads (in use, or kept to fade out from).
template <bool keepsPrevious>
void expectProducerNeverWritesWhatTheConsumerReads()
{
    Vantor::ConcurrentObject<int, keepsPrevious> slot(0);
    // The fixed seed repeats the same 2000 steps on every run, so a step number in a failure
    // message can be reproduced.
    std::mt19937 random(7);
    int published = 0;
    int lastTaken = 0;
    for (int step = 0; step < 2000; ++step)
    {
        switch (random() % 3)
        {
            case 0:
                slot.publish(++published);
                break;
            case 1:
                if (slot.take())
                {
                    // After publishes of 4, 5 and 6 with no take between them, one take must yield
                    // 6, which equals the running count.
                    EXPECT_EQ(slot.inUse(), published) << "only the newest value survives";
                    lastTaken = slot.inUse();
                }
                break;
            default:
                slot.releasePrevious();
                break;
        }
        ASSERT_NE(&slot.spare(), &slot.inUse()) << "step " << step;
        if (slot.holdsPrevious())
        {
            ASSERT_NE(&slot.spare(), &slot.previous()) << "step " << step;
            ASSERT_NE(&slot.previous(), &slot.inUse());
        }
        // Only a successful take may change the value in use; a publish, a release or a refused
        // take leaves it alone.
        ASSERT_EQ(slot.inUse(), lastTaken);
    }
}
} // namespace

TEST(ConcurrentObject, ProducerNeverWritesARecordTheConsumerReads)
{
    expectProducerNeverWritesWhatTheConsumerReads<false>();
    expectProducerNeverWritesWhatTheConsumerReads<true>();
}

TEST(ConcurrentObject, TakesOnlyTheNewestValueOnce)
{
    Vantor::ConcurrentObject<int> slot(5);
    EXPECT_FALSE(slot.take());
    EXPECT_EQ(slot.inUse(), 5);
    slot.publish(1);
    slot.publish(2);
    slot.publish(3);
    EXPECT_TRUE(slot.hasFresh());
    EXPECT_TRUE(slot.take());
    EXPECT_EQ(slot.inUse(), 3);
    EXPECT_FALSE(slot.take());
    EXPECT_FALSE(slot.hasFresh());
}

TEST(ConcurrentObject, KeepsThePreviousRecordUntilReleased)
{
    Vantor::ConcurrentObject<int, true> slot(0);
    slot.publish(1);
    ASSERT_TRUE(slot.take());
    EXPECT_EQ(slot.previous(), 0);
    EXPECT_EQ(slot.inUse(), 1);
    slot.publish(2);
    EXPECT_FALSE(slot.take()) << "waits while the previous record is held";
    EXPECT_EQ(slot.previous(), 0);
    slot.releasePrevious();
    ASSERT_TRUE(slot.take());
    EXPECT_EQ(slot.previous(), 1);
    EXPECT_EQ(slot.inUse(), 2);
}

// Run under ThreadSanitizer too: a producer that publishes far faster than the consumer
// takes never tears a record the consumer is reading.
TEST(ConcurrentObject, RecordsArriveWholeAcrossThreads)
{
    using Record = std::array<long, 64>;
    Vantor::ConcurrentObject<Record, true> slot(Record{});
    std::atomic<bool> done{ false };
    std::thread producer(
        [&]
        {
            for (long value = 1; value <= 20000; ++value)
            {
                // All 64 elements get the same number, so a record mixed from two writes shows up
                // as unequal elements.
                slot.spare().fill(value);
                slot.publish();
            }
            done = true;
        });
    long last = 0;
    bool finished = false;
    while (!finished)
    {
        // Read the flag before taking: once it is seen true, every publish has happened, so this
        // last pass can still collect 20000. Reading it after the take could end the loop with the
        // final record uncollected.
        finished = done.load();
        slot.releasePrevious();
        if (!slot.take())
            continue;
        const Record& record = slot.inUse();
        for (long value : record)
            ASSERT_EQ(value, record[0]);
        for (long value : slot.previous())
            ASSERT_EQ(value, slot.previous()[0]);
        // Values may be skipped but never repeated or reordered. Starting last at 0 lets the first
        // published value, 1, pass.
        ASSERT_GT(record[0], last);
        last = record[0];
    }
    producer.join();
    EXPECT_EQ(last, 20000);
}
