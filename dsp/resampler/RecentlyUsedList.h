#pragma once

namespace Vantor::r8b
{

// Looks for an entry in a reference-counted singly linked list kept most recently used first.
// A match gains a reference and moves to the front. A walk that reaches the last entry of a
// list holding capacity entries or more takes that entry out: deleted when unused, else put
// at the front. Returns null when nothing matched. The caller holds the list's lock.
template <typename Entry, typename Matches>
Entry* findRecentlyUsed(Entry*& head, int& count, int capacity, Matches matches)
{
    Entry* previous = nullptr;
    for (Entry* entry = head; entry != nullptr; previous = entry, entry = entry->next)
    {
        if (matches(*entry))
        {
            ++entry->referenceCount;
            if (previous != nullptr)
            {
                previous->next = entry->next;
                entry->next = head;
                head = entry;
            }
            return entry;
        }

        if (entry->next == nullptr && previous != nullptr && count >= capacity)
        {
            previous->next = nullptr;
            if (entry->referenceCount != 0)
            {
                entry->next = head;
                head = entry;
            }
            else
            {
                delete entry;
                --count;
            }
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace Vantor::r8b
