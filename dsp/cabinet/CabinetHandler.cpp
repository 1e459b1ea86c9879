#include "dsp/cabinet/CabinetHandler.h"

#include "dsp/cabinet/BuiltInCabinetCatalogue.h"

CabSimulator::BuiltInIR::BuiltInIR(const Vantor::String& cabinetName, const Vantor::String& cabinetCategory, int count,
                                   float rate)
    : name(cabinetName), category(cabinetCategory), sampleCount(count), sampleRate(rate)
{
}

CabSimulator::CabinetHandler::CabinetHandler()
{
    for (const char* category : Vantor::builtInCabinetCategories)
        categories.add(Vantor::String(category));
    for (int i = 0; i < Vantor::numBuiltInCabinets; ++i)
    {
        const Vantor::BuiltInCabinetEntry& entry = Vantor::builtInCabinetCatalogue[i];
        cabinets.set(Vantor::String("Cab ") + (i + 1),
                     new BuiltInIR(Vantor::String(entry.name), Vantor::String(entry.category), entry.sampleCount,
                                   Vantor::builtInCabinetSampleRate));
    }
}

CabSimulator::CabinetHandler::~CabinetHandler()
{
    for (auto& entry : cabinets)
        delete entry.value;
}

const CabSimulator::BuiltInIR* CabSimulator::CabinetHandler::find(const Vantor::String& key) const
{
    return cabinets.containsKey(key) ? cabinets.get(key) : nullptr;
}
