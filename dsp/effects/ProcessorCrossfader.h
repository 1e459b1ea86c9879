#pragma once

#include "dsp/effects/Crossfade.h"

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
// Threads: setParameter on the parameter thread; processing, reset and the fade on the audio
// thread; construction, addCrossfadedParameter, setSampleRate and setBlockSize while audio
// is stopped. A block may be longer than the prepared size; the fade then runs in pieces.
template <typename P, typename T>
class ProcessorCrossfader
{
public:
    ProcessorCrossfader(std::unique_ptr<P> first, std::unique_ptr<P> second, float fadeMilliseconds, int32_t curveType)
        : current(std::move(first)), next(std::move(second)),
          fade(fadeMilliseconds, curveType, current->getSampleRate())
    {
    }

    virtual ~ProcessorCrossfader() = default;

    void addCrossfadedParameter(uint32_t identifier) { fade.getQueue().add(identifier); }

    void setParameter(uint32_t identifier, float value)
    {
        if (fade.getQueue().publish(identifier, value))
            return;
        current->setParameter(identifier, value);
        next->setParameter(identifier, value);
    }

    void setSampleRate(float rate)
    {
        current->setSampleRate(rate);
        next->setSampleRate(rate);
        fade.setSampleRate(current->getSampleRate());
    }

    void setBlockSize(int numSamples) { fade.reserve(numSamples); }

    void reset()
    {
        current->reset();
        next->reset();
        fade.restart();
    }

    void process(const T* input, T* output, int numSamples)
    {
        T* const outputs[] = { output };
        fade.process(
            pair, outputs, numSamples,
            [&](T* const* faded, int start, int count) { next->processBlock(input + start, faded[0], count); },
            [&](int start, int count) { current->processBlock(input + start, output + start, count); });
    }

    void process(const T* input, T* outputLeft, T* outputRight, int numSamples)
    {
        T* const outputs[] = { outputLeft, outputRight };
        fade.process(
            pair, outputs, numSamples,
            [&](T* const* faded, int start, int count)
            { next->processBlock(input + start, faded[0], faded[1], count); },
            [&](int start, int count)
            { current->processBlock(input + start, outputLeft + start, outputRight + start, count); });
    }

    void process(const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight, int numSamples)
    {
        T* const outputs[] = { outputLeft, outputRight };
        fade.process(
            pair, outputs, numSamples,
            [&](T* const* faded, int start, int count)
            { next->processBlock(inputLeft + start, inputRight + start, faded[0], faded[1], count); },
            [&](int start, int count) {
                current->processBlock(inputLeft + start, inputRight + start, outputLeft + start, outputRight + start,
                                      count);
            });
    }

    P& getCurrent() { return *current; }
    const P& getCurrent() const { return *current; }
    P& getNext() { return *next; }
    bool isFading() const { return fade.isFading(); }
    int getFadeLength() const { return fade.getLength(); }

private:
    struct Instances
    {
        ProcessorCrossfader& owner;

        auto currentValue(uint32_t identifier) const { return owner.current->getParameter(identifier); }
        auto nextValue(uint32_t identifier) const { return owner.next->getParameter(identifier); }
        void setCurrent(uint32_t identifier, float value) { owner.current->setParameter(identifier, value); }
        void setNext(uint32_t identifier, float value) { owner.next->setParameter(identifier, value); }
        void swap() { std::swap(owner.current, owner.next); }
        void resetNext() { owner.next->reset(); }
    };

    std::unique_ptr<P> current;
    std::unique_ptr<P> next;
    Crossfade<T> fade;
    Instances pair{ *this };
};

} // namespace Vantor
