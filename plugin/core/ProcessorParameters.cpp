/*
 * Gives each parameter index its name and default value and builds the prototype program from
 * them. Two fixed tables cover the indices on either side of the amp controls, and the names
 * between them are generated from the amp slot table. fixedDefinition chooses the table and
 * returns null for the middle block, which tells getName and getDefaultValue to use the generated
 * name and the common default. createPrototypeProgram passes every index through define and then
 * adds the metadata entries.
 */
#include "plugin/core/ProcessorParameters.h"

#include "dsp/amps/AmpSlotTable.h"
#include "framework/ParameterRange.h"

#include <string>
#include <vector>

namespace ProcessorParameters
{

namespace
{
struct Definition
{
    const char* name;
    float defaultValue;
};

// The parameters before the amp slots' controls and after them, in index order.
const Definition beforeAmpControls[firstAmpControl] = {
    { "Input Level", 0.5f },       { "Tuner Status", 0.5f },
    { "Noise Gate Status", 0.5f }, { "Noise Gate Threshold", 0.5f },
    { "Stomps Status", 0.5f },     { "Delay Status", 0.5f },
    { "Delay Delay Time", 0.5f },  { "Delay Delay Tempo", 0.5f },
    { "Delay BPM Sync", 0.5f },    { "Delay Feedback", 0.5f },
    { "Delay Mix", 0.5f },         { "Delay Position", 0.5f },
    { "Reverb Status", 0.5f },     { "Reverb Wet Level", 0.5f },
    { "Reverb Pre Delay", 0.5f },  { "Reverb Time", 0.5f },
    { "Reverb Position", 0.5f },   { "OD Status", 0.5f },
    { "OD Model", 0.5f },          { "Amp Status", 0.5f },
    { "Amp Model", 0.5f },         { "OD1 Drive", 0.5f },
    { "OD1 Tone", 0.5f },          { "OD1 Level", 0.5f },
};
// Entry 0 is index 68, the first one after the amp block, so "Cab LPF" at index 77 is entry 77 -
// 67 - 1 = 9.
const Definition afterAmpControls[count - lastAmpParameter - 1] = {
    { "Cab Status", 0.5f }, { "Cab Model", 0.5f }, { "Routing", 0.5f },       { "Output Level", 0.5f },
    { "Cab Mic X", 0.3f },  { "Cab Mic Y", 0.5f }, { "Cab Mic Z", 0.0f },     { "Cab Mic W", 0.0f },
    { "Cab HPF", 0.0f },    { "Cab LPF", 1.0f },   { "Cab Resonance", 0.0f },
};
// Every control of the slots starts in the middle.
constexpr float ampControlDefault = 0.5f;

// "AmpN <control>" for every control of every slot, in slot order, as the processor names them.
const std::vector<std::string>& ampControlNames()
{
    // Built on the first call and left unchanged afterwards, because getName hands out pointers
    // into these strings.
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> all;
        for (int slot = 0; slot < AmpSlotTable::numSlots; ++slot)
        {
            const AmpSlotControls::ControlList& controls = AmpSlotTable::slots[static_cast<size_t>(slot)].controls;
            for (int c = 0; c < controls.size; ++c)
                all.push_back(AmpSlotTable::parameterName(slot, controls.controls[c].nameInProcessor()));
        }
        return all;
    }();
    return names;
}

// Null means that the index belongs to an amp control. The index is not checked, so callers must
// keep it between 0 and count - 1.
const Definition* fixedDefinition(int index)
{
    if (index < firstAmpControl)
        return &beforeAmpControls[index];
    if (index > lastAmpParameter)
        return &afterAmpControls[index - lastAmpParameter - 1];
    return nullptr;
}

void define(Vantor::Program& program, int index)
{
    program.defineParameter(index, getName(index), getDefaultValue(index), Vantor::ParameterRange());
}
} // namespace

// The pointer stays valid for the rest of the run: it leads either to a literal or into the static
// name list. Index 24 gives the first generated name, 24 - 24 = 0.
const char* getName(int index)
{
    const Definition* fixed = fixedDefinition(index);
    return fixed != nullptr ? fixed->name : ampControlNames()[static_cast<size_t>(index - firstAmpControl)].c_str();
}

float getDefaultValue(int index)
{
    const Definition* fixed = fixedDefinition(index);
    return fixed != nullptr ? fixed->defaultValue : ampControlDefault;
}

Vantor::Program createPrototypeProgram()
{
    Vantor::Program prototype("Default", count, Vantor::String::getEmpty());
    // "Routing" and "Output Level" joined the list after the cabinet controls; the
    // order of definition does not move an index.
    for (int i = 0; i <= cabModel; ++i)
        define(prototype, i);
    // The loop above ends at 69 and this one covers 72 to 78, so 70 and 71 follow on their own and
    // each of the 79 indices is defined once.
    for (int i = cabMicX; i <= cabResonance; ++i)
        define(prototype, i);
    define(prototype, routing);
    define(prototype, outputLevel);

    prototype.defineMetadata(ProcessorMetadataKeys::internalCabinet(), Vantor::String("Cab 1"));
    prototype.defineMetadata(ProcessorMetadataKeys::irPath(), Vantor::String::getEmpty());
    prototype.defineMetadata(ProcessorMetadataKeys::ampCabinetLocked(), true);
    return prototype;
}

} // namespace ProcessorParameters

namespace ProcessorMetadataKeys
{

// A static inside the function is built on the first call, so the key is ready even for code that
// runs during static initialisation.
const Vantor::String& internalCabinet()
{
    static const Vantor::String key("InternalCabinet");
    return key;
}

const Vantor::String& irPath()
{
    static const Vantor::String key("IRPath");
    return key;
}

const Vantor::String& ampCabinetLocked()
{
    static const Vantor::String key("AmpCabinetLocked");
    return key;
}

} // namespace ProcessorMetadataKeys
