#pragma once

#include "foundation/Allocators.h"
#include "foundation/Uncopyable.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace Vantor
{

// A raw heap block of elements, zero-filled when obtained or grown.
//
// The block never constructs or destroys elements; containers that keep non-trivial
// values in it do that themselves. Growing in place (reallocate) moves the bytes, so it
// is offered only for trivially copyable element types.
template <typename T, typename Allocator = StandardAllocator>
class HeapBlock : public Uncopyable
{
public:
    HeapBlock() noexcept = default;

    explicit HeapBlock(int64_t numElements) noexcept { allocate(numElements); }

    virtual ~HeapBlock() { free(); }

    T* getData() const noexcept { return data; }
    int64_t getSize() const noexcept { return size; }

    T& operator[](int64_t index) const noexcept { return data[index]; }

    // Drops the current block and obtains a zero-filled one of numElements (none when 0 or less).
    void allocate(int64_t numElements) noexcept
    {
        free();

        if (numElements > 0)
        {
            data = static_cast<T*>(Allocator::allocateZeroed(byteCount(numElements)));
            size = numElements;
        }
    }

    // Resizes the block keeping its first elements; elements gained are zero. 0 or less frees it.
    void reallocate(int64_t numElements) noexcept
    {
        static_assert(std::is_trivially_copyable_v<T>, "only trivially copyable elements may be moved bytewise");

        if (numElements <= 0)
        {
            free();
            return;
        }

        if (numElements == size)
            return;

        data = static_cast<T*>(Allocator::reallocate(data, byteCount(numElements)));

        if (numElements > size)
            std::memset(static_cast<void*>(data + size), 0, byteCount(numElements - size));

        size = numElements;
    }

    void free() noexcept
    {
        if (data != nullptr)
            Allocator::release(data);

        data = nullptr;
        size = 0;
    }

    void swapWith(HeapBlock& other) noexcept
    {
        std::swap(data, other.data);
        std::swap(size, other.size);
    }

private:
    static std::size_t byteCount(int64_t numElements) noexcept
    {
        return static_cast<std::size_t>(numElements) * sizeof(T);
    }

    T* data = nullptr;
    int64_t size = 0;
};

} // namespace Vantor
