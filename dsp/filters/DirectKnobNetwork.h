#pragma once

#include "dsp/filters/KnobPosition.h"
#include "framework/ConcurrentObject.h"

#include <array>
#include <cmath>
#include <memory>
#include <utility>

namespace Vantor
{

// A knob network (ParametricIIRFilter F) run directly, with no glide and no sections, whose knob
// changes reach the running filter as whole coefficient sets. A second instance of the network,
// the designer, takes the knobs on the producer's thread and works out the coefficients; the audio
// thread takes the newest set before its next sample, so it never runs a mix of old and new
// coefficients and never waits. The running filter keeps its signal state across a change.
template <typename T, typename F>
class DirectKnobNetwork
{
public:
    static constexpr int order = F::order;

    struct CoefficientSet
    {
        std::array<T, order + 1> analogDenominator, analogNumerator, digitalDenominator, digitalNumerator;
    };

    // Both instances are built from the same arguments.
    template <typename... Arguments>
    explicit DirectKnobNetwork(const Arguments&... arguments)
        : running(std::make_unique<F>(arguments...)), designer(std::make_unique<F>(arguments...))
    {
        sets.fill(setOf(*designer));
    }

    // The running filter (audio thread, or while it does not run) and the knobs' network.
    const F& getFilter() const { return *running; }
    const F& getDesigner() const { return *designer; }
    float getSampleRate() const { return running->getSampleRate(); }
    bool hasWaitingSet() const { return sets.hasFresh(); }

    // Producer side (one thread at a time): a NaN counts as 0. Returns whether a new set was handed
    // over (not when every coefficient stayed bit-identical; a knob already at the value recomputes
    // nothing).
    bool setKnob(int knob, float value)
    {
        const float position = std::isnan(value) ? 0.0f : value;
        if (isKnobAt(designer->getParameter(knob), position))
            return false;
        const CoefficientSet before = setOf(*designer);
        designer->setParameter(knob, position, true);
        const CoefficientSet after = setOf(*designer);
        if (before.analogDenominator == after.analogDenominator && before.analogNumerator == after.analogNumerator &&
            before.digitalDenominator == after.digitalDenominator && before.digitalNumerator == after.digitalNumerator)
            return false;
        sets.spare() = after;
        sets.publish();
        return true;
    }

    // While the audio thread does not run the network: both instances take the rate and the designer's
    // set at that rate is handed over.
    void setSampleRate(float rate)
    {
        designer->setSampleRate(rate);
        running->setSampleRate(rate);
        sets.spare() = setOf(*designer);
        sets.publish();
    }

    void reset() { running->reset(); }

    T processSample(T x)
    {
        takeWaitingSet();
        return running->processSample(x);
    }

    // The newest set is taken before the block, which then runs as the filter's block; input and output
    // may be the same array.
    void processBlock(const T* input, T* output, int count)
    {
        takeWaitingSet();
        running->processBlock(input, output, count);
    }

private:
    void takeWaitingSet()
    {
        if (sets.take())
        {
            const CoefficientSet& set = sets.inUse();
            running->analogDenominator = set.analogDenominator;
            running->analogNumerator = set.analogNumerator;
            running->digitalDenominator = set.digitalDenominator;
            running->digitalNumerator = set.digitalNumerator;
        }
    }

    static CoefficientSet setOf(const F& filter)
    {
        return { filter.analogDenominator, filter.analogNumerator, filter.digitalDenominator, filter.digitalNumerator };
    }

    std::unique_ptr<F> running, designer;
    ConcurrentObject<CoefficientSet> sets;
};

} // namespace Vantor
