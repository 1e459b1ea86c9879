// Feeds arbitrary text to the bank file reader, as the bar's commands and the processor's loading
// read bank files: JSON first, then a bank of the product. A bank read always has a current
// program, and what it writes reads back as a bank of as many programs.
#include "foundation/JSON.h"
#include "foundation/String.h"
#include "framework/ProgramBank.h"
#include "plugin/core/PluginProperties.h"
#include "plugin/core/ProcessorParameters.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
const Vantor::Program& prototype()
{
    static const Vantor::Program program = ProcessorParameters::createPrototypeProgram();
    return program;
}

Vantor::ProgramBank emptyBank()
{
    return Vantor::ProgramBank(Vantor::String("Default"), prototype(), PluginProperties::getInstance());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Text as a file gives it after reading: normalised UTF-8.
    const Vantor::String raw(reinterpret_cast<const char*>(data), 0, static_cast<int64_t>(size));
    const Vantor::String text(raw.toRawUTF8());

    Vantor::Variant json;
    Vantor::JSON::parse(text, json);
    Vantor::ProgramBank bank = emptyBank();
    if (bank.fromVariant(json, nullptr).failed())
        return 0;
    if (bank.getCurrentProgram() == nullptr)
        std::abort();

    Vantor::Variant written(Vantor::Variant::Type::Object);
    bank.toVariant(written);
    Vantor::Variant reread;
    Vantor::ProgramBank again = emptyBank();
    if (Vantor::JSON::parse(Vantor::JSON::toString(written), reread).failed() ||
        again.fromVariant(reread, nullptr).failed() || again.getNumPrograms() != bank.getNumPrograms() ||
        again.getCurrentProgramIndex() != bank.getCurrentProgramIndex())
        std::abort();
    return 0;
}
