/*
 * Checks that a reader and a writer are never inside the guard together. A reader must ask
 * entered() before it touches anything, and both sides leave when their scope ends.
 */
#include "plugin/core/ProgramStructureGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(ProgramStructureGuard, ReadersAreTurnedAwayOnlyWhileAWriterIsInside)
{
    ProgramStructureGuard guard;
    {
        ProgramStructureGuard::ScopedReader reader(guard);
        EXPECT_TRUE(reader.entered());
    }
    {
        ProgramStructureGuard::ScopedWriter writer(guard);
        // The writer is on this same thread, so a reader that waited for it would hang here; it
        // has to return at once and report failure.
        ProgramStructureGuard::ScopedReader reader(guard);
        EXPECT_FALSE(reader.entered());
    }
    ProgramStructureGuard::ScopedReader after(guard);
    EXPECT_TRUE(after.entered());
}

TEST(ProgramStructureGuard, AWriterNeverOverlapsAReaderThatGotIn)
{
    ProgramStructureGuard guard;
    std::atomic<bool> stop{ false };
    std::atomic<int> inside{ 0 };
    std::atomic<bool> overlap{ false };

    std::thread readerThread(
        [&]
        {
            while (!stop.load())
            {
                ProgramStructureGuard::ScopedReader reader(guard);
                if (reader.entered())
                {
                    // Raised only between entry and the reader's destructor, so a writer that sees
                    // anything but 0 has met a reader inside.
                    inside.fetch_add(1);
                    inside.fetch_sub(1);
                }
            }
        });
    for (int i = 0; i < 2000; ++i)
    {
        ProgramStructureGuard::ScopedWriter writer(guard);
        if (inside.load() != 0)
            overlap.store(true);
    }
    stop.store(true);
    readerThread.join();
    EXPECT_FALSE(overlap.load());
}
