#pragma once

#include "foundation/Array.h"

namespace Vantor
{

// An array of pointers it does not own.
template <typename T>
class PointersArray : public Array<T*>
{
public:
    using Array<T*>::Array;
    using Array<T*>::move;

    PointersArray() noexcept = default;

    // With fillGap set, the element at from goes to to and only the elements between to and
    // the nearest null slot (searched from to toward from, from excluded) shift, into that
    // slot; from becomes null. Without a null slot, or without the flag, a plain move.
    virtual void move(int from, int to, bool fillGap)
    {
        const int gap = fillGap ? nullSlotBetween(from, to) : -1;

        if (gap < 0)
        {
            move(from, to);
            return;
        }

        T* const moved = this->element(from);

        for (int k = gap; k > to; --k)
            this->element(k) = this->element(k - 1);

        for (int k = gap; k < to; ++k)
            this->element(k) = this->element(k + 1);

        this->element(to) = moved;
        this->element(from) = nullptr;
    }

    // Sets the size without deleting anything; slots dropped or gained are null.
    virtual void resize(int newSize) { this->changeSize(newSize); }

private:
    int nullSlotBetween(int from, int to) const noexcept
    {
        const int step = from < to ? -1 : 1;

        for (int k = to; k != from; k += step)
            if (this->element(k) == nullptr)
                return k;

        return -1;
    }
};

} // namespace Vantor
