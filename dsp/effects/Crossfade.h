#pragma once

#include "framework/ConcurrentObject.h"
#include "dsp/effects/SampleCount.h"
#include "foundation/AlignedBuffer.h"
#include "foundation/OwnedPointersArray.h"
#include "framework/ParameterCurve.h"

#include <algorithm>
#include <cstdint>

namespace Vantor
{

// A change of one crossfaded parameter on its way to the audio thread.
struct ParameterChange
{
    uint32_t identifier = 0;
    float value = -1.0f;
};

// One hand-over slot per crossfaded parameter, in the order they were added. The producer
// publishes into a slot; the audio thread takes every slot at a block start.
class CrossfadeQueue
{
public:
    using Slot = ConcurrentObject<ParameterChange>;

    CrossfadeQueue() : slots(16) {}

    // Before audio starts; a second slot for one identifier is not made.
    void add(uint32_t identifier)
    {
        if (find(identifier) == nullptr)
            slots.add(new Slot(ParameterChange{ identifier, -1.0f }));
    }

    // Producer side. False when the identifier has no slot.
    bool publish(uint32_t identifier, float value)
    {
        Slot* slot = find(identifier);
        if (slot == nullptr)
            return false;
        slot->publish(ParameterChange{ identifier, value });
        return true;
    }

    // Audio thread; values compare in the crossfader's sample type T. Every slot is visited, so changes of several parameters that arrived
    // before one block start share one fade. A value equal to the current instance's (a NaN
    // never is) changes nothing; any other goes to the next instance. True when one did.
    template <typename T, typename Pair>
    bool takePending(Pair& pair)
    {
        bool changed = false;
        for (Slot* slot : slots)
        {
            if (!slot->take())
                continue;
            const ParameterChange& change = slot->inUse();
            if (static_cast<T>(pair.currentValue(change.identifier)) == static_cast<T>(change.value))
                continue;
            pair.setNext(change.identifier, change.value);
            changed = true;
        }
        return changed;
    }

    // Audio thread, at the end of a fade: the current instance takes the next instance's
    // value of every crossfaded parameter where they differ.
    template <typename T, typename Pair>
    void synchronise(Pair& pair)
    {
        for (Slot* slot : slots)
        {
            const uint32_t identifier = slot->inUse().identifier;
            const T nextValue = static_cast<T>(pair.nextValue(identifier));
            if (!(static_cast<T>(pair.currentValue(identifier)) == nextValue))
                pair.setCurrent(identifier, static_cast<float>(nextValue));
        }
    }

    int size() const { return slots.size(); }

private:
    // Producer side (and set-up): every record of a slot carries its identifier, and the spare
    // one is the producer's own, so this never reads what the audio thread switches.
    Slot* find(uint32_t identifier) const
    {
        for (Slot* slot : slots)
            if (slot->spare().identifier == identifier)
                return slot;
        return nullptr;
    }

    OwnedPointersArray<Slot> slots;
};

// The fade machinery of ProcessorCrossfader: the queue, the fade's length, position and curve,
// and one fade buffer per output channel. Everything but the queue's producer side belongs to
// the audio thread.
//
// A fade moves the output from the current to the next instance with the weight
// w = mapThroughCurve (x, curve, 9, 0.1), x = position x step clamped to 1, starting at 0 on
// the fade's first sample. A fade of 0 samples (a time below one sample) switches after the
// first sample instead of dividing by zero.
template <typename T>
class Crossfade
{
public:
    static constexpr int numBuffers = 2;

    Crossfade(float fadeMilliseconds, int32_t curveType, float sampleRate)
        : milliseconds(std::max(0.0f, fadeMilliseconds)), curve(curveType)
    {
        setSampleRate(sampleRate);
        reserve(initialCapacity);
    }

    CrossfadeQueue& getQueue() { return queue; }

    // Keeps the fade's time; a running fade starts again from its beginning.
    void setSampleRate(float rate)
    {
        length = samplesForMilliseconds(milliseconds, rate);
        step = length > 0 ? static_cast<T>(1) / static_cast<T>(length) : static_cast<T>(1);
        position = 0;
    }

    // Buffers for blocks of n samples: the next power of two, only ever growing.
    void reserve(int n)
    {
        int capacity = 1;
        while (capacity < n && capacity < (1 << 30))
            capacity *= 2;
        if (capacity <= buffers[0].size())
            return;
        for (AlignedBuffer<T>& buffer : buffers)
        {
            buffer.resize(0);
            buffer.resize(capacity);
        }
    }

    // A running fade continues from its start.
    void restart() { position = 0; }

    bool isFading() const { return fading; }
    int getLength() const { return length; }
    int getPosition() const { return position; }
    int getCapacity() const { return buffers[0].size(); }

    // One block. runNext (buffers, start, count) runs the next instance on the input from
    // start into the fade buffers, runCurrent (start, count) the current one into the outputs;
    // the next instance runs first, so it reads the input before an in-place current instance
    // overwrites it. Pair reads and sets the two instances' parameters, swaps them and resets
    // the next one.
    template <int numOutputs, typename Pair, typename RunNext, typename RunCurrent>
    void process(Pair& pair, T* const (&outputs)[numOutputs], int numSamples, RunNext runNext, RunCurrent runCurrent)
    {
        static_assert(numOutputs <= numBuffers, "one fade buffer per output");
        if (!fading)
            fading = queue.takePending<T>(pair);
        for (int start = 0; start < numSamples;)
        {
            if (!fading)
            {
                runCurrent(start, numSamples - start);
                return;
            }
            const int count = std::min(numSamples - start, getCapacity());
            T* faded[numOutputs];
            for (int channel = 0; channel < numOutputs; ++channel)
                faded[channel] = buffers[channel].getData();
            runNext(faded, start, count);
            runCurrent(start, count);
            for (int channel = 0; channel < numOutputs; ++channel)
                mix(outputs[channel] + start, faded[channel], count);
            position = count > INT32_MAX - position ? INT32_MAX : position + count;
            if (position >= length)
                finish(pair);
            start += count;
        }
    }

private:
    static constexpr int initialCapacity = 64;

    void mix(T* output, const T* faded, int count) const
    {
        for (int i = 0; i < count; ++i)
        {
            const T x = std::min(static_cast<T>(1), static_cast<T>(position + i) * step);
            const T w = mapThroughCurve(x, curve, static_cast<T>(9), static_cast<T>(0.1));
            output[i] = (static_cast<T>(1) - w) * output[i] + w * faded[i];
        }
    }

    template <typename Pair>
    void finish(Pair& pair)
    {
        queue.synchronise<T>(pair);
        pair.swap();
        pair.resetNext();
        fading = false;
        position = 0;
    }

    CrossfadeQueue queue;
    float milliseconds;
    int32_t curve;
    int length = 0;
    T step = static_cast<T>(1);
    int position = 0;
    bool fading = false;
    AlignedBuffer<T> buffers[numBuffers];
};

} // namespace Vantor
