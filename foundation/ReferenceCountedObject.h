#pragma once

#include "foundation/Uncopyable.h"

#include <atomic>
#include <cstdint>

namespace Vantor
{
// Base of objects shared through an atomic reference count.
//
// An object starts with count 0; its first holder raises it to 1. The decrement that
// reaches 0 calls release() (where a subclass frees what it holds) and deletes the
// object. Objects that only view borrowed data may live on the stack with count 0 and
// are then never released.
template <typename Derived>
class ReferenceCountedObject : public Uncopyable
{
public:
    virtual ~ReferenceCountedObject() = default;

    // Frees what the object holds; called once, right before the object is deleted.
    virtual void release() noexcept {}

    void incReferenceCount() noexcept { referenceCount.fetch_add(1, std::memory_order_seq_cst); }

    void decReferenceCount() noexcept
    {
        if (referenceCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        {
            release();
            delete this;
        }
    }

protected:
    ReferenceCountedObject() noexcept = default;

private:
    std::atomic<int32_t> referenceCount{ 0 };
};
} // namespace Vantor
