#pragma once

#include "dsp/effects/Crossfade.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace Vantor
{

// Two instances of a processor P of sample type T, one sounding, and a fade between them for
// changes that cannot be applied to a running signal (a delay time, a reverb tank's size):
// such a change goes to the idle instance, both run while the output fades over, then the
// instances swap and the one that stopped sounding is reset. Other changes reach both at once.
//
// What P offers: setParameter (identifier, value) and getParameter (identifier); setSampleRate
// (keeping its times in milliseconds), getSampleRate and reset; processBlock over T samples in
// the shapes the owner calls: mono (in, out, n), mono to stereo (in, left, right, n) or stereo
// (left in, right in, left out, right out, n). A value set directly must be safe to set while
// the other thread processes (one atomic word).
//
// Threads: setParameter and getCurrent on the parameter thread; processing, reset and the fade
// on the audio thread; construction, addCrossfadedParameter, setSampleRate and setBlockSize
// while audio is stopped. A block may be longer than the prepared size; the fade then runs in
// pieces. The two instances stay where they were built: the end of a fade only flips which of
// them sounds (one atomic index), so a direct value set on the parameter thread goes to both
// without looking at which sounds, and getCurrent reads a whole index.
template <typename P, typename T>
class ProcessorCrossfader
{
public:
    ProcessorCrossfader(std::unique_ptr<P> first, std::unique_ptr<P> second, float fadeMilliseconds, int32_t curveType)
        : instances{ std::move(first), std::move(second) },
          fade(fadeMilliseconds, curveType, instances[0]->getSampleRate())
    {
    }

    virtual ~ProcessorCrossfader() = default;

    void addCrossfadedParameter(uint32_t identifier) { fade.getQueue().add(identifier); }

    void setParameter(uint32_t identifier, float value)
    {
        if (fade.getQueue().publish(identifier, value))
            return;
        for (const std::unique_ptr<P>& instance : instances)
            instance->setParameter(identifier, value);
    }

    void setSampleRate(float rate)
    {
        for (const std::unique_ptr<P>& instance : instances)
            instance->setSampleRate(rate);
        fade.setSampleRate(instances[0]->getSampleRate());
    }

    void setBlockSize(int numSamples) { fade.reserve(numSamples); }

    void reset()
    {
        for (const std::unique_ptr<P>& instance : instances)
            instance->reset();
        fade.restart();
    }

    void process(const T* input, T* output, int numSamples)
    {
        T* const outputs[] = { output };
        fade.process(
            pair, outputs, numSamples,
            [&](T* const* faded, int start, int count) { idle()->processBlock(input + start, faded[0], count); },
            [&](int start, int count) { sounding()->processBlock(input + start, output + start, count); });
    }

    void process(const T* input, T* outputLeft, T* outputRight, int numSamples)
    {
        T* const outputs[] = { outputLeft, outputRight };
        fade.process(
            pair, outputs, numSamples,
            [&](T* const* faded, int start, int count)
            { idle()->processBlock(input + start, faded[0], faded[1], count); },
            [&](int start, int count)
            { sounding()->processBlock(input + start, outputLeft + start, outputRight + start, count); });
    }

    void process(const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight, int numSamples)
    {
        T* const outputs[] = { outputLeft, outputRight };
        fade.process(
            pair, outputs, numSamples,
            [&](T* const* faded, int start, int count)
            { idle()->processBlock(inputLeft + start, inputRight + start, faded[0], faded[1], count); },
            [&](int start, int count) {
                sounding()->processBlock(inputLeft + start, inputRight + start, outputLeft + start, outputRight + start,
                                         count);
            });
    }

    // Any thread; which instance sounds may change at the end of the fade that is running.
    P& getCurrent() { return *sounding(); }
    const P& getCurrent() const { return *sounding(); }
    // Audio thread (or while audio is stopped).
    P& getNext() { return *idle(); }
    bool isFading() const { return fade.isFading(); }
    int getFadeLength() const { return fade.getLength(); }

private:
    struct Instances
    {
        ProcessorCrossfader& owner;

        auto currentValue(uint32_t identifier) const { return owner.sounding()->getParameter(identifier); }
        auto nextValue(uint32_t identifier) const { return owner.idle()->getParameter(identifier); }
        void setCurrent(uint32_t identifier, float value) { owner.sounding()->setParameter(identifier, value); }
        void setNext(uint32_t identifier, float value) { owner.idle()->setParameter(identifier, value); }
        // Only the audio thread writes the index.
        void swap()
        {
            owner.soundingIndex.store(1 - owner.soundingIndex.load(std::memory_order_relaxed),
                                      std::memory_order_release);
        }
        void resetNext() { owner.idle()->reset(); }
    };

    P* sounding() const { return instances[soundingIndex.load(std::memory_order_acquire)].get(); }
    P* idle() const { return instances[1 - soundingIndex.load(std::memory_order_acquire)].get(); }

    const std::unique_ptr<P> instances[2];
    std::atomic<int> soundingIndex{ 0 };
    Crossfade<T> fade;
    Instances pair{ *this };
};

} // namespace Vantor
