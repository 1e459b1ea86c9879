/*
 * Pins down how HashMap and LinkedHashMap lay out their entries: the bucket count, the growth
 * rule, the bucket chosen for a hash, the order inside a chain and the hooks called on a change.
 * Much of this is observed through iteration, which in HashMap walks the buckets upward and each
 * chain from its head, and in LinkedHashMap follows first insertion. keysInIterationOrder() turns
 * either map into a list to compare, HashedKey forces collisions, and RecordingMap logs the hooks.
 */
#include "foundation/HashMap.h"
#include "foundation/LinkedHashMap.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

using Vantor::HashMap;
using Vantor::LinkedHashMap;

namespace
{

// A key whose hash is given outright, to place keys in buckets on purpose.
struct HashedKey
{
    int hash;
    std::string name;

    int hashCode() const { return hash; }
    // Only the name decides, so keys with the same hash stay distinct within a chain.
    bool operator==(const HashedKey& other) const { return name == other.name; }
};

// Records which hook each operation calls.
class RecordingMap : public HashMap<int, std::string>
{
public:
    using HashMap::HashMap;

    std::vector<std::string> calls;

protected:
    void entryAccessed(Entry* e) override { calls.push_back("accessed " + e->value); }
    void entryAdded(Entry* e) override { calls.push_back("added " + e->value); }
    // Runs once the new value is in place: changing "a" to "c" is logged as "updated c".
    void entryUpdated(Entry* e) override { calls.push_back("updated " + e->value); }
    void entryRemoved(Entry* e) override { calls.push_back("removed " + e->value); }
};

template <typename Map>
std::vector<int> keysInIterationOrder(const Map& map)
{
    std::vector<int> keys;
    for (const auto& entry : map)
        keys.push_back(entry.key);
    return keys;
}

} // namespace

TEST(HashMapTest, BucketCountIsAPowerOfTwoAndTheThresholdFollowsTheLoadFactor)
{
    struct Case
    {
        int capacity;
        float loadFactor;
        int buckets;
        int threshold;
    };

    // The capacity is rounded up to a power of two, at most 1 << 30. The threshold is that count
    // times the load factor, cut to a whole number: 17 gives 32 and 24, while 1 gives 0.75 and so
    // 0.
    const Case cases[] = {
        { 16, 0.75f, 16, 12 },
        { 17, 0.75f, 32, 24 },
        { 1, 0.75f, 1, 0 },
        { 0, 0.75f, 1, 0 }, // no capacity would leave no bucket to divide by
        { 100, 0.5f, 128, 64 },
        { 1 << 30, 0.75f, 1 << 30, 805306368 },
        { INT_MAX, 0.75f, 1 << 30, 805306368 },
    };

    for (const Case& c : cases)
    {
        if (c.buckets > (1 << 20))
            continue; // the table itself would be gigabytes; the count rule is the same

        HashMap<int, int> map(c.capacity, c.loadFactor);
        EXPECT_EQ(map.getBucketCount(), c.buckets) << c.capacity;
        EXPECT_EQ(map.getThreshold(), c.threshold) << c.capacity;
        EXPECT_EQ(map.size(), 0);
    }

    // A threshold of 0 is reached from the start, so the first insertion doubles the table to 2
    // buckets, and 2 * 0.75 = 1.5 is cut to 1.
    HashMap<int, int> single(1);
    single.set(7, 70);
    EXPECT_EQ(single.getBucketCount(), 2);
    EXPECT_EQ(single.getThreshold(), 1);
    EXPECT_EQ(single.get(7), 70);
}

TEST(HashMapTest, TheTableDoublesWhenAnInsertionFindsTheThresholdReached)
{
    HashMap<int, int> map;
    // Pairs of entry count and expected buckets. The threshold is checked against the entries
    // already present, so 12 still fit in 16 buckets and the 13th doubles them; the 25th and 49th
    // do the same at 24 and 48.
    const std::pair<int, int> growth[] = { { 12, 16 }, { 13, 32 }, { 24, 32 }, { 25, 64 }, { 49, 128 } };
    int inserted = 0;

    for (const auto& [entries, buckets] : growth)
    {
        for (; inserted < entries; ++inserted)
            map.set(inserted * 7919, inserted);

        EXPECT_EQ(map.getBucketCount(), buckets) << entries << " entries";
        EXPECT_EQ(map.size(), entries);

        // Looks up all keys again after each step, because growing may move an entry to another
        // bucket.
        for (int i = 0; i < inserted; ++i)
        {
            ASSERT_TRUE(map.containsKey(i * 7919)) << i;
            EXPECT_EQ(map.get(i * 7919), i);
        }
    }

    map.set(0, -1); // replacing never grows
    EXPECT_EQ(map.size(), 49);
    EXPECT_EQ(map.getBucketCount(), 128);
}

