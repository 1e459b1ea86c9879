#pragma once

#include "foundation/PointersArray.h"
#include "foundation/String.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace Vantor
{

// Hash and equality of map keys: an int hashes to its absolute value, any other key to its
// hashCode(); keys are equal by their ==, so a null String key equals no key.
struct DefaultHashGenerator
{
    static int generateHash(int key) noexcept
    {
        // Negated in unsigned arithmetic: the most negative int keeps its (negative) value.
        return key < 0 ? static_cast<int>(0u - static_cast<unsigned>(key)) : key;
    }

    // A null String has no text to hash; as it equals no key, any bucket serves.
    static int generateHash(const String& key) noexcept { return key.isNull() ? 0 : key.hashCode(); }

    template <typename Key>
    static int generateHash(const Key& key)
    {
        return key.hashCode();
    }

    template <typename Key>
    static bool equals(const Key& a, const Key& b)
    {
        return static_cast<bool>(a == b);
    }
};

// A key-to-value map by separate chaining over a power-of-two table of buckets.
//
// The table doubles when an insertion finds the count already at the threshold
// (bucket count * load factor); it never shrinks. New entries go to the head of their
// bucket's chain, so iteration (buckets in index order, each chain from its head) gives the
// newest entry of a bucket first.
//
// The map owns its entries with their copies of keys and values; a pointer value is not owned.
// Subclasses follow every access, insertion, update and removal through the entry hooks.
template <typename K, typename V, typename HashGenerator = DefaultHashGenerator>
class HashMap
{
public:
    struct Entry
    {
        Entry(const K& k, const V& v, Entry* n) : key(k), value(v), next(n) {}

        const K key;
        V value;
        Entry* next; // the following entry of the same bucket
    };

    template <typename EntryType>
    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = EntryType*;
        using reference = EntryType&;

        Iterator(Entry* const* table, int bucketCount, int bucketIndex) noexcept
            : buckets(table), numBuckets(bucketCount), bucket(bucketIndex)
        {
            entry = bucket < numBuckets ? buckets[bucket] : nullptr;
            skipEmptyBuckets();
        }

        EntryType& operator*() const noexcept { return *entry; }
        EntryType* operator->() const noexcept { return entry; }

        Iterator& operator++() noexcept
        {
            entry = entry->next;
            skipEmptyBuckets();
            return *this;
        }

        bool operator==(const Iterator& other) const noexcept { return entry == other.entry; }
        bool operator!=(const Iterator& other) const noexcept { return entry != other.entry; }

    private:
        void skipEmptyBuckets() noexcept
        {
            while (entry == nullptr && ++bucket < numBuckets)
                entry = buckets[bucket];
        }

        Entry* const* buckets;
        int numBuckets;
        int bucket;
        Entry* entry;
    };

    using iterator = Iterator<Entry>;
    using const_iterator = Iterator<const Entry>;

    // The bucket count is the smallest power of two not below initialCapacity (at least 1, at
    // most 2^30).
    explicit HashMap(int initialCapacity = 16, float initialLoadFactor = 0.75f)
        : buckets(newTable(bucketCountFor(initialCapacity))),
          threshold(thresholdFor(buckets.size(), initialLoadFactor)), loadFactor(initialLoadFactor)
    {
    }

    // Copies each chain entry by entry, in order, into the same bucket; no hook is called.
    HashMap(const HashMap& other)
        : buckets(newTable(other.buckets.size())), count(other.count), threshold(other.threshold),
          loadFactor(other.loadFactor)
    {
        for (int i = 0; i < other.buckets.size(); ++i)
        {
            Entry** tail = &buckets[i];

            for (const Entry* source = other.buckets[i]; source != nullptr; source = source->next)
            {
                *tail = new Entry(source->key, source->value, nullptr);
                tail = &(*tail)->next;
            }
        }
    }

    HashMap& operator=(const HashMap& other)
    {
        if (this != &other)
        {
            HashMap copy(other);
            swapContents(copy);
        }

        return *this;
    }

    // Deletes every entry without calling a hook.
    virtual ~HashMap()
    {
        for (Entry* entry : buckets)
            deleteChain(entry);
    }

    // Replaces the value of an equal key (entryUpdated) or adds a new entry at the head of its
    // chain (entryAdded), doubling the table when the count was already at the threshold.
    void set(const K& key, const V& value)
    {
        const int index = indexOf(key);

        for (Entry* entry = buckets[index]; entry != nullptr; entry = entry->next)
        {
            if (HashGenerator::equals(entry->key, key))
            {
                entry->value = value;
                entryUpdated(entry);
                return;
            }
        }

        Entry* const entry = new Entry(key, value, buckets[index]);
        buckets[index] = entry;
        entryAdded(entry);

        if (count++ >= threshold && buckets.size() < maximumBucketCount)
            rehash(2 * buckets.size());
    }

    bool containsKey(const K& key) const { return find(key) != nullptr; }

    // The value of a key that must be present (test containsKey first); calls entryAccessed.
    V& get(const K& key)
    {
        Entry* const entry = find(key);
        entryAccessed(entry);
        return entry->value;
    }

    // The value of a key that must be present; the const form calls no hook.
    const V& get(const K& key) const { return find(key)->value; }

    // Unlinks the key's entry, calls entryRemoved, then deletes it; false when the key is absent.
    bool remove(const K& key)
    {
        Entry** link = &buckets[indexOf(key)];

        while (*link != nullptr && !HashGenerator::equals((*link)->key, key))
            link = &(*link)->next;

        Entry* const entry = *link;

        if (entry == nullptr)
            return false;

        *link = entry->next;
        --count;
        entryRemoved(entry);
        delete entry;
        return true;
    }

    // Removes every entry, bucket by bucket and each chain from its head; the table keeps its size.
    void clear()
    {
        for (Entry*& head : buckets)
        {
            while (head != nullptr)
            {
                Entry* const entry = head;
                head = entry->next;
                entryRemoved(entry);
                --count;
                delete entry;
            }
        }
    }

    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    int getBucketCount() const noexcept { return buckets.size(); }
    int getThreshold() const noexcept { return threshold; }

    // The bucket a key falls into in a table of bucketCount (a power of two) buckets. The
    // remainder keeps the sign of a negative hash; the mixing shifts carry it and the mask
    // still lands in 0 .. bucketCount-1.
    static int bucketIndexFor(int hash, int bucketCount) noexcept
    {
        const int r = hash % bucketCount;
        const int t = r ^ (r >> 12) ^ (r >> 20);
        const int u = t ^ (t >> 7) ^ (t >> 4);
        return u & (bucketCount - 1);
    }

    iterator begin() noexcept { return iterator(buckets.data(), buckets.size(), 0); }
    iterator end() noexcept { return iterator(buckets.data(), buckets.size(), buckets.size()); }
    const_iterator begin() const noexcept { return const_iterator(buckets.data(), buckets.size(), 0); }
    const_iterator end() const noexcept { return const_iterator(buckets.data(), buckets.size(), buckets.size()); }

protected:
    virtual void entryAccessed(Entry*) {}
    virtual void entryAdded(Entry*) {}
    virtual void entryUpdated(Entry*) {}
    virtual void entryRemoved(Entry*) {}

    // Rebuilds the table with newBucketCount buckets, putting the entries back bucket by
    // bucket, each chain from its head. The entries themselves are kept, not copied.
    virtual void rehash(int newBucketCount)
    {
        const PointersArray<Entry> old = replaceTable(newBucketCount);

        for (Entry* entry : old)
        {
            while (entry != nullptr)
            {
                Entry* const next = entry->next;
                relink(entry);
                entry = next;
            }
        }
    }

    // Installs an empty table for newBucketCount buckets with its threshold and returns the
    // old one, whose entries must all be relinked.
    PointersArray<Entry> replaceTable(int newBucketCount)
    {
        PointersArray<Entry> old = newTable(bucketCountFor(newBucketCount));
        buckets.swapWith(old);
        threshold = thresholdFor(buckets.size(), loadFactor);
        return old;
    }

    // Puts an entry at the head of its bucket's chain in the current table.
    void relink(Entry* entry) noexcept
    {
        Entry*& head = buckets[indexOf(entry->key)];
        entry->next = head;
        head = entry;
    }

    void swapContents(HashMap& other) noexcept
    {
        buckets.swapWith(other.buckets);
        std::swap(count, other.count);
        std::swap(threshold, other.threshold);
        std::swap(loadFactor, other.loadFactor);
    }

private:
    static constexpr int maximumBucketCount = 1 << 30;

    static int bucketCountFor(int capacity) noexcept
    {
        int c = std::clamp(capacity, 1, maximumBucketCount) - 1;
        c |= c >> 1;
        c |= c >> 2;
        c |= c >> 4;
        c |= c >> 8;
        c |= c >> 16;
        return c + 1;
    }

    static int thresholdFor(int bucketCount, float loadFactor) noexcept
    {
        return static_cast<int>(static_cast<float>(bucketCount) * loadFactor);
    }

    // A table of bucketCount empty buckets in a block of 16 slots, or more by the array growth rule.
    static PointersArray<Entry> newTable(int bucketCount)
    {
        PointersArray<Entry> table(16);
        table.resize(bucketCount);
        return table;
    }

    static void deleteChain(Entry* entry) noexcept
    {
        while (entry != nullptr)
        {
            Entry* const next = entry->next;
            delete entry;
            entry = next;
        }
    }

    int indexOf(const K& key) const { return bucketIndexFor(HashGenerator::generateHash(key), buckets.size()); }

    Entry* find(const K& key) const
    {
        for (Entry* entry = buckets[indexOf(key)]; entry != nullptr; entry = entry->next)
            if (HashGenerator::equals(entry->key, key))
                return entry;

        return nullptr;
    }

    PointersArray<Entry> buckets;
    int count = 0;
    int threshold;
    float loadFactor;
};

} // namespace Vantor
