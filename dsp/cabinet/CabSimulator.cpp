#include "dsp/cabinet/CabSimulator.h"

#include "foundation/File.h"

namespace
{
const Vantor::UnitParameterDefinition cabinetParameters[] = {
    { "Cab Status", 1.0f, 0.0f, 1.0f }, { "Cab Model", 0.0f, 0.0f, 1.0f },      { "Cab Mic X", 0.3f, 0.0f, 1.0f },
    { "Cab Mic Y", 0.5f, 0.0f, 1.0f },  { "Cab Mic Z", 0.0f, 0.0f, 1.0f },      { "Cab Mic W", 0.0f, 0.0f, 1.0f },
    { "Cab HPF", 0.0f, 20.0f, 400.0f }, { "Cab LPF", 1.0f, 4000.0f, 22050.0f }, { "Cab Resonance", 0.0f, 0.0f, 1.0f },
};

bool namesBuiltInCabinet(const Vantor::String& name)
{
    for (int i = 1; i <= CabSimulator::numBuiltInCabinets; ++i)
        if (name == Vantor::String("Cab ") + i)
            return true;
    return false;
}

// Only a regular file of a sane size counts: a path naming a folder, a device or a
// huge file is treated like a missing one and never opened.
Vantor::Result checkImpulseResponseFile(const Vantor::String& path)
{
    const Vantor::File file(path);
    if (!file.existsAsFile() || file.getSize() > CabSimulator::maximumImpulseResponseFileBytes)
        return Vantor::Result::fail(Vantor::String("File: ") + path + " does not exist");
    if (file.getSize() == 0)
        return Vantor::Result::fail(Vantor::String("File: ") + path + " is empty");
    return Vantor::Result::ok();
}
} // namespace

CabSimulator::CabSimulator(float sampleRate)
    : Vantor::PassThroughUnit<float>("CabSimulator", cabinetParameters, 1, 1, sampleRate)
{
    defineMetadata(irPathKey(), Vantor::String::getEmpty());
    defineMetadata(internalCabinetKey(), Vantor::String("Cab 1"));
    defineMetadata(ampLockKey(), false);
}

const Vantor::String& CabSimulator::irPathKey()
{
    static const Vantor::String key("IRPath");
    return key;
}

const Vantor::String& CabSimulator::internalCabinetKey()
{
    static const Vantor::String key("InternalCabinet");
    return key;
}

const Vantor::String& CabSimulator::ampLockKey()
{
    static const Vantor::String key("AmpLock");
    return key;
}

Vantor::Result CabSimulator::validateMetadata(const Vantor::String& key, const Vantor::Variant& value)
{
    if (key == internalCabinetKey())
    {
        const Vantor::String name = value.isString() ? value.getString() : Vantor::String::getEmpty();
        if (!namesBuiltInCabinet(name))
            return Vantor::Result::fail(Vantor::String("Cabinet named '") + name + "' does not exist");
        return Vantor::Result::ok();
    }
    if (key == irPathKey())
    {
        if (value.isVoid() || (value.isString() && value.getStringRef().isNullOrEmpty()))
            return Vantor::Result::ok();
        if (!value.isString())
            return Vantor::Result::fail("IRPath is not a path");
        return checkImpulseResponseFile(value.getStringRef());
    }
    if (key == ampLockKey())
        return Vantor::Result::ok();
    return Vantor::Result::fail(Vantor::String("Unknown Metadata key: ") + key);
}