TEST(HashMapTest, HooksFollowEveryChange)
{
    RecordingMap map;
    map.set(1, "a");
    map.set(2, "b");
    map.set(1, "c");
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.get(1), "c");
    EXPECT_TRUE(map.remove(2));
    EXPECT_FALSE(map.remove(2));
    map.set(3, "d");
    map.clear();

    // The get(1) above is what logs "accessed c", while the second remove(2) finds nothing and
    // logs nothing. clear reports each entry still held.
    const std::vector<std::string> expected = { "added a",   "added b", "updated c", "accessed c",
                                                "removed b", "added d", "removed c", "removed d" };
    EXPECT_EQ(map.calls, expected);
    EXPECT_EQ(map.size(), 0);
}

TEST(HashMapTest, KeysSharingABucketIterateNewestFirstAndRehashReversesThem)
{
    HashMap<int, int> map;
    map.set(1, 0);
    map.set(33, 0); // 33 % 16 == 1 % 16
    map.set(2, 0);
    // A new entry becomes the head of its chain, so 33 stands before 1 in bucket 1, and 2 follows
    // from the next bucket.
    EXPECT_EQ(keysInIterationOrder(map), (std::vector<int>{ 33, 1, 2 }));

    // These ten keys bring the count to 13, and the last of them finds the threshold of 12
    // reached. 33 leaves remainder 1 with 32 buckets too, so it stays in a chain with 1.
    for (int key = 3; key <= 12; ++key)
        map.set(key, 0);
    ASSERT_EQ(map.getBucketCount(), 32);

    // The old chain 33, 1 was put back head first, so 1 now heads the shared bucket.
    const std::vector<int> keys = keysInIterationOrder(map);
    EXPECT_EQ(std::vector<int>(keys.begin(), keys.begin() + 3), (std::vector<int>{ 1, 33, 2 }));
    EXPECT_EQ(keys.size(), 13u);
}

// The remainder is mixed before the mask, each term from the table size that reaches it: from 32 buckets the
// fourth bit, from 256 the seventh, from 8192 the twelfth, from 2^21 the twentieth (indices worked by hand).
TEST(HashMapTest, BucketMixingDecidesTheOrderFromThirtyTwoBucketsUp)
{
    // Worked through: 17 in 32 buckets is 17 ^ (17 >> 4) = 17 ^ 1 = 16, and 200 in 256 is 200 ^
    // (200 >> 7) ^ (200 >> 4) = 200 ^ 1 ^ 12 = 197. With 16 buckets the shifted terms of 15 are 0,
    // so it keeps its place.
    const struct
    {
        int hash, buckets, index;
    } cases[] = {
        { 17, 32, 16 },   { 16, 32, 17 },       { 200, 256, 197 }, { 5000, 8192, 4758 }, { 1500000, 1 << 21, 1548779 },
        { -1978, 16, 6 }, { -1978, 1024, 122 }, { 15, 16, 15 },
    };
    for (const auto& c : cases)
        EXPECT_EQ((HashMap<int, int>::bucketIndexFor(c.hash, c.buckets)), c.index) << c.hash << " in " << c.buckets;

    // So a map of 32 buckets visits 17 before 16.
    HashMap<int, int> map(32, 0.75f);
    map.set(16, 0);
    map.set(17, 0);
    EXPECT_EQ(keysInIterationOrder(map), (std::vector<int>{ 17, 16 }));
}

TEST(HashMapTest, OppositeIntegersShareABucketButStayDistinct)
{
    HashMap<int, std::string> map;
    map.set(5, "plus");
    map.set(-5, "minus");
    map.set(INT_MIN, "lowest");

    EXPECT_EQ(map.size(), 3);
    EXPECT_EQ(map.get(5), "plus");
    EXPECT_EQ(map.get(-5), "minus");
    EXPECT_EQ(map.get(INT_MIN), "lowest");
    // INT_MIN keeps a negative hash whose remainder is 0; -5 hashes like 5 and heads their chain.
    EXPECT_EQ(keysInIterationOrder(map), (std::vector<int>{ INT_MIN, -5, 5 }));
}

TEST(HashMapTest, NegativeHashesLandInsideTheTable)
{
    // A remainder in C++ takes the sign of the dividend: -1978 % 16 is -10, which would index
    // before the table. Masking with 15 turns it into 6.
    for (int buckets : { 1, 2, 16, 1024 })
        for (int hash : { -1, -1978, -4095, -1048576, INT_MIN, INT_MIN + 1, -2147483647 / 3 })
        {
            const int index = HashMap<int, int>::bucketIndexFor(hash, buckets);
            EXPECT_GE(index, 0) << hash << " in " << buckets;
            EXPECT_LT(index, buckets) << hash << " in " << buckets;
        }

    HashMap<HashedKey, int> map;
    // Takes negative hashes through a whole map, growth included, since 40 entries pass the
    // thresholds 12 and 24.
    for (int i = 0; i < 40; ++i)
        map.set({ -1978 * (i + 1), std::to_string(i) }, i);

    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(map.get({ -1978 * (i + 1), std::to_string(i) }), i);
}

