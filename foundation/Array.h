#pragma once

#include "foundation/HeapBlock.h"
#include "foundation/Sort.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

namespace Vantor
{

namespace ArrayDetail
{
template <typename T, typename = void>
struct HasEquality : std::false_type
{
};

template <typename T>
struct HasEquality<T, std::void_t<decltype(std::declval<const T&>() == std::declval<const T&>())>> : std::true_type
{
};

// The element type's own equality; a type without one equals only itself.
template <typename T>
bool elementsEqual(const T& a, const T& b)
{
    if constexpr (HasEquality<T>::value)
        return static_cast<bool>(a == b);
    else
        return &a == &b;
}
} // namespace ArrayDetail

// A polymorphic, growable array of values held in a heap block.
//
// The block's size is the capacity. When it is too small for a request it grows to
// floor(need * 3 / 2) + 1 elements; removals never shrink it, only clear does.
//
// Trivially copyable elements are shifted and regrown with byte moves. Other elements are
// moved into their new slots and the old ones destroyed, which keeps types with internal
// pointers valid. Slots past the size hold no element; growing the size exposes
// value-initialised elements (null pointers, zero numbers, default-constructed values).
//
// No operation checks an index: indices must lie in 0 .. size-1 (0 .. size for the inserts).
template <typename T>
class Array
{
public:
    static_assert(alignof(T) <= alignof(std::max_align_t), "the heap block is only aligned for fundamental types");

    Array() noexcept : Array(16) {}

    // An empty array with a zero-filled block of initialCapacity elements (none when 0 or less).
    // Use parentheses: as with std::vector, Array<int> { 16 } is the list [16].
    explicit Array(int initialCapacity) noexcept : block(initialCapacity) {}

    Array(std::initializer_list<T> elements) : Array(elements.begin(), static_cast<int>(elements.size())) {}

    // An array of exactly count elements copied from a table, with capacity count.
    Array(const T* elements, int count) : block(count)
    {
        copyConstruct(block.getData(), elements, count);
        numUsed = count;
    }

    // The copy keeps the source's capacity, not only its size.
    Array(const Array& other) : block(other.capacity())
    {
        copyConstruct(block.getData(), other.data(), other.numUsed);
        numUsed = other.numUsed;
    }

    Array(Array&& other) noexcept { swapWith(other); }

    Array& operator=(const Array& other)
    {
        if (this != &other)
        {
            // The copy is built before the old elements go, so other may live inside one of them.
            HeapBlock<T> fresh(capacity() >= other.numUsed ? capacity() : grownCapacity(other.numUsed));
            copyConstruct(fresh.getData(), other.data(), other.numUsed);
            destroyRange(0, numUsed);
            block.swapWith(fresh);
            numUsed = other.numUsed;
        }

        return *this;
    }

    Array& operator=(Array&& other) noexcept
    {
        if (this != &other)
        {
            Array taken(std::move(other));
            swapWith(taken);
        }

        return *this;
    }

    virtual ~Array() { destroyRange(0, numUsed); }

    // Same size and equal elements at every index.
    virtual bool equals(const Array& other) const
    {
        if (numUsed != other.numUsed)
            return false;

        for (int i = 0; i < numUsed; ++i)
            if (!ArrayDetail::elementsEqual(element(i), other.element(i)))
                return false;

        return true;
    }

    virtual bool set(int index, const T& value)
    {
        element(index) = value;
        return true;
    }

    // Removes every element equal to one of other's.
    virtual void removeAll(const Array& other)
    {
        if (&other == this)
        {
            const Array copy(other);
            removeAll(copy);
            return;
        }

        for (int i = 0; i < other.numUsed; ++i)
            removeAll(other.element(i));
    }

    // Removes every element that equals none of other's; elements are removed by index, so
    // elements equal to nothing (a null String, a type compared by identity) are removed too.
    virtual void retainAll(const Array& other)
    {
        if (&other == this)
        {
            const Array copy(other);
            retainAll(copy);
            return;
        }

        for (int i = 0; i < numUsed;)
        {
            if (other.contains(element(i)))
                ++i;
            else
                remove(i);
        }
    }

