#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Vantor
{

// The samples behind the delay lines of effect units, in sets of one size that units borrow while
// they sound and give back when they stop. Units that never sound together (the processor's
// instances before the amp and the one after the cabinet) share one storage with as many sets as
// sound at once; a unit that finds too few free waits, passing its input, until they come back.
//
// Threads: prepare while audio is stopped (it allocates, and takes every set back from its
// borrower); borrow and giveBack on the audio thread, which allocate and clear nothing.
template <typename Stored>
class LineStorage
{
public:
    explicit LineStorage(int numSets) : sets(static_cast<std::size_t>(std::max(numSets, 0))) {}

    LineStorage(const LineStorage&) = delete;
    LineStorage& operator=(const LineStorage&) = delete;

    // While audio is stopped: sets of at least n samples for units at this rate. A new rate sizes
    // them for it alone, so that they follow the rate down as well as up.
    void prepare(float rate, std::size_t n)
    {
        if (rate == preparedRate && n <= setSize)
            return;
        setSize = rate == preparedRate ? std::max(n, setSize) : n;
        preparedRate = rate;
        for (Set& set : sets)
        {
            // The old samples go before the new ones come.
            set.samples = std::vector<Stored>();
            set.samples.resize(setSize);
            set.borrower = nullptr;
        }
    }

    // Audio thread: a set for each of count borrowers - the one it holds, or a free one, which it
    // holds from now on (fresh [i] is then set: the samples are another's, or none's) - or, when
    // too few are free, none at all (false).
    bool borrow(const void* const* borrowers, int count, Stored** samples, bool* fresh)
    {
        int missing = 0;
        for (int i = 0; i < count; ++i)
        {
            Set* held = heldBy(borrowers[i]);
            samples[i] = held != nullptr ? held->samples.data() : nullptr;
            fresh[i] = held == nullptr;
            missing += fresh[i] ? 1 : 0;
        }
        if (missing > numFree())
            return false;
        for (int i = 0; i < count; ++i)
            if (fresh[i])
            {
                Set& set = *heldBy(nullptr);
                set.borrower = borrowers[i];
                samples[i] = set.samples.data();
            }
        return true;
    }

    // Audio thread: the set the borrower holds, if any, is free again.
    void giveBack(const void* borrower)
    {
        if (borrower == nullptr)
            return;
        if (Set* set = heldBy(borrower))
            set->borrower = nullptr;
    }

    int getNumSets() const { return static_cast<int>(sets.size()); }
    std::size_t getSetSize() const { return setSize; }
    int numFree() const
    {
        return static_cast<int>(
            std::count_if(sets.begin(), sets.end(), [](const Set& set) { return set.borrower == nullptr; }));
    }

private:
    struct Set
    {
        std::vector<Stored> samples;
        const void* borrower = nullptr;
    };

    // The set a borrower holds; null finds a free one.
    Set* heldBy(const void* borrower)
    {
        for (Set& set : sets)
            if (set.borrower == borrower)
                return &set;
        return nullptr;
    }

    std::vector<Set> sets;
    float preparedRate = 0.0f;
    std::size_t setSize = 0;
};

} // namespace Vantor
