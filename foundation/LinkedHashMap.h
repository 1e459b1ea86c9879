#pragma once

#include "foundation/HashMap.h"
#include "foundation/LinkedList.h"

namespace Vantor
{

// A hash map that also keeps its entries in insertion order (index 0 the oldest).
//
// Setting an existing key again does not move it, and a rehash keeps the order. Iterating a
// LinkedHashMap (or getEntry by index) follows that order; through a HashMap reference it
// follows the buckets.
template <typename K, typename V, typename HashGenerator = DefaultHashGenerator>
class LinkedHashMap : public HashMap<K, V, HashGenerator>
{
    using Map = HashMap<K, V, HashGenerator>;

public:
    using Entry = typename Map::Entry;

    template <typename EntryType, typename ListIterator>
    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = EntryType*;
        using reference = EntryType&;

        explicit Iterator(ListIterator position) noexcept : inList(position) {}

        EntryType& operator*() const noexcept { return **inList; }
        EntryType* operator->() const noexcept { return *inList; }
        Iterator& operator++() noexcept
        {
            ++inList;
            return *this;
        }
        bool operator==(const Iterator& other) const noexcept { return inList == other.inList; }
        bool operator!=(const Iterator& other) const noexcept { return inList != other.inList; }

    private:
        ListIterator inList;
    };

    using iterator = Iterator<Entry, typename LinkedList<Entry*>::const_iterator>;
    using const_iterator = Iterator<const Entry, typename LinkedList<Entry*>::const_iterator>;

    explicit LinkedHashMap(int initialCapacity = 16, float initialLoadFactor = 0.75f)
        : Map(initialCapacity, initialLoadFactor)
    {
    }

    // The order list points into this map's own entries.
    LinkedHashMap(const LinkedHashMap&) = delete;
    LinkedHashMap& operator=(const LinkedHashMap&) = delete;

    ~LinkedHashMap() override { order.clear(); }

    // The entry at index in insertion order; 0 <= index < size.
    Entry& getEntry(int index) noexcept { return *order.get(index); }
    const Entry& getEntry(int index) const noexcept { return *order.get(index); }

    iterator begin() noexcept { return iterator(std::as_const(order).begin()); }
    iterator end() noexcept { return iterator(std::as_const(order).end()); }
    const_iterator begin() const noexcept { return const_iterator(order.begin()); }
    const_iterator end() const noexcept { return const_iterator(order.end()); }

protected:
    void entryAdded(Entry* entry) override { order.add(entry); }

    void entryRemoved(Entry* entry) override { order.removeFirst(entry); }

    // Relinks the entries in insertion order, so each new chain holds its newest entry first.
    void rehash(int newBucketCount) override
    {
        this->replaceTable(newBucketCount);

        for (Entry* entry : order)
            this->relink(entry);
    }

private:
    LinkedList<Entry*> order;
};

} // namespace Vantor
