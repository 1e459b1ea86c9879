#pragma once

#include "dsp/filters/SectionFilters.h"

#include <array>
#include <utility>

namespace Vantor
{

// The most sections a held cascade runs.
constexpr int maxHeldSections = 6;

namespace HeldSectionCascadeDetail
{

// Inlined, so that the sections' locals stay in registers across the calls.
template <typename F, int... indices>
[[gnu::always_inline]] inline void forEachIndex(F&& f, std::integer_sequence<int, indices...>)
{
    (f(std::integral_constant<int, indices>{}), ...);
}

// One block of numSections first- and second-order sections (bit s of secondOrders set where section s is of the
// second order). The orders are fixed at compile time, so the loop tests none of them and each section keeps only the
// histories its recursion reads; a first-order section's older histories are taken one sample before the end.
template <typename T, int numSections, unsigned secondOrders>
void run(TBaseFilter<T>* const* sections, const T* input, T* output, int count)
{
    constexpr auto sectionIndices = std::make_integer_sequence<int, numSections>{};
    T b0[numSections], b1[numSections], b2[numSections] = {}, a1[numSections], a2[numSections] = {};
    T x1[numSections], x2[numSections], y1[numSections], y2[numSections];
    for (int s = 0; s < numSections; ++s)
    {
        const TBaseFilter<T>& f = *sections[s];
        b0[s] = f.digitalNumerator[0];
        b1[s] = f.digitalNumerator[1];
        a1[s] = f.digitalDenominator[1];
        if ((secondOrders >> s) & 1u)
        {
            b2[s] = f.digitalNumerator[2];
            a2[s] = f.digitalDenominator[2];
        }
        x1[s] = f.inputHistory[1];
        x2[s] = f.inputHistory[2];
        y1[s] = f.outputHistory[1];
        y2[s] = f.outputHistory[2];
    }
    auto sample = [&](T x) __attribute__((always_inline))
    {
        forEachIndex(
            [&](auto index) __attribute__((always_inline)) {
                constexpr int s = decltype(index)::value;
                if constexpr (((secondOrders >> s) & 1u) != 0)
                {
                    const T y = b0[s] * x + b1[s] * x1[s] + b2[s] * x2[s] - a1[s] * y1[s] - a2[s] * y2[s];
                    x2[s] = x1[s];
                    y2[s] = y1[s];
                    x1[s] = x;
                    y1[s] = y;
                    x = y;
                }
                else
                {
                    const T y = b0[s] * x + b1[s] * x1[s] - a1[s] * y1[s];
                    x1[s] = x;
                    y1[s] = y;
                    x = y;
                }
            },
            sectionIndices);
        return x;
    };
    const int last = count - 1;
    for (int i = 0; i < last; ++i)
        output[i] = sample(input[i]);
    forEachIndex(
        [&](auto index)
        {
            constexpr int s = decltype(index)::value;
            if constexpr (((secondOrders >> s) & 1u) == 0)
            {
                x2[s] = x1[s];
                y2[s] = y1[s];
            }
        },
        sectionIndices);
    output[last] = sample(input[last]);
    for (int s = 0; s < numSections; ++s)
    {
        TBaseFilter<T>& f = *sections[s];
        f.inputHistory[1] = x1[s];
        f.inputHistory[2] = x2[s];
        f.outputHistory[1] = y1[s];
        f.outputHistory[2] = y2[s];
    }
}

template <typename T>
using Kernel = void (*)(TBaseFilter<T>* const*, const T*, T*, int);

template <typename T, int numSections, unsigned... patterns>
constexpr std::array<Kernel<T>, sizeof...(patterns)> kernels(std::integer_sequence<unsigned, patterns...>)
{
    return { &run<T, numSections, patterns>... };
}

template <typename T, int numSections>
void runPattern(TBaseFilter<T>* const* sections, unsigned secondOrders, const T* input, T* output, int count)
{
    static constexpr auto table = kernels<T, numSections>(std::make_integer_sequence<unsigned, 1u << numSections>{});
    table[secondOrders](sections, input, output, count);
}

template <typename T>
using PatternRunner = void (*)(TBaseFilter<T>* const*, unsigned, const T*, T*, int);

template <typename T, int... counts>
constexpr std::array<PatternRunner<T>, sizeof...(counts)> runners(std::integer_sequence<int, counts...>)
{
    return { &runPattern<T, counts + 1>... };
}

} // namespace HeldSectionCascadeDetail

// A cascade of first- and second-order sections taken one sample at a time, its coefficients and histories held in
// the run until store() hands the histories back, so that a loop can carry it beside other work; a run of no sections
// passes its samples through. Each section's
// arithmetic is its own processSample's, so the output and the stored state are what those calls give.
template <typename T>
class HeldSectionRun
{
public:
    // False, taking nothing, for more than maxHeldSections sections or a section of another order.
    bool take(TBaseFilter<T>* const* sections, int count) noexcept
    {
        if (count < 1 || count > maxHeldSections)
            return false;
        for (int s = 0; s < count; ++s)
            if (sections[s]->order != 1 && sections[s]->order != 2)
                return false;
        numSections = count;
        for (int s = 0; s < count; ++s)
        {
            const TBaseFilter<T>& f = *sections[s];
            held[s] = sections[s];
            secondOrder[s] = f.order == 2;
            b0[s] = f.digitalNumerator[0];
            b1[s] = f.digitalNumerator[1];
            a1[s] = f.digitalDenominator[1];
            b2[s] = secondOrder[s] ? f.digitalNumerator[2] : T{};
            a2[s] = secondOrder[s] ? f.digitalDenominator[2] : T{};
            x1[s] = f.inputHistory[1];
            x2[s] = f.inputHistory[2];
            y1[s] = f.outputHistory[1];
            y2[s] = f.outputHistory[2];
        }
        return true;
    }

