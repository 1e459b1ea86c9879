#pragma once

#include <atomic>

namespace Vantor
{

// A single-producer, single-consumer hand-over of whole values without locks.
//
// The producer fills its spare record and publishes it; the consumer takes the newest
// published record at a point of its choosing (the start of an audio block) and works on it
// until it takes again. Only the newest value survives: records published before the consumer
// takes are overwritten by later ones.
//
// Three records: one the consumer works on, one the producer writes, and the latest published
// one between them, whose index and a fresh flag share one atomic word. The producer only ever
// writes the record it got back from that word, which the consumer has given up, so it never
// writes a record the consumer may still be reading, however often it publishes before the
// consumer takes.
//
// With keepsPrevious the consumer also keeps the record it worked on before its last take
// (to fade out from it) until it calls releasePrevious; a fourth record makes room for that,
// and take waits (returns false) until the previous record is released.
template <typename T, bool keepsPrevious = false>
class ConcurrentObject
{
public:
    static constexpr int numRecords = keepsPrevious ? 4 : 3;

    explicit ConcurrentObject(const T& value = T()) { fill(value); }

    ConcurrentObject(const ConcurrentObject&) = delete;
    ConcurrentObject& operator=(const ConcurrentObject&) = delete;

    // Before either side runs: every record holds the value.
    void fill(const T& value)
    {
        for (T& record : records)
            record = value;
    }

    // Producer side. The record the next publish hands over; the consumer never reads it.
    T& spare() { return records[spareIndex]; }

    // Producer side: the spare record becomes the latest, and the record given up by the
    // consumer (or the previous unread latest) becomes the spare.
    void publish()
    {
        const int previous = latest.exchange(spareIndex | freshFlag, std::memory_order_acq_rel);
        spareIndex = previous & indexMask;
    }

    void publish(const T& value)
    {
        spare() = value;
        publish();
    }

    // Consumer side: switches to the newest published record, if one arrived since the last
    // take. Returns whether it switched.
    bool take()
    {
        if (keepsPrevious && holdingPrevious)
            return false;
        if ((latest.load(std::memory_order_relaxed) & freshFlag) == 0)
            return false;
        const int given = keepsPrevious ? idleIndex : inUseIndex;
        if (keepsPrevious)
        {
            previousIndex = inUseIndex;
            holdingPrevious = true;
        }
        // Release as well: the producer refills the record given back only after our last read of it.
        inUseIndex = latest.exchange(given, std::memory_order_acq_rel) & indexMask;
        return true;
    }

    // Consumer side: the record it works on.
    T& inUse() { return records[inUseIndex]; }
    const T& inUse() const { return records[inUseIndex]; }

    // Consumer side, with keepsPrevious: the record in use before the last take.
    T& previous() { return records[previousIndex]; }
    bool holdsPrevious() const { return holdingPrevious; }
    void releasePrevious()
    {
        if (!holdingPrevious)
            return;
        idleIndex = previousIndex;
        holdingPrevious = false;
    }

    // Whether a published record waits to be taken (either side may ask).
    bool hasFresh() const { return (latest.load(std::memory_order_acquire) & freshFlag) != 0; }

private:
    static constexpr int indexMask = 3;
    static constexpr int freshFlag = 4;

    T records[numRecords];
    std::atomic<int> latest{ 1 };
    // Producer only.
    int spareIndex = 2;
    // Consumer only.
    int inUseIndex = 0;
    int idleIndex = 3;
    int previousIndex = 0;
    bool holdingPrevious = false;
};

} // namespace Vantor
