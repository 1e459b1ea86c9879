#pragma once

#include <array>
#include <atomic>

namespace Vantor
{

// Hands the newest of a producer's values to one consumer without either side waiting: three buffers
// rotate, the consumer owns one, the producer one, and the third sits in an atomic word with a flag
// saying whether it holds a value the consumer has not taken. A value published before the last was
// taken is replaced; the consumer never reads a buffer the producer writes.
template <typename Value>
class TripleBuffer
{
public:
    // Before either side runs: every buffer holds the value.
    void fill(const Value& value)
    {
        for (auto& buffer : buffers)
            buffer = value;
    }

    // Producer: the buffer to write, then publish.
    Value& spare() { return buffers[spareIndex]; }

    void publish() { spareIndex = indexOf(published.exchange(spareIndex | freshFlag, std::memory_order_acq_rel)); }

    // Either side: whether a published value waits for the consumer.
    bool hasWaiting() const { return (published.load(std::memory_order_acquire) & freshFlag) != 0; }

    // Consumer: makes the waiting value current; false (and nothing changes) when none waits.
    bool take()
    {
        if ((published.load(std::memory_order_relaxed) & freshFlag) == 0)
            return false;
        // Release as well: the producer refills the returned buffer only after our last read of it.
        currentIndex = indexOf(published.exchange(currentIndex, std::memory_order_acq_rel));
        return true;
    }

    const Value& current() const { return buffers[currentIndex]; }

private:
    static constexpr unsigned freshFlag = 4;
    static unsigned indexOf(unsigned word) { return word & 3u; }

    std::array<Value, 3> buffers{};
    unsigned currentIndex = 0;
    unsigned spareIndex = 2;
    std::atomic<unsigned> published{ 1 };
};

} // namespace Vantor
