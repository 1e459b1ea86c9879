#pragma once

#include "dsp/filters/HeldSectionCascade.h"
#include "dsp/filters/SectionFactorisation.h"
#include "dsp/filters/KnobPosition.h"
#include "framework/ConcurrentObject.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace Vantor
{

// How a FilterFactorizerWrapper runs; the defaults are what every owner uses.
struct FilterFactorizerSettings
{
    enum class StateTransfer
    {
        handOver,               // rebuilt sections take over the running sections' histories
        fromRest,               // rebuilt sections start from rest
        fromRestWhenCrossfading // histories are handed over, but a crossfading cascade starts from rest
    };
    enum class Crossfade
    {
        none,
        linear,
        curved // weight p / (9 - 8 p)
    };

    int rootMatching = 1; // SectionFactorisation's matching routine: the alternate one
    int rootOrdering = 0; // roots sorted by ascending magnitude before matching
    StateTransfer stateTransfer = StateTransfer::handOver;
    Crossfade crossfade = Crossfade::linear;
    // A crossfade starts when a root magnitude moves by at least this much (rad/s), and whenever the
    // zero-to-pole grouping changes.
    double crossfadeThreshold = 1000.0;
    double crossfadeMilliseconds = 10.0;
};

// Runs an analog-designed filter of order N (the wrapped filter F) as a cascade of first- and
// second-order sections found from the roots of its analog numerator and denominator.
//
// The owner changes the wrapped filter's knobs with setKnob (or changes the filter through
// getFilter() and hands the new analog set over with queueCoefficients). The audio thread takes the
// newest set at its next sample (block), refactorises it in fixed storage, hands the running
// sections' signal state to the new ones, and switches at once or crossfades from the old cascade to
// the new one (see FilterFactorizerSettings).
template <typename T, typename F, int N>
class FilterFactorizerWrapper : private SectionFactorisation<T, N>
{
    static_assert(F::order == N, "the wrapped filter has the wrapper's order");

    // processBlockAsSamplesThen runs another wrapper's sections with its own.
    template <typename, typename, int>
    friend class FilterFactorizerWrapper;

public:
    using Settings = FilterFactorizerSettings;
    using CoefficientSet = std::array<T, 2 * (N + 1)>;

    explicit FilterFactorizerWrapper(std::unique_ptr<F> wrappedFilter, const Settings& wrapperSettings = Settings{})
        : SectionFactorisation<T, N>(wrapperSettings.rootMatching, wrapperSettings.rootOrdering),
          filter(std::move(wrappedFilter)), settings(wrapperSettings),
          crossfadeLength(lengthAt(filter->getSampleRate()))
    {
        createSections();
    }

    F& getFilter() { return *filter; }
    const F& getFilter() const { return *filter; }

    const Settings& getSettings() const { return settings; }
    int getCrossfadeLength() const { return crossfadeLength; }
    bool isCrossfading() const { return crossfadeActive; }

    // Whether a queued set waits for the audio thread.
    bool hasWaitingSet() const { return sets.hasFresh(); }

    // The running cascade, and the one a crossfade fades out. Audio thread, or while it does not run.
    int getSectionCount() const { return this->currentSectionCount; }
    const TBaseFilter<T>& getSection(int i) const { return *this->currentSections[static_cast<size_t>(i)]; }
    int getFadingSectionCount() const { return this->nextSectionCount; }
    const TBaseFilter<T>& getFadingSection(int i) const { return *this->nextSections[static_cast<size_t>(i)]; }

    // The set the running cascade was built from: numerator, then denominator.
    const CoefficientSet& getCurrentSet() const { return sets.inUse(); }

    // The factorisation behind the running cascade (roots, section map, pools).
    const SectionFactorisation<T, N>& getFactorisation() const { return *this; }

    // Producer side: sets the wrapped filter's knob (a NaN counts as 0), which recomputes its
    // coefficients, and queues the new analog set unless every coefficient stayed bit-identical.
    // A knob already at the value recomputes nothing. Returns whether a set was queued. Only for
    // knob networks (ParametricIIRFilter).
    template <typename KnobNetwork = F>
    bool setKnob(int knob, float value)
    {
        KnobNetwork& network = *filter;
        const float position = std::isnan(value) ? 0.0f : value;
        if (isKnobAt(network.getParameter(knob), position))
            return false;
        const auto numerator = filter->analogNumerator;
        const auto denominator = filter->analogDenominator;
        network.setParameter(knob, position, true);
        if (numerator == filter->analogNumerator && denominator == filter->analogDenominator)
            return false;
        queueCoefficients(filter->analogNumerator.data(), filter->analogDenominator.data());
        return true;
    }

    // Producer side (one thread at a time): copies the set into the spare buffer and publishes it,
    // replacing a set that is still waiting. Never waits and never touches a buffer the audio thread
    // reads.
    void queueCoefficients(const T* numeratorCoefficients, const T* denominatorCoefficients)
    {
        store(sets.spare(), numeratorCoefficients, denominatorCoefficients);
        sets.publish();
    }

    // While the audio thread does not run the wrapper: the filter takes the rate, the crossfade length
    // is recomputed from its milliseconds, and the unchanged analog set is queued again so that the
    // sections are retransformed without a crossfade and keep their state.
    void setSampleRate(float rate)
    {
        filter->setSampleRate(rate);
        crossfadeLength = lengthAt(rate);
        queueCoefficients(filter->analogNumerator.data(), filter->analogDenominator.data());
    }

    // Clears the running cascade only; a crossfade in progress goes on.
    void reset()
    {
        for (int i = 0; i < this->currentSectionCount; ++i)
            this->currentSections[static_cast<size_t>(i)]->reset();
    }

    T processSample(T x)
    {
        takeWaitingSet();
        if (!crossfadeActive)
            return runCascade(this->currentSections, this->currentSectionCount, x);

        const T y = crossfadedSample(x);
        if (crossfadePosition >= static_cast<T>(1))
            endCrossfade();
        return y;
    }

    // input and output may be the same array. A crossfade ends only at a block boundary.
    void processBlock(const T* input, T* output, int count)
    {
        takeWaitingSet();
        if (!crossfadeActive)
        {
            runCascadeBlock(input, output, count);
            return;
        }

        for (int i = 0; i < count; ++i)
            output[i] = crossfadedSample(input[i]);
        if (crossfadePosition >= static_cast<T>(1))
            endCrossfade();
    }

    // The output and state of processSample on each sample in turn (input and output may be the same
    // array): a crossfade runs sample by sample up to its end, the cascade section by section.
    void processBlockAsSamples(const T* input, T* output, int count)
    {
        for (int i = 0; i < count;)
        {
            takeWaitingSet();
            if (!crossfadeActive)
            {
                runCascadeBlock(input + i, output + i, count - i);
                return;
            }
            do
            {
                output[i] = crossfadedSample(input[i]);
                ++i;
            } while (i < count && crossfadePosition < static_cast<T>(1));
            if (crossfadePosition >= static_cast<T>(1))
                endCrossfade();
        }
    }

    // processBlockAsSamples of this cascade and then of next over the same block (input and output may be the same
    // array), in one pass where both can run together in registers (neither crossfading, six sections or fewer), so
    // that the two cascades' recursions overlap too.
    template <typename Next>
    void processBlockAsSamplesThen(Next& next, const T* input, T* output, int count)
    {
        takeWaitingSet();
        next.takeWaitingSet();
        const int first = this->currentSectionCount, total = first + next.currentSectionCount;
        if (crossfadeActive || next.crossfadeActive || total > maxHeldSections)
        {
            processBlockAsSamples(input, output, count);
            next.processBlockAsSamples(output, output, count);
            return;
        }
        TBaseFilter<T>* sections[maxHeldSections];
        for (int s = 0; s < total; ++s)
            sections[s] = s < first ? this->currentSections[static_cast<size_t>(s)]
                                    : next.currentSections[static_cast<size_t>(s - first)];
        if (runHeldSectionCascade(sections, total, input, output, count))
            return;
        runCascadeBlock(input, output, count);
        next.runCascadeBlock(output, output, count);
    }

    // Takes a waiting set and, where the cascade runs as a held run (not crossfading, six sections or fewer), calls
    // run with it, its histories stored back after; returns false, having run nothing, otherwise.
    template <typename Run>
    bool withHeldRun(Run&& run)
    {
        takeWaitingSet();
        HeldSectionRun<T> held;
        if (crossfadeActive || !held.take(this->currentSections.data(), this->currentSectionCount))
            return false;
        run(held);
        held.store();
        return true;
    }

    // Splits the state of an old second-order section over two new first-order sections so that both
    // difference equations hold for the old section's last two inputs and outputs. When the second
    // section's zero sits on the first one's pole there is no such split and both stay at rest.
    static void transferSectionState(const TBaseFilter<T>* source, TBaseFilter<T>* first, TBaseFilter<T>* second)
    {
        const T bP0 = first->digitalNumerator[0], bP1 = first->digitalNumerator[1], aP1 = first->digitalDenominator[1];
        const T bQ0 = second->digitalNumerator[0], bQ1 = second->digitalNumerator[1],
                aQ1 = second->digitalDenominator[1];
        const T D = bQ0 * aP1 - bQ1;
        if (D == static_cast<T>(0))
            return;

        const T x1 = source->inputHistory[1], x2 = source->inputHistory[2];
        const T y1 = source->outputHistory[1], y2 = source->outputHistory[2];
        const T u1 = (aP1 * y1 + aP1 * aQ1 * y2 - bP0 * bQ1 * x1 - bP1 * bQ1 * x2) / D;
        const T u2 = (bP0 * bQ0 * x1 + bP1 * bQ0 * x2 - y1 - aQ1 * y2) / D;

        first->inputHistory[1] = x1;
        first->inputHistory[2] = x2;
        second->outputHistory[1] = y1;
        second->outputHistory[2] = y2;
        first->outputHistory[1] = second->inputHistory[1] = u1;
        first->outputHistory[2] = second->inputHistory[2] = u2;
    }

private:
    int lengthAt(float rate) const
    {
        return std::max(
            1, static_cast<int>(std::ceil(static_cast<double>(rate) * settings.crossfadeMilliseconds / 1000.0)));
    }

    // Refactorises the current set into the spare cascade, decides on a
    // crossfade, hands the state over and makes the new cascade the running one.
    void updateSections()
    {
        loadCurrentSet();
        this->findRoots();
        const auto moved = this->recordRootMagnitudes();
        const bool fades = settings.crossfade != Settings::Crossfade::none;
        const T threshold = static_cast<T>(settings.crossfadeThreshold);
        if (fades && (moved.zeros >= threshold || moved.poles >= threshold))
            crossfadeActive = true;
        if (this->matchRoots() && fades)
            crossfadeActive = true;
        this->buildNextCascade(filter->getSampleRate());
        if (settings.stateTransfer != Settings::StateTransfer::fromRest)
            handOverState();
        exchange();
    }

    std::unique_ptr<F> filter;
    const Settings settings;
    bool crossfadeActive = false;
    int crossfadeLength;
    T crossfadePosition = static_cast<T>(0);

    // The producer's sets, the running cascade's one current.
    ConcurrentObject<CoefficientSet> sets;

    void createSections()
    {
        CoefficientSet initial;
        store(initial, filter->analogNumerator.data(), filter->analogDenominator.data());
        sets.fill(initial);
        loadCurrentSet();
        this->findRoots();
        this->recordRootMagnitudes();
        this->matchRoots();
        this->buildNextCascade(filter->getSampleRate());
        exchange();
    }

    // A set holds the numerator, then the denominator.
    static void store(CoefficientSet& buffer, const T* numeratorCoefficients, const T* denominatorCoefficients)
    {
        for (int i = 0; i <= N; ++i)
        {
            buffer[static_cast<size_t>(i)] = numeratorCoefficients[i];
            buffer[static_cast<size_t>(N + 1 + i)] = denominatorCoefficients[i];
        }
    }

    void loadCurrentSet()
    {
        const auto& buffer = sets.inUse();
        for (int i = 0; i <= N; ++i)
        {
            this->numerator[i] = buffer[static_cast<size_t>(i)];
            this->denominator[i] = buffer[static_cast<size_t>(N + 1 + i)];
        }
    }

    void takeWaitingSet()
    {
        if (!crossfadeActive && sets.take())
            updateSections();
    }

    // The new sections run; a set without poles runs as the gain section alone.
    void exchange()
    {
        this->exchangeCascades();
        if (this->currentSectionCount == 0)
        {
            const auto& buffer = sets.inUse();
            this->gainSection.digitalNumerator[0] = buffer[0] / buffer[static_cast<size_t>(N + 1)];
            this->currentSections[0] = &this->gainSection;
            this->currentSectionCount = 1;
        }
    }

    // One sample through both cascades, weighted by the crossfade position, which then advances.
    T crossfadedSample(T x)
    {
        if (crossfadePosition == static_cast<T>(0) &&
            settings.stateTransfer == Settings::StateTransfer::fromRestWhenCrossfading)
            reset();
        const T p = crossfadePosition;
        const T e =
            settings.crossfade == Settings::Crossfade::curved ? p / (static_cast<T>(9) - static_cast<T>(8) * p) : p;
        const T yNew = runCascade(this->currentSections, this->currentSectionCount, x);
        const T yOld = runCascade(this->nextSections, this->nextSectionCount, x);
        crossfadePosition =
            std::min(static_cast<T>(1), crossfadePosition + static_cast<T>(1) / static_cast<T>(crossfadeLength));
        return yOld * (static_cast<T>(1) - e) + yNew * e;
    }

    void endCrossfade()
    {
        crossfadeActive = false;
        crossfadePosition = static_cast<T>(0);
    }

    void runCascadeBlock(const T* input, T* output, int count)
    {
        if (runHeldSectionCascade(this->currentSections.data(), this->currentSectionCount, input, output, count))
            return;
        this->currentSections[0]->processBlock(input, output, count);
        for (int s = 1; s < this->currentSectionCount; ++s)
            this->currentSections[static_cast<size_t>(s)]->processBlock(output, output, count);
    }

    static T runCascade(const std::array<TBaseFilter<T>*, N>& sections, int count, T x)
    {
        for (int s = 0; s < count; ++s)
            x = sections[static_cast<size_t>(s)]->processSample(x);
        return x;
    }

    // Gives the spare cascade's new sections the signal state of the running ones: same orders copy, a
    // second-order section takes over two first-order ones, and two first-order sections split a
    // second-order one; the new cascade is reordered where that lets more state pass.
    void handOverState()
    {
        auto& oldSections = this->currentSections;
        auto& newSections = this->nextSections;
        const int m = this->currentSectionCount;
        const int n = this->nextSectionCount;

        std::array<bool, N> oldTaken{}, newTaken{};
        auto restart = [&]
        {
            oldTaken.fill(false);
            newTaken.fill(false);
        };

        for (int i = 0; i < n;)
        {
            int j = 0;
            while (j < m && oldTaken[static_cast<size_t>(j)])
                ++j;
            if (j >= m || newTaken[static_cast<size_t>(i)])
            {
                ++i;
                continue;
            }

            TBaseFilter<T>* older = oldSections[static_cast<size_t>(j)];
            TBaseFilter<T>* newer = newSections[static_cast<size_t>(i)];

            if (newer->order == older->order)
            {
                newer->copyState(*older);
                oldTaken[static_cast<size_t>(j)] = newTaken[static_cast<size_t>(i)] = true;
            }
            else if (newer->order > older->order)
            {
                if (j < m - 1)
                {
                    const int k = firstUntakenOld(oldTaken, j + 1, m, older->order);
                    if (k >= 0)
                    {
                        for (int h = 1; h <= 2; ++h)
                        {
                            newer->inputHistory[h] = older->inputHistory[h];
                            newer->outputHistory[h] = oldSections[static_cast<size_t>(k)]->outputHistory[h];
                        }
                        oldTaken[static_cast<size_t>(j)] = oldTaken[static_cast<size_t>(k)] =
                            newTaken[static_cast<size_t>(i)] = true;
                    }
                    else if (const int k2 = firstUntakenOld(oldTaken, j + 1, m, 2); k2 >= 0)
                    {
                        newer->copyState(*oldSections[static_cast<size_t>(k2)]);
                        oldTaken[static_cast<size_t>(k2)] = newTaken[static_cast<size_t>(i)] = true;
                        if (i < n - 1 && newSections[static_cast<size_t>(i) + 1]->order != newer->order)
                        {
                            std::swap(newSections[static_cast<size_t>(i)], newSections[static_cast<size_t>(i) + 1]);
                            restart();
                            i = 0;
                            continue;
                        }
                    }
                }
            }
            else if (i < n - 1)
            {
                int k = i + 1;
                while (k < n &&
                       (newTaken[static_cast<size_t>(k)] || newSections[static_cast<size_t>(k)]->order != newer->order))
                    ++k;
                if (k < n)
                {
                    transferSectionState(older, newer, newSections[static_cast<size_t>(k)]);
                    oldTaken[static_cast<size_t>(j)] = newTaken[static_cast<size_t>(i)] =
                        newTaken[static_cast<size_t>(k)] = true;
                    if (k != i + 1)
                    {
                        TBaseFilter<T>* moved = newSections[static_cast<size_t>(k)];
                        for (int c = k; c > i + 1; --c)
                            newSections[static_cast<size_t>(c)] = newSections[static_cast<size_t>(c) - 1];
                        newSections[static_cast<size_t>(i) + 1] = moved;
                        restart();
                        i = 0;
                        continue;
                    }
                }
            }
            ++i;
        }
    }

    int firstUntakenOld(const std::array<bool, N>& taken, int from, int m, int order) const
    {
        for (int k = from; k < m; ++k)
            if (!taken[static_cast<size_t>(k)] && this->currentSections[static_cast<size_t>(k)]->order == order)
                return k;
        return -1;
    }
};

} // namespace Vantor
