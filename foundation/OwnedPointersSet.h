#pragma once

#include "foundation/OwnedPointersArray.h"
#include "foundation/Set.h"

namespace Vantor
{

// A set of pointers that owns and deletes what it holds.
//
// A refused pointer (one already held) is not taken: it stays with the caller.
template <typename T, typename Allocator = ObjectAllocator>
class OwnedPointersSet : public OwnedPointers<PointersSet<T>, T, Allocator>
{
    using Owned = OwnedPointers<PointersSet<T>, T, Allocator>;

public:
    using Owned::Owned;

    OwnedPointersSet() noexcept = default;

    // Stores p and deletes the pointer it replaces. Refused when p is already held at another
    // index, since holding it twice would delete it twice.
    bool set(int index, T* const& p) override
    {
        if (p != nullptr)
            for (int i = 0; i < this->size(); ++i)
                if (i != index && this->element(i) == p)
                    return false;

        return Owned::set(index, p);
    }
};

} // namespace Vantor
