#pragma once

#include <cstddef>
#include <cstdlib>

namespace Vantor::r8b
{

// A 32-byte aligned array on the C heap, sized once. Like the foundation's AlignedBuffer it
// never throws: a failed allocation aborts.
template <typename T>
class AlignedBuffer
{
public:
    static constexpr std::size_t alignment = 32;

    AlignedBuffer() noexcept = default;
    explicit AlignedBuffer(std::size_t count) noexcept { allocate(count); }
    ~AlignedBuffer() { std::free(data); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    // Drops the old contents; the new ones are uninitialised.
    void allocate(std::size_t count) noexcept
    {
        std::free(data);
        data = nullptr;
        if (count == 0)
            return;
        const std::size_t bytes = (count * sizeof(T) + alignment - 1) / alignment * alignment;
        data = static_cast<T*>(std::aligned_alloc(alignment, bytes));
        if (data == nullptr)
            std::abort(); // nowhere to report it; writing through null would be worse
    }

    T* get() const noexcept { return data; }
    T& operator[](std::size_t i) const noexcept { return data[i]; }

private:
    T* data = nullptr;
};

} // namespace Vantor::r8b