    // Destroys every element and releases the block.
    virtual void clear()
    {
        destroyRange(0, numUsed);
        numUsed = 0;
        block.free();
    }

    // Resets every element to its zero value; the size stays.
    virtual void resetElements()
    {
        for (int i = 0; i < numUsed; ++i)
            element(i) = T();
    }

    virtual bool insert(int index, const T& value)
    {
        if (isInBlock(value))
        {
            T copy(value);
            emplace(index, std::move(copy));
        }
        else
        {
            emplace(index, value);
        }

        return true;
    }

    virtual bool insertFirst(const T& value) { return insert(0, value); }
    virtual bool insertLast(const T& value) { return insert(numUsed, value); }

    // Inserts copies of other's elements in order from index; always true.
    virtual bool insertAll(int index, const Array& other)
    {
        if (&other == this)
        {
            const Array copy(other);
            return insertAll(index, copy);
        }

        const int count = other.numUsed;
        reserve(numUsed + count);
        openGap(index, count);
        copyConstruct(data() + index, other.data(), count);
        numUsed += count;
        return true;
    }

    // Removes the element at index and hands it back.
    virtual T remove(int index)
    {
        T removed(std::move(element(index)));
        destroyRange(index, index + 1);
        closeGap(index, 1);
        return removed;
    }

    // Removes from .. to-1, or from .. to when inclusive.
    virtual void removeRange(int from, int to, bool inclusive)
    {
        const int end = inclusive ? to + 1 : to;

        if (end <= from)
            return;

        destroyRange(from, end);
        closeGap(from, end - from);
    }

    // Shrinking destroys the elements dropped; growing exposes zero elements.
    virtual void setSize(int newSize) { changeSize(newSize); }

    virtual bool removeFirst(const T& value)
    {
        const int index = indexOf(value);

        if (index < 0)
            return false;

        remove(index);
        return true;
    }

    virtual bool removeLast(const T& value)
    {
        const int index = lastIndexOf(value);

        if (index < 0)
            return false;

        remove(index);
        return true;
    }

    // Removes every element equal to value; whether there was one.
    virtual bool removeAll(const T& value)
    {
        if (isInBlock(value))
        {
            const T copy(value);
            return removeAll(copy);
        }

        bool removedAny = false;

        for (int i = 0; i < numUsed;)
        {
            if (ArrayDetail::elementsEqual(element(i), value))
            {
                remove(i);
                removedAny = true;
            }
            else
            {
                ++i;
            }
        }

        return removedAny;
    }

    virtual T removeFirst() { return remove(0); }
    virtual T removeLast() { return remove(numUsed - 1); }

    virtual bool add(const T& value) { return insertLast(value); }

    virtual bool addIfNotPresent(const T& value) { return contains(value) ? false : add(value); }

    // Appends copies of other's elements; false, and no change, when other is empty.
    virtual bool addAll(const Array& other)
    {
        if (other.numUsed == 0)
            return false;

        return Array::insertAll(numUsed, other);
    }

    // Moves the element at from to to; the elements between shift by one toward from.
    virtual void move(int from, int to)
    {
        if (from == to)
            return;

        T moved(std::move(element(from)));

        if (from < to)
            std::move(data() + from + 1, data() + to + 1, data() + from);
        else
            std::move_backward(data() + to, data() + from, data() + from + 1);

        element(to) = std::move(moved);
    }

    virtual void swap(int first, int second)
    {
        if (first != second)
            std::swap(element(first), element(second));
    }

    virtual int count(const T& value) const
    {
        int found = 0;

        for (int i = 0; i < numUsed; ++i)
            if (ArrayDetail::elementsEqual(element(i), value))
                ++found;

        return found;
    }

    int size() const noexcept { return numUsed; }
    int capacity() const noexcept { return static_cast<int>(block.getSize()); }
    bool isEmpty() const noexcept { return numUsed == 0; }

    T& operator[](int index) noexcept { return element(index); }
    const T& operator[](int index) const noexcept { return element(index); }