    // Unrolled to the most sections, so that each section's values have fixed places.
    T operator()(T x) noexcept
    {
#pragma GCC unroll 6
        for (int s = 0; s < maxHeldSections; ++s)
        {
            if (s == numSections)
                break;
            const T y = secondOrder[s] ? b0[s] * x + b1[s] * x1[s] + b2[s] * x2[s] - a1[s] * y1[s] - a2[s] * y2[s]
                                       : b0[s] * x + b1[s] * x1[s] - a1[s] * y1[s];
            x2[s] = x1[s];
            x1[s] = x;
            y2[s] = y1[s];
            y1[s] = y;
            x = y;
        }
        return x;
    }

    void store() const noexcept
    {
        for (int s = 0; s < numSections; ++s)
        {
            held[s]->inputHistory[1] = x1[s];
            held[s]->inputHistory[2] = x2[s];
            held[s]->outputHistory[1] = y1[s];
            held[s]->outputHistory[2] = y2[s];
        }
    }

private:
    int numSections = 0;
    TBaseFilter<T>* held[maxHeldSections] = {};
    bool secondOrder[maxHeldSections] = {};
    T b0[maxHeldSections] = {}, b1[maxHeldSections] = {}, b2[maxHeldSections] = {};
    T a1[maxHeldSections] = {}, a2[maxHeldSections] = {};
    T x1[maxHeldSections] = {}, x2[maxHeldSections] = {}, y1[maxHeldSections] = {}, y2[maxHeldSections] = {};
};

// Runs a cascade of first- and second-order sections over a block with each sample through every section before the
// next, the sections' coefficients and histories held in locals: a section's recursion waits on its own last output,
// so the sections of successive samples overlap instead of each section's loop waiting out its chain sample by
// sample. Each section's arithmetic is its own processSample's. Returns false, having run nothing, for more than
// maxHeldSections sections or a section of another order.
template <typename T>
bool runHeldSectionCascade(TBaseFilter<T>* const* sections, int numSections, const T* input, T* output, int count)
{
    if (numSections < 1 || numSections > maxHeldSections)
        return false;
    unsigned secondOrders = 0;
    for (int s = 0; s < numSections; ++s)
    {
        const int order = sections[s]->order;
        if (order != 1 && order != 2)
            return false;
        secondOrders |= (order == 2 ? 1u : 0u) << s;
    }
    if (count <= 0)
        return true;
    static constexpr auto byCount =
        HeldSectionCascadeDetail::runners<T>(std::make_integer_sequence<int, maxHeldSections>{});
    byCount[static_cast<size_t>(numSections - 1)](sections, secondOrders, input, output, count);
    return true;
}

} // namespace Vantor
