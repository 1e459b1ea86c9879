/*
 * Owns one C-heap block and its sample count; the pointer is null exactly when the count is 0. The
 * sizing and copying constructors build on resize, which allocates through allocate, while moves
 * and assignment swap the two members. Indexing is unchecked.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

namespace Vantor
{

// A growable block of samples on a 16-byte boundary, for vector code.
//
// Resizing keeps the leading samples and zeroes the ones gained; a size of 0 releases the
// block. Copies are deep.
template <typename T>
class AlignedBuffer
{
public:
    static_assert(std::is_trivially_copyable_v<T>, "samples are copied bytewise");

    static constexpr std::size_t alignment = 16;

    AlignedBuffer() noexcept = default;

    explicit AlignedBuffer(int numSamples) { resize(numSamples); }

    AlignedBuffer(const AlignedBuffer& other)
    {
        resize(other.count);

        if (count > 0)
            std::memcpy(data, other.data, sizeof(T) * static_cast<std::size_t>(count));
    }

    AlignedBuffer(AlignedBuffer&& other) noexcept { swapWith(other); }

    // Taking other by value finishes the copy before the swap, so self-assignment works; the old
    // block is freed with other.
    AlignedBuffer& operator=(AlignedBuffer other) noexcept
    {
        swapWith(other);
        return *this;
    }

    ~AlignedBuffer() { std::free(data); }

    void resize(int numSamples)
    {
        numSamples = std::max(numSamples, 0);

        // An unchanged size keeps the block, so pointers into it stay valid; any other size
        // replaces it.
        if (numSamples == count)
            return;

        T* const fresh = numSamples > 0 ? allocate(numSamples) : nullptr;

        // Growing from 4 to 6 copies 4 samples and zeroes 2 below; shrinking from 6 to 4 copies
        // only 4.
        if (fresh != nullptr && data != nullptr)
            std::memcpy(fresh, data, sizeof(T) * static_cast<std::size_t>(std::min(numSamples, count)));

        if (numSamples > count)
            std::memset(static_cast<void*>(fresh + count), 0, sizeof(T) * static_cast<std::size_t>(numSamples - count));

        // Freed only after its samples were copied out; freeing null does nothing.
        std::free(data);
        data = fresh;
        count = numSamples;
    }

    T* getData() noexcept { return data; }
    const T* getData() const noexcept { return data; }
    int size() const noexcept { return count; }

    T& operator[](int index) noexcept { return data[index]; }
    const T& operator[](int index) const noexcept { return data[index]; }

    void swapWith(AlignedBuffer& other) noexcept
    {
        std::swap(data, other.data);
        std::swap(count, other.count);
    }

private:
    static T* allocate(int numSamples)
    {
        const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(numSamples);
        // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 5
        // floats are 20 bytes, rounded to 32.
        const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
        void* const block = std::aligned_alloc(alignment, rounded);

        if (block == nullptr)
            std::abort(); // nowhere to report it; writing through null would be worse

        return static_cast<T*>(block);
    }

    T* data = nullptr;
    int count = 0;
};

} // namespace Vantor
