#include "plugin/core/ProcessorParameters.h"

#include "framework/ParameterRange.h"

namespace ProcessorParameters
{

namespace
{
struct Definition
{
    const char* name;
    float defaultValue;
};

#define AMP_CONTROLS(n)                                                                                                \
    { "Amp" #n " Mode", 0.5f }, { "Amp" #n " Gain", 0.5f }, { "Amp" #n " Bass", 0.5f }, { "Amp" #n " Mids", 0.5f },    \
        { "Amp" #n " Treble", 0.5f }, { "Amp" #n " Presence", 0.5f },                                                  \
    {                                                                                                                  \
        "Amp" #n " Volume", 0.5f                                                                                       \
    }

const Definition definitions[count] = {
    { "Input Level", 0.5f },
    { "Tuner Status", 0.5f },
    { "Noise Gate Status", 0.5f },
    { "Noise Gate Threshold", 0.5f },
    { "Stomps Status", 0.5f },
    { "Delay Status", 0.5f },
    { "Delay Delay Time", 0.5f },
    { "Delay Delay Tempo", 0.5f },
    { "Delay BPM Sync", 0.5f },
    { "Delay Feedback", 0.5f },
    { "Delay Mix", 0.5f },
    { "Delay Position", 0.5f },
    { "Reverb Status", 0.5f },
    { "Reverb Wet Level", 0.5f },
    { "Reverb Pre Delay", 0.5f },
    { "Reverb Time", 0.5f },
    { "Reverb Position", 0.5f },
    { "OD Status", 0.5f },
    { "OD Model", 0.5f },
    { "Amp Status", 0.5f },
    { "Amp Model", 0.5f },
    { "OD1 Drive", 0.5f },
    { "OD1 Tone", 0.5f },
    { "OD1 Level", 0.5f },
    AMP_CONTROLS(1),
    AMP_CONTROLS(2),
    AMP_CONTROLS(3),
    AMP_CONTROLS(4),
    AMP_CONTROLS(5),
    { "Amp6 Mode", 0.5f },
    { "Amp6 Gain", 0.5f },
    { "Amp6 UltraLow", 0.5f },
    { "Amp6 UltraHigh", 0.5f },
    { "Amp6 Bass", 0.5f },
    { "Amp6 Mids", 0.5f },
    { "Amp6 Midrange", 0.5f },
    { "Amp6 Treble", 0.5f },
    { "Amp6 Volume", 0.5f },
    { "Cab Status", 0.5f },
    { "Cab Model", 0.5f },
    { "Routing", 0.5f },
    { "Output Level", 0.5f },
    { "Cab Mic X", 0.3f },
    { "Cab Mic Y", 0.5f },
    { "Cab Mic Z", 0.0f },
    { "Cab Mic W", 0.0f },
    { "Cab HPF", 0.0f },
    { "Cab LPF", 1.0f },
    { "Cab Resonance", 0.0f },
};
#undef AMP_CONTROLS

void define(Vantor::Program& program, int index)
{
    program.defineParameter(index, definitions[index].name, definitions[index].defaultValue, Vantor::ParameterRange());
}
} // namespace

const char* getName(int index)
{
    return definitions[index].name;
}

float getDefaultValue(int index)
{
    return definitions[index].defaultValue;
}

Vantor::Program createPrototypeProgram()
{
    Vantor::Program prototype("Default", count, Vantor::String::getEmpty());
    // "Routing" and "Output Level" joined the list after the cabinet controls; the
    // order of definition does not move an index.
    for (int i = 0; i <= cabModel; ++i)
        define(prototype, i);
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
