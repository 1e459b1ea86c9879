#pragma once

// Counts the heap allocations - operator new, malloc and the aligned forms - made
// on the calling thread while an instance lives.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    long count() const;
};
