#pragma once

#include "foundation/Allocators.h"
#include "foundation/PointersArray.h"
#include "foundation/Uncopyable.h"

namespace Vantor
{

// The ownership rule shared by the owning pointer array and the owning pointer set, over
// either base: a non-null pointer held is owned, and one that leaves is deleted.
//
// The range operations (resetElements, removeRange, setSize) delete what they drop as well,
// so no object is lost whichever way it leaves.
template <typename Base, typename T, typename ObjectAllocator>
class OwnedPointers : public Base, public Uncopyable
{
public:
    using Base::Base;
    using Base::removeAll;

    OwnedPointers() noexcept = default;

    ~OwnedPointers() override { deleteRange(0, this->size()); }

    // Stores p and deletes the pointer it replaces; false, deleting nothing, when p is already there.
    bool set(int index, T* const& p) override
    {
        T* const old = this->element(index);

        if (old == p)
            return false;

        this->element(index) = p;
        deleteObject(old);
        return true;
    }

    // Deletes, for each pointer of other, the first element holding it.
    void removeAll(const Array<T*>& other) override
    {
        for (T* const p : Array<T*>(other))
            this->removeFirst(p);
    }

    // Deletes every element; the block stays for refilling.
    void clear() override
    {
        deleteRange(0, this->size());
        this->changeSize(0);
    }

    void resetElements() override { deleteRange(0, this->size()); }

    T* remove(int index) override
    {
        deleteObject(Base::remove(index));
        return nullptr;
    }

    void removeRange(int from, int to, bool inclusive) override
    {
        deleteRange(from, inclusive ? to + 1 : to);
        Base::removeRange(from, to, inclusive);
    }

    void setSize(int newSize) override
    {
        deleteRange(newSize, this->size());
        Base::setSize(newSize);
    }

    // Takes every pointer of other with add; true when each was taken, so true for an empty other.
    bool addAll(const Array<T*>& other) override
    {
        bool addedEvery = true;

        for (T* const p : Array<T*>(other))
            addedEvery = this->add(p) && addedEvery;

        return addedEvery;
    }

protected:
    static void deleteObject(T* p) noexcept
    {
        if (p != nullptr)
            ObjectAllocator::destroy(p);
    }

    // Deletes the elements from .. end-1 and nulls their slots (before deleting, so a destructor
    // that looks at the array finds no dangling pointer).
    void deleteRange(int from, int end) noexcept
    {
        for (int i = from; i < end; ++i)
        {
            T* const p = this->element(i);
            this->element(i) = nullptr;
            deleteObject(p);
        }
    }
};

// An array of pointers that owns and deletes what it holds.
template <typename T, typename Allocator = ObjectAllocator>
class OwnedPointersArray : public OwnedPointers<PointersArray<T>, T, Allocator>
{
    using Owned = OwnedPointers<PointersArray<T>, T, Allocator>;

public:
    using Owned::Owned;

    OwnedPointersArray() noexcept = default;

    // Shrinking deletes the elements dropped; growing adds null slots.
    void resize(int newSize) override
    {
        if (newSize == this->size())
            return;

        if (newSize < this->size())
            this->setSize(newSize);

        PointersArray<T>::resize(newSize);
    }
};

} // namespace Vantor
