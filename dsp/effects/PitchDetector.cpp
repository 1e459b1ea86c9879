#include "dsp/effects/PitchDetector.h"

#include <algorithm>
#include <limits>

namespace Vantor
{

namespace
{
template <typename T>
T square(T x)
{
    return x * x;
}
} // namespace

template <typename T>
PitchDetector<T>::PitchDetector(int windowLength)
    : transform(static_cast<std::size_t>(2 * windowLength)), n(windowLength), half(windowLength / 2),
      work(static_cast<std::size_t>(4 * windowLength) + 2), front(static_cast<std::size_t>(half + 2)),
      back(static_cast<std::size_t>(half + 2)),
      search(work.data(), front.data(), back.data(), work.data() + 2 * n, half)
{
    // Each step with the time of one of its items in tenths of a nanosecond, about, measured step
    // by step with the rest of the chain between the calls, so that equal shares of the work take
    // about equal time. The later butterfly stages, their pairs 1 KB apart and more, miss the cache
    // more often. The window's energies come first, while the work array still holds it.
    const auto butterflyCost = [](int stage) { return stage < 6 ? 20 : 26; };
    addStep({ Operation::zeroPadding, 0, n, 1 });
    addStep({ Operation::energyTotal, 0, n, 9 });
    addStep({ Operation::energies, 0, half + 2, 43 });
    addStep({ Operation::reorder, 0, n, 31 });
    for (int stage = 0; stage < transform.getStageCount(); ++stage)
        addStep({ Operation::forwardButterflies, stage, n / 2, butterflyCost(stage) });
    addStep({ Operation::forwardSplit, 0, n / 2 + 1, 43 });
    addStep({ Operation::powerSpectrum, 0, n + 1, 16 });
    addStep({ Operation::inverseSplit, 0, n / 2 + 1, 47 });
    addStep({ Operation::reorder, 0, n, 31 });
    for (int stage = 0; stage < transform.getStageCount(); ++stage)
        addStep({ Operation::inverseButterflies, stage, n / 2, butterflyCost(stage) });
    // The search reads the autocorrelation up to lag half + 1 only.
    addStep({ Operation::scale, 0, half + 2, 6 });
    addStep({ Operation::search, 0, search.getMostVisits(), 34 });
    current = steps.size();
}

template <typename T>
void PitchDetector<T>::addStep(const Step& step)
{
    steps.push_back(step);
    mostWork += static_cast<int64_t>(step.items) * step.cost;
}

template <typename T>
typename PitchDetector<T>::Result PitchDetector<T>::detect(const T* window, int detectionMethod)
{
    begin(window, detectionMethod);
    finish();
    return getResult();
}

template <typename T>
void PitchDetector<T>::begin(const T* window, int detectionMethod)
{
    std::copy(window, window + n, work.begin());
    method = detectionMethod;
    energy = 0;
    current = 0;
    position = 0;
    done = 0;
}

template <typename T>
void PitchDetector<T>::finish()
{
    advanceTo(std::numeric_limits<int64_t>::max());
}

template <typename T>
void PitchDetector<T>::advanceTo(int64_t workDone)
{
    while (current < steps.size() && done < workDone)
    {
        const Step& step = steps[current];
        const int64_t affordable = (workDone - done - 1) / step.cost + 1;
        if (step.operation == Operation::search)
        {
            done += static_cast<int64_t>(search.run(static_cast<int>(std::min<int64_t>(affordable, step.items)))) *
                    step.cost;
            if (search.isDone())
                nextStep();
            continue;
        }
        const int count = static_cast<int>(std::min<int64_t>(step.items - position, affordable));
        runPiece(step, position, position + count);
        position += count;
        done += static_cast<int64_t>(count) * step.cost;
        if (position == step.items)
            nextStep();
    }
}

template <typename T>
void PitchDetector<T>::nextStep()
{
    ++current;
    position = 0;
    if (current < steps.size() && steps[current].operation == Operation::search)
        search.begin(method);
}

template <typename T>
void PitchDetector<T>::runPiece(const Step& step, int first, int last)
{
    T* const a = work.data();
    const T* const x = work.data();
    const auto from = static_cast<std::size_t>(first), to = static_cast<std::size_t>(last);
    switch (step.operation)
    {
        case Operation::zeroPadding:
            std::fill(a + n + first, a + n + last, static_cast<T>(0));
            break;
        case Operation::energyTotal:
            for (int k = first; k < last; ++k)
                energy += square(x[k]);
            break;
        case Operation::energies:
            // front(lag): the energy of x[0 .. n-1-lag]; back(lag): of x[lag .. n-1].
            if (first == 0)
                head = tail = energy;
            for (int lag = first; lag < last; ++lag)
            {
                front[lag] = tail;
                back[lag] = head;
                tail -= square(x[n - 1 - lag]);
                head -= square(x[lag]);
            }
            break;
        case Operation::reorder:
            transform.reorder(a, from, to);
            break;
        case Operation::forwardButterflies:
        case Operation::inverseButterflies:
            transform.butterflies(a, step.stage, step.operation == Operation::inverseButterflies, from, to);
            break;
        case Operation::forwardSplit:
            transform.forwardSplit(a, from, to);
            break;
        case Operation::inverseSplit:
            transform.inverseSplit(a, from, to);
            break;
        case Operation::powerSpectrum:
            // Bins 0 and n are real, at 0 and 1; bin k has its parts at 2k and 2k + 1.
            for (int k = first; k < last; ++k)
            {
                if (k == 0)
                    a[0] = square(a[0]);
                else if (k == n)
                    a[1] = square(a[1]);
                else
                {
                    a[2 * k] = square(a[2 * k]) + square(a[2 * k + 1]);
                    a[2 * k + 1] = static_cast<T>(0);
                }
            }
            break;
        case Operation::scale:
        {
            // The inverse returns n times the signal; 2 / 2n is taken in single precision, as the
            // FFT processor's inverses scale.
            const T scale = static_cast<T>(2.0f / static_cast<float>(2 * n));
            for (int j = first; j < last; ++j)
                a[j] = scale * a[j];
            break;
        }
        case Operation::search:
            break;
    }
}

template class PitchDetector<double>;

} // namespace Vantor
