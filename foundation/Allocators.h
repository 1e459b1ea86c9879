#pragma once

#include <cstddef>
#include <cstdlib>

namespace Vantor
{

// The C heap: blocks come zero-filled, grow with realloc and are released with free.
//
// The containers have no way to report an exhausted heap, so a failed request ends
// the program at once instead of handing out a null block to be written through.
struct StandardAllocator
{
    static void* allocateZeroed(std::size_t numBytes) noexcept { return checked(std::calloc(1, numBytes)); }

    static void* reallocate(void* block, std::size_t numBytes) noexcept
    {
        return checked(std::realloc(block, numBytes));
    }

    static void release(void* block) noexcept { std::free(block); }

private:
    static void* checked(void* block) noexcept
    {
        if (block == nullptr)
            std::abort();

        return block;
    }
};

// Ownership policy of the owning pointer containers: an element leaving them is deleted
// with its type's delete (through its virtual destructor where it has one).
struct ObjectAllocator
{
    template <typename T>
    static void destroy(T* object) noexcept
    {
        delete object;
    }
};

} // namespace Vantor