    T* data() noexcept { return block.getData(); }
    const T* data() const noexcept { return block.getData(); }

    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + numUsed; }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + numUsed; }

    // The lowest index holding an element equal to value, or -1.
    int indexOf(const T& value) const
    {
        for (int i = 0; i < numUsed; ++i)
            if (ArrayDetail::elementsEqual(element(i), value))
                return i;

        return -1;
    }

    // The highest index holding an element equal to value, or -1.
    int lastIndexOf(const T& value) const
    {
        for (int i = numUsed; --i >= 0;)
            if (ArrayDetail::elementsEqual(element(i), value))
                return i;

        return -1;
    }

    bool contains(const T& value) const { return indexOf(value) >= 0; }

    bool operator==(const Array& other) const { return equals(other); }
    bool operator!=(const Array& other) const { return !equals(other); }

    // Sorts first .. last (inclusive) in place by the comparator, ascending or descending.
    void quickSort(const AbstractComparator<T>& comparator, int first, int last, bool ascending)
    {
        quickSortRange(*this, comparator, first, last, ascending);
    }

    void swapWith(Array& other) noexcept
    {
        block.swapWith(other.block);
        std::swap(numUsed, other.numUsed);
    }

protected:
    static constexpr bool movesBytewise = std::is_trivially_copyable_v<T>;

    T& element(int index) noexcept { return block.getData()[index]; }
    const T& element(int index) const noexcept { return block.getData()[index]; }

    static int grownCapacity(int need) noexcept { return static_cast<int>(static_cast<int64_t>(need) * 3 / 2 + 1); }

    // Makes room for need elements by the growth rule.
    void reserve(int need)
    {
        if (capacity() >= need)
            return;

        const int newCapacity = grownCapacity(need);

        if constexpr (movesBytewise)
        {
            block.reallocate(newCapacity);
        }
        else
        {
            HeapBlock<T> fresh(newCapacity);

            for (int i = 0; i < numUsed; ++i)
                relocate(element(i), fresh.getData()[i]);

            block.swapWith(fresh);
        }
    }

    // Sets the size, destroying dropped elements and value-initialising new ones.
    void changeSize(int newSize)
    {
        if (newSize < numUsed)
        {
            destroyRange(newSize, numUsed);
            numUsed = newSize;
        }

        reserve(newSize);

        for (; numUsed < newSize; ++numUsed)
            new (data() + numUsed) T();
    }

    void destroyRange(int from, int end) noexcept
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (int i = from; i < end; ++i)
                element(i).~T();
    }

private:
    template <typename Value>
    void emplace(int index, Value&& value)
    {
        reserve(numUsed + 1);
        openGap(index, 1);
        new (data() + index) T(std::forward<Value>(value));
        ++numUsed;
    }

    // Shifts index .. size-1 up by count, leaving count empty slots at index; the size stays.
    void openGap(int index, int count)
    {
        if (count <= 0 || index == numUsed)
            return;

        if constexpr (movesBytewise)
            std::memmove(static_cast<void*>(data() + index + count), data() + index,
                         sizeof(T) * static_cast<std::size_t>(numUsed - index));
        else
            for (int i = numUsed; --i >= index;)
                relocate(element(i), element(i + count));
    }

    // Shifts the elements above the empty slots index .. index+count-1 down over them and
    // drops the size by count.
    void closeGap(int index, int count)
    {
        const int tail = index + count;

        if constexpr (movesBytewise)
        {
            std::memmove(static_cast<void*>(data() + index), data() + tail,
                         sizeof(T) * static_cast<std::size_t>(numUsed - tail));
            std::memset(static_cast<void*>(data() + numUsed - count), 0, sizeof(T) * static_cast<std::size_t>(count));
        }
        else
        {
            for (int i = tail; i < numUsed; ++i)
                relocate(element(i), element(i - count));
        }

        numUsed -= count;
    }

    static void relocate(T& from, T& to)
    {
        new (&to) T(std::move(from));
        from.~T();
    }

    static void copyConstruct(T* destination, const T* source, int count)
    {
        for (int i = 0; i < count; ++i)
            new (destination + i) T(source[i]);
    }

    bool isInBlock(const T& value) const noexcept
    {
        const std::less<const T*> before;
        return !before(&value, data()) && before(&value, data() + capacity());
    }

    HeapBlock<T> block;
    int numUsed = 0;
};

} // namespace Vantor
