/*
 * Holds the one process-wide state, and on its destruction walks the lists of cached objects and
 * deletes their entries.
 */
#include "dsp/resampler/ConverterState.h"

#include "dsp/resampler/FractionalDelayFilterBank.h"
#include "dsp/resampler/LowPassFilter.h"
#include "dsp/resampler/RealFFT.h"

namespace Vantor::r8b
{

namespace
{
template <typename Entry>
void freeList(Entry*& head)
{
    // The head moves on before the entry is deleted, because the next pointer is lost with it.
    while (Entry* entry = head)
    {
        head = entry->next;
        delete entry;
    }
}

// Created before main, so that no converter races its construction.
[[maybe_unused]] const bool stateCreatedAtStartUp = (converterState(), true);
} // namespace

ConverterState::~ConverterState()
{
    freeList(staticBanks);
    freeList(dynamicBanks);
    freeList(filters);
    for (int bits = maxFFTBits; bits >= 0; --bits)
        freeList(fftPool[bits]);
}

ConverterState& converterState()
{
    // Initialisation of a local static is thread-safe, so callers share one object.
    static ConverterState state;
    return state;
}

} // namespace Vantor::r8b
