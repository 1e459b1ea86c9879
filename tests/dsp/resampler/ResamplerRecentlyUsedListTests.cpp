/*
 * Exercises the list search behind a reference-counted cache on a small hand-made list. A hit
 * gains a reference and moves to the front; a miss returns null and, when the list is full, deals
 * with the last entry so that the caller has room to add its own. List owns the nodes, and its
 * head and count are changed by the search.
 */
#include "dsp/resampler/RecentlyUsedList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Vantor::r8b::findRecentlyUsed;

struct Entry
{
    int key;
    int referenceCount;
    // Last and defaulted, so that { key, referenceCount } is enough to initialise an entry.
    Entry* next = nullptr;
};

struct List
{
    explicit List(const std::vector<Entry>& entries)
    {
        // Each entry is put before the current head, so going backwards leaves the list in the
        // order given.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        {
            Entry* entry = new Entry(*it);
            entry->next = head;
            head = entry;
            ++count;
        }
    }
    ~List()
    {
        while (Entry* e = head)
        {
            head = e->next;
            delete e;
        }
    }

    Entry* find(int key, int capacity)
    {
        return findRecentlyUsed(head, count, capacity, [key](const Entry& e) { return e.key == key; });
    }

    std::vector<int> keys() const
    {
        std::vector<int> result;
        for (const Entry* e = head; e != nullptr; e = e->next)
            result.push_back(e->key);
        return result;
    }

    Entry* head = nullptr;
    int count = 0;
};

TEST(ResamplerRecentlyUsedList, MatchGainsAReferenceAndMovesToTheFront)
{
    List list({ { 1, 0 }, { 2, 1 }, { 3, 0 } });
    Entry* found = list.find(2, 10);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->referenceCount, 2);
    EXPECT_EQ(list.keys(), (std::vector<int>{ 2, 1, 3 }));
    EXPECT_EQ(list.count, 3);
}

TEST(ResamplerRecentlyUsedList, FullListDropsItsUnusedLastEntryOrRotatesAUsedOne)
{
    struct Case
    {
        int lastReferences;
        std::vector<int> keysAfter;
        int countAfter;
    };
    // With capacity 3 the list is full. An unused entry 3 is removed, leaving 1, 2; a referenced
    // one moves to the front, giving 3, 1, 2, so the next miss finds entry 2 at the end.
    const Case cases[] = { { 0, { 1, 2 }, 2 }, { 1, { 3, 1, 2 }, 3 } };
    for (const auto& c : cases)
    {
        List list({ { 1, 0 }, { 2, 0 }, { 3, c.lastReferences } });
        EXPECT_EQ(list.find(9, 3), nullptr);
        EXPECT_EQ(list.keys(), c.keysAfter) << c.lastReferences;
        EXPECT_EQ(list.count, c.countAfter) << c.lastReferences;
    }
}

TEST(ResamplerRecentlyUsedList, ListBelowCapacityOrOfOneEntryKeepsEveryEntry)
{
    List roomy({ { 1, 0 }, { 2, 0 } });
    EXPECT_EQ(roomy.find(9, 3), nullptr);
    EXPECT_EQ(roomy.keys(), (std::vector<int>{ 1, 2 }));

    // One entry at capacity 1 is full as well, yet it stays although nothing refers to it.
    List single({ { 1, 0 } });
    EXPECT_EQ(single.find(9, 1), nullptr);
    EXPECT_EQ(single.keys(), (std::vector<int>{ 1 }));
    EXPECT_EQ(single.count, 1);
}

} // namespace
