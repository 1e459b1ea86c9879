/*
 * Counts allocations by standing in for the C library's allocation functions or, under a
 * sanitizer, through its malloc hook. Either way each allocation reaches noteAllocation, which
 * adds to a per-thread total while counting is on. An AllocationCounter switches that on and off
 * for its own thread.
 */
#include "tests/AllocationCounter.h"

#include <cerrno>
#include <cstddef>

namespace
{
// Per thread, so other threads neither disturb the total nor need a lock. Instances on one thread
// share both variables: a nested one resets the total and, when it ends, stops the count for the
// outer one too.
thread_local bool counting = false;
thread_local long allocations = 0;

void noteAllocation()
{
    if (counting)
        ++allocations;
}
} // namespace

AllocationCounter::AllocationCounter()
{
    allocations = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    counting = false;
}

long AllocationCounter::count() const
{
    return allocations;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// The sanitizer owns the allocator; it reports every allocation, operator new
// included, to an installed hook.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));

namespace
{
// Initialising this constant installs the hooks during program start-up; the empty second hook
// leaves frees uncounted.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(
    [](const volatile void*, std::size_t) { noteAllocation(); }, [](const volatile void*) {});
} // namespace

#else

// The C library's own entry points; operator new comes through malloc.
extern "C"
{
    // The replacements below must forward to these names: calling malloc from within malloc would
    // recurse without end.
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* block, std::size_t size);
    void* __libc_memalign(std::size_t alignment, std::size_t size);
    void __libc_free(void* block);

    void* malloc(std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }

    void* realloc(void* block, std::size_t size) noexcept
    {
        // Counts once per call, whether or not the block moves.
        noteAllocation();
        return __libc_realloc(block, size);
    }

    void* memalign(std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        // Goes straight to __libc_memalign; passing through memalign above would count the request
        // twice.
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        *block = __libc_memalign(alignment, size);
        // Failure is reported through the return value, with *block left null.
        return *block != nullptr ? 0 : ENOMEM;
    }

    void free(void* block) noexcept
    {
        __libc_free(block);
    }
}

#endif
