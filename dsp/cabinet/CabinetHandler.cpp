/*
 * Builds the library of built-in cabinets once, in its constructor, and afterwards only answers
 * lookups. The steps depend on each other: the archive supplies the grid, the catalogue cuts one
 * long sample array into scaled responses, and each correction filter is rendered from the grid
 * and a scaled response. Rendering therefore has to come last, since a cabinet's gain is already
 * part of its filter.
 */
#include "dsp/cabinet/CabinetHandler.h"

#include "dsp/cabinet/Azimut4.h"
#include "dsp/cabinet/BuiltInCabinetCatalogue.h"
#include "dsp/cabinet/CabinetData.h"
#include "foundation/ZipFile.h"

#include <algorithm>
#include <cmath>

CabSimulator::BuiltInIR::BuiltInIR(const Vantor::String& cabinetName, const Vantor::String& cabinetCategory,
                                   const float* stored, int count, float rate, float gain)
    : name(cabinetName), category(cabinetCategory), samples(stored, stored + std::max(count, 0)), sampleRate(rate)
{
    float peak = 0.0f;
    for (float sample : samples)
        peak = std::max(peak, std::fabs(sample));
    // A silent response has no peak to divide by and stays as it is. Otherwise a stored peak of 1
    // and a gain of 0.5 halve each sample.
    if (peak > 0.0f)
        for (float& sample : samples)
            sample *= gain / peak;
}

namespace
{
std::unique_ptr<Vantor::Azimut4CabinetHandler> openArchive()
{
    Vantor::ZipFile zip(Vantor::cabinetArchive, Vantor::cabinetArchiveSize);
    return std::make_unique<Vantor::Azimut4CabinetHandler>(zip);
}
} // namespace

CabSimulator::CabinetHandler::CabinetHandler() : archive(openArchive())
{
    for (const char* category : Vantor::builtInCabinetCategories)
        categories.add(Vantor::String(category));
    // The responses lie end to end, so each one starts where the counts before it add up to: with
    // counts of 100 and 200, the third starts at 300. One wrong count would shift all later
    // cabinets.
    const float* stored = Vantor::builtInCabinetResponses;
    for (int i = 0; i < Vantor::numBuiltInCabinets; ++i)
    {
        const Vantor::BuiltInCabinetEntry& entry = Vantor::builtInCabinetCatalogue[i];
        cabinets.set(Vantor::String("Cab ") + (i + 1),
                     new BuiltInIR(Vantor::String(entry.name), Vantor::String(entry.category), stored,
                                   entry.sampleCount, Vantor::builtInCabinetSampleRate, entry.gain));
        stored += entry.sampleCount;
    }

    filterStorage.reserve(static_cast<size_t>(cabinets.size()));
    for (const auto& cabinet : cabinets)
    {
        filterStorage.push_back(Vantor::Azimut4::renderCorrection(getGrid(), cabinet.value->getSamples(),
                                                                  cabinet.value->getSampleCount(), referenceX,
                                                                  referenceY, 0.0f, 0.0f));
        // The map keeps a bare pointer into the vector just stored, so that vector must not be
        // resized or removed while the library lives.
        filters.set(cabinet.key, filterStorage.back().data());
    }
    filterLength = static_cast<int>(filterStorage.front().size());
}

CabSimulator::CabinetHandler::~CabinetHandler()
{
    // The map holds plain pointers made with new in the constructor, so the library has to delete
    // them itself.
    for (auto& entry : cabinets)
        delete entry.value;
}

const CabSimulator::BuiltInIR* CabSimulator::CabinetHandler::find(const Vantor::String& key) const
{
    return cabinets.containsKey(key) ? cabinets.get(key) : nullptr;
}

const float* CabSimulator::CabinetHandler::getCorrectionFilter(const Vantor::String& key) const
{
    return filters.containsKey(key) ? filters.get(key) : nullptr;
}