TEST(HashMapTest, RemovingAnyLinkOfAChainKeepsTheOthers)
{
    // Hash 1 for all three: one chain, newest first: c, b, a.
    for (const char* removed : { "c", "b", "a" })
    {
        // Each round starts with a fresh chain, so c tests removing the head, b the middle and a
        // the tail.
        HashMap<HashedKey, int> map;
        for (const char* name : { "a", "b", "c" })
            map.set({ 1, name }, 0);

        EXPECT_TRUE(map.remove({ 1, removed })) << removed;
        EXPECT_FALSE(map.containsKey({ 1, removed }));
        EXPECT_EQ(map.size(), 2);

        for (const char* name : { "a", "b", "c" })
        {
            if (std::string(name) == removed)
                continue;

            EXPECT_TRUE(map.containsKey({ 1, name })) << name << " after removing " << removed;
        }
    }
}

TEST(HashMapTest, ClearKeepsTheTableForRefilling)
{
    HashMap<int, int> map;
    // Twenty entries pass the threshold of 12, so the table has 32 buckets before it is cleared.
    for (int i = 0; i < 20; ++i)
        map.set(i, i);

    map.clear();
    EXPECT_EQ(map.size(), 0);
    EXPECT_EQ(map.getBucketCount(), 32);
    EXPECT_FALSE(map.containsKey(3));
    EXPECT_TRUE(keysInIterationOrder(map).empty());

    map.set(3, 30);
    EXPECT_EQ(map.get(3), 30);
    EXPECT_EQ(map.size(), 1);
}

TEST(HashMapTest, CopiesKeepChainsInOrderAndAreIndependent)
{
    HashMap<int, std::string> map;
    // 1, 17 and 33 share one of the 16 buckets. Copying by plain insertion in iteration order
    // would turn their chain round, because each new entry goes to the head.
    for (int key : { 1, 17, 33, 2, 5 })
        map.set(key, std::to_string(key));

    HashMap<int, std::string> copy(map);
    EXPECT_EQ(keysInIterationOrder(copy), keysInIterationOrder(map));
    EXPECT_EQ(copy.getBucketCount(), map.getBucketCount());
    EXPECT_EQ(copy.getThreshold(), map.getThreshold());

    copy.set(1, "changed");
    copy.remove(17);
    EXPECT_EQ(map.get(1), "1");
    EXPECT_TRUE(map.containsKey(17));

    // The target starts with a single bucket, unlike the source, so the equal order shows that its
    // old layout leaves no trace.
    HashMap<int, std::string> assigned(1);
    assigned = map;
    EXPECT_EQ(keysInIterationOrder(assigned), keysInIterationOrder(map));
    EXPECT_EQ(assigned.get(33), "33");
}

TEST(LinkedHashMapTest, IterationFollowsFirstInsertionThroughUpdatesRehashesAndRemovals)
{
    LinkedHashMap<int, int> map;
    std::vector<int> expected;

    for (int i = 0; i < 100; ++i)
    {
        // 37 and 101 share no factor, so the 100 keys are all distinct: i = 0, 1, 2, 3 give -50,
        // -13, 24, -40.
        const int key = (i * 37) % 101 - 50; // scattered over the buckets, negative ones too
        map.set(key, i);
        expected.push_back(key);
    }
    // The 13th, 25th, 49th and 97th entries each doubled the table, from 16 up to 256.
    EXPECT_EQ(map.getBucketCount(), 256);

    map.set(expected[10], -1);
    map.set(expected[0], -2);
    EXPECT_EQ(keysInIterationOrder(map), expected);

    // Runs from the highest index down, so an erase does not shift the positions still to come; it
    // covers the last, a middle and the first entry.
    for (int index : { 99, 50, 0 })
    {
        EXPECT_TRUE(map.remove(expected[static_cast<size_t>(index)]));
        expected.erase(expected.begin() + index);
    }
    EXPECT_EQ(keysInIterationOrder(map), expected);
    EXPECT_EQ(map.size(), 97);

    for (int i = 0; i < map.size(); ++i)
        EXPECT_EQ(map.getEntry(i).key, expected[static_cast<size_t>(i)]) << i;

    // This key stood at index 10, where it was set to -1, until the first key was removed.
    EXPECT_EQ(map.get(expected[9]), -1);
}

TEST(LinkedHashMapTest, ClearEmptiesTheOrderToo)
{
    LinkedHashMap<int, std::string> map(1);
    for (int key : { 3, 1, 2 })
        map.set(key, std::to_string(key));

    map.clear();
    EXPECT_EQ(map.size(), 0);
    EXPECT_TRUE(keysInIterationOrder(map).empty());

    for (int key : { 9, 8 })
        map.set(key, std::to_string(key));
    EXPECT_EQ(keysInIterationOrder(map), (std::vector<int>{ 9, 8 }));

    // Read through the base class, the refilled map must give the same entries, so clearing may
    // not leave order and buckets out of step.
    const HashMap<int, std::string>& plain = map;
    EXPECT_EQ(plain.size(), 2);
    EXPECT_EQ(plain.get(8), "8");
}
