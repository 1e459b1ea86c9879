#pragma once

#include <algorithm>

namespace Vantor
{

// Two solving stages of a chain, staggered by a stretch of samples so that one loop can run both: the first stage takes one
// stretch of the block while the second takes the stretch before it, which has been through the stages between them
// by then. first(offset, length), between(offset, length) and second(offset, length) run their stages over samples
// offset to offset + length; both(firstOffset, secondOffset, length) runs the first over one stretch and the second
// over the other. Every sample passes the three in chain order, and each stage gives the same output whatever its
// blocks, so the chain's output is what running the stages one after the other gives, bit for bit.
template <int stretch, typename First, typename Between, typename Both, typename Second>
void runStaggered(int numSamples, First&& first, Between&& between, Both&& both, Second&& second) noexcept
{
    int firstDone = std::min(stretch, numSamples), secondDone = 0;
    first(0, firstDone);
    between(0, firstDone);
    while (firstDone < numSamples)
    {
        const int length = std::min(stretch, numSamples - firstDone);
        both(firstDone, secondDone, length);
        secondDone += length;
        second(secondDone, firstDone - secondDone);
        secondDone = firstDone;
        between(firstDone, length);
        firstDone += length;
    }
    second(secondDone, numSamples - secondDone);
}

} // namespace Vantor
