#include "plugin/core/PluginState.h"

#include "foundation/CharPointer.h"
#include "foundation/JSON.h"
#include "plugin/core/ProgramMigration.h"

namespace
{
const char* const defaultName = "Default";

bool isProgramText(const void* data, int size)
{
    if (data == nullptr || size < 2)
        return false;
    const char* bytes = static_cast<const char*>(data);
    return bytes[0] == '{' && bytes[size - 1] == '\0' && bytes[size - 2] == '}' &&
           Vantor::CharPointer<0>::isValidUTF8(bytes, size, true);
}

// Replaces every bank by one bank "Default" and answers the state text of its program.
Vantor::String replaceBanksByDefault(Vantor::ProgramBankAggregator& aggregator,
                                     const Vantor::ApplicationDescriptor& descriptor)
{
    const Vantor::Program prototype(aggregator.getCurrentBank()->getPrototypeProgram());
    aggregator.clear();
    aggregator.storeBank(Vantor::ProgramBank(defaultName, prototype, descriptor), true);
    return writeProgramState(Vantor::Program(defaultName, prototype, defaultName, descriptor.getVersionNumber()));
}

// Read-only is cleared first, so that the program can be renamed.
void makeUnsaved(Vantor::Program& program)
{
    program.setUnsaved(true);
    program.setReadOnly(false);
}
} // namespace

Vantor::String writeProgramState(const Vantor::Program& program)
{
    Vantor::Variant json(Vantor::Variant::Type::Object);
    program.toVariant(json);
    return Vantor::JSON::toString(json);
}

bool restorePluginState(Vantor::ProgramBankAggregator& aggregator, const void* data, int size,
                        const ImpulseResponseCabinetMap& builtInCabinets,
                        const Vantor::ApplicationDescriptor& descriptor)
{
    const Vantor::String text = isProgramText(data, size) ? Vantor::String(static_cast<const char*>(data))
                                                          : replaceBanksByDefault(aggregator, descriptor);
    Vantor::Variant json;
    Vantor::JSON::parse(text, json);

    Vantor::Program program(aggregator.getCurrentBank()->getPrototypeProgram());
    if (program.fromVariant(json, nullptr).failed())
        return false;
    upgradeProgram(program, builtInCabinets, descriptor.getVersionNumber());
    restoreProgram(aggregator, program);
    return true;
}

void restoreProgram(Vantor::ProgramBankAggregator& aggregator, Vantor::Program& program)
{
    const int bankIndex = aggregator.indexOfBank(program.getBank());
    if (bankIndex >= 0)
    {
        aggregator.setCurrentBankIndex(bankIndex);
        Vantor::ProgramBank& bank = *aggregator.getBank(bankIndex);
        const int programIndex = bank.indexOfProgram(program.getName());
        if (programIndex >= 0)
        {
            bank.setCurrentProgramIndex(programIndex);
            bank.getProgram(programIndex)->copyValuesFrom(program);
        }
        else
        {
            makeUnsaved(program);
            bank.storeProgram(program, true);
        }
        return;
    }

    Vantor::ProgramBank& bank = *aggregator.getCurrentBank();
    makeUnsaved(program);
    while (bank.containsProgram(program.getName()))
        program.setName(program.getName() + " 2");
    bank.storeProgram(program, true);
}
