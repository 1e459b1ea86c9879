#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace Vantor::r8b
{

/** A 32-byte aligned array on the C heap, sized once. */
template <typename T>
class AlignedBuffer
{
public:
    AlignedBuffer() = default;
    explicit AlignedBuffer (std::size_t count) { allocate (count); }
    ~AlignedBuffer() { std::free (data); }
    AlignedBuffer (const AlignedBuffer&) = delete;
    AlignedBuffer& operator= (const AlignedBuffer&) = delete;

    void allocate (std::size_t count)
    {
        std::free (data);
        data = nullptr;
        if (count == 0)
            return;
        const std::size_t bytes = (count * sizeof (T) + 31) & ~std::size_t (31);
        data = static_cast<T*> (std::aligned_alloc (32, bytes));
        if (data == nullptr)
            throw std::bad_alloc();
    }

    T* get() const noexcept { return data; }
    T& operator[] (std::size_t i) const noexcept { return data[i]; }

private:
    T* data = nullptr;
};

} // namespace Vantor::r8b
