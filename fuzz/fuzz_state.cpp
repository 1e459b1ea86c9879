// Feeds arbitrary bytes to the plug-in state reader, as a host restores a project. Whatever the
// bytes, the banks keep a current program; a state that restores writes one that restores again.
#include "framework/ProgramBankAggregator.h"
#include "plugin/core/ImpulseResponseCabinetMap.h"
#include "plugin/core/PluginProperties.h"
#include "plugin/core/PluginState.h"
#include "plugin/core/ProcessorParameters.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
const ImpulseResponseCabinetMap& builtInCabinets()
{
    static const ImpulseResponseCabinetMap map = []
    {
        ImpulseResponseCabinetMap filled(16, 0.75f);
        fillImpulseResponseCabinetMap(filled);
        return filled;
    }();
    return map;
}

// The product's bank, current, and one more; programs are costly to copy, so each holds one.
void fillBanks(Vantor::ProgramBankAggregator& banks)
{
    static const Vantor::Program prototype = ProcessorParameters::createPrototypeProgram();
    const PluginProperties& descriptor = PluginProperties::getInstance();
    banks.storeBank(Vantor::ProgramBank(Vantor::String("Tavish Orrin"), prototype, descriptor), true);
    banks.storeBank(Vantor::ProgramBank(Vantor::String("Mine"), prototype, descriptor), false);
}

bool restore(Vantor::ProgramBankAggregator& banks, const void* data, int size)
{
    const bool restored = restorePluginState(banks, data, size, builtInCabinets(), PluginProperties::getInstance());
    if (banks.getCurrentBank() == nullptr || banks.getCurrentBank()->getCurrentProgram() == nullptr)
        std::abort();
    return restored;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    Vantor::ProgramBankAggregator banks(PluginProperties::getInstance());
    fillBanks(banks);
    if (!restore(banks, data, static_cast<int>(size)))
        return 0;

    const Vantor::String state = writeProgramState(*banks.getCurrentBank()->getCurrentProgram());
    Vantor::ProgramBankAggregator again(PluginProperties::getInstance());
    fillBanks(again);
    if (!restore(again, state.toRawUTF8(), static_cast<int>(state.getNumBytes(true))))
        std::abort();
    return 0;
}
