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
    // The window's energies come first, while the work array still holds it.
    addStep(Operation::zeroPadding, n);
    addStep(Operation::energyTotal, n);
    addStep(Operation::energies, half + 2);
    addStep(Operation::reorder, n);
    for (int stage = 0; stage < transform.getStageCount(); ++stage)
        addStep(Operation::forwardButterflies, n / 2, stage);
    addStep(Operation::forwardSplit, n / 2 + 1);
    addStep(Operation::powerSpectrum, n + 1);
    addStep(Operation::inverseSplit, n / 2 + 1);
    addStep(Operation::reorder, n);
    for (int stage = 0; stage < transform.getStageCount(); ++stage)
        addStep(Operation::inverseButterflies, n / 2, stage);
    // The search reads the autocorrelation up to lag half + 1 only.
    addStep(Operation::scale, half + 2);
    addStep(Operation::search, search.getMostVisits());
    current = steps.size();
}

template <typename T>
void PitchDetector<T>::addStep(Operation operation, int items, int stage)
{
    // The cost of an item in instructions, about (callgrind), so that equal shares of the work
    // take about equal time.
    static constexpr int costs[] = { 2, 6, 15, 23, 29, 47, 17, 53, 29, 6, 20 };
    const Step step{ operation, stage, items, costs[static_cast<int>(operation)] };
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
            std::fill(a + n + first, a + n + last, T(0));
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
                    a[2 * k + 1] = T(0);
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
