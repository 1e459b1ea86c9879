#pragma once

#include "foundation/Array.h"

namespace Vantor
{

// An array that refuses a value equal to one it already holds.
//
// Every insertion path (set, the inserts, add, addIfNotPresent, the bulk forms) goes through
// the duplicate test; a refusal is reported only by a false result. Elements that equal
// nothing, such as null Strings, are never duplicates, so any number of them can be held.
template <typename T>
class Set : public Array<T>
{
public:
    Set() noexcept = default;

    explicit Set(int initialCapacity) noexcept : Array<T>(initialCapacity) {}

    // Refused when any element equals value, including the one at index itself.
    bool set(int index, const T& value) override { return this->contains(value) ? false : Array<T>::set(index, value); }

    bool insert(int index, const T& value) override
    {
        return this->contains(value) ? false : Array<T>::insert(index, value);
    }

    bool insertFirst(const T& value) override { return this->contains(value) ? false : this->insert(0, value); }

    bool insertLast(const T& value) override
    {
        return this->contains(value) ? false : this->insert(this->size(), value);
    }

    // Inserts element k of other at index + k; a refused element still advances the target
    // index. True only when every element was taken.
    bool insertAll(int index, const Array<T>& other) override
    {
        if (&other == this)
            return insertAll(index, Array<T>(other));

        bool insertedEvery = true;

        for (int k = 0; k < other.size(); ++k)
            insertedEvery = this->insert(index + k, other[k]) && insertedEvery;

        return insertedEvery;
    }

    // Adds each element of other in order; true only when every one was added (so for an empty other).
    bool addAll(const Array<T>& other) override
    {
        if (&other == this)
            return addAll(Array<T>(other));

        bool addedEvery = true;

        for (int k = 0; k < other.size(); ++k)
            addedEvery = this->add(other[k]) && addedEvery;

        return addedEvery;
    }
};

// A set of pointers it does not own; pointers are the same when they hold the same address.
template <typename T>
class PointersSet : public Set<T*>
{
public:
    using Set<T*>::Set;

    PointersSet() noexcept = default;
};

} // namespace Vantor
