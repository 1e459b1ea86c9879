#include "dsp/cabinet/CabSimulator.h"

#include "dsp/cabinet/CabinetHandler.h"
#include "dsp/cabinet/DefaultImpulseResponse.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
struct ParameterDefinition
{
    const char* name;
    float defaultValue;
    float min;
    float max;
};

const ParameterDefinition cabinetParameters[] = {
    { "Cab Status", 1.0f, 0.0f, 1.0f }, { "Cab Model", 0.0f, 0.0f, 1.0f },      { "Cab Mic X", 0.3f, 0.0f, 1.0f },
    { "Cab Mic Y", 0.5f, 0.0f, 1.0f },  { "Cab Mic Z", 0.0f, 0.0f, 1.0f },      { "Cab Mic W", 0.0f, 0.0f, 1.0f },
    { "Cab HPF", 0.0f, 20.0f, 400.0f }, { "Cab LPF", 1.0f, 4000.0f, 22050.0f }, { "Cab Resonance", 0.0f, 0.0f, 1.0f },
};
constexpr int numCabinetParameters = static_cast<int>(std::size(cabinetParameters));

enum Parameter
{
    status = 0,
    model = 1,
    highPass = 6,
    lowPass = 7,
    resonance = 8
};

// A file's response loses trailing samples below this once normalised.
constexpr float trimThreshold = 1e-6f;

const Vantor::String& textOf(const Vantor::Variant& value)
{
    return value.isString() ? value.getStringRef() : Vantor::String::getEmpty();
}
} // namespace

CabSimulator::CabSimulator(float sampleRate)
    : Vantor::ProgrammableSpecializedAudioProcessor<float>("CabSimulator", numCabinetParameters, 1, 1, sampleRate),
      impulseResponse(44100.0f)
{
    for (int i = 0; i < numCabinetParameters; ++i)
    {
        Vantor::ParameterRange range;
        range.min = cabinetParameters[i].min;
        range.max = cabinetParameters[i].max;
        defineParameter(i, cabinetParameters[i].name, cabinetParameters[i].defaultValue, range);
    }
    defineMetadata(irPathKey(), Vantor::String::getEmpty());
    defineMetadata(internalCabinetKey(), Vantor::String("Cab 1"));
    defineMetadata(ampLockKey(), false);
    impulseResponse.setSampleRate(sampleRate);
    sendAllParameters();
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

// ---------------------------------------------------------------------------
// Processing

void CabSimulator::updateSampleRate(float rate)
{
    impulseResponse.setSampleRate(rate);
    // The file is read again and converted to the new rate; one that can no longer be read
    // leaves the response converted for the previous rate.
    const Vantor::Variant path = getMetadata(irPathKey());
    setMetadata(irPathKey(), path);
    impulseResponse.useNewestResponseNow();
}

void CabSimulator::updateBlockSize(int blockSize)
{
    impulseResponse.setBlockSize(blockSize);
}

void CabSimulator::resetState()
{
    impulseResponse.reset();
}

void CabSimulator::processMonoImpl(const float* input, float* output, int numSamples)
{
    if (playsImpulseResponse.load(std::memory_order_acquire))
        impulseResponse.processMono(input, output, numSamples);
    else if (input != output)
        std::copy(input, input + numSamples, output);
}

// ---------------------------------------------------------------------------
// Parameters and metadata

void CabSimulator::parameterChanged(int index, float value)
{
    const float plain = getParameterRange(index).toPlain(value);
    switch (index)
    {
        case status:
            setProcessingState(value >= 0.5f ? Active : Bypassed);
            break;
        case model:
            playsImpulseResponse.store(value >= 0.5f, std::memory_order_release);
            break;
        case highPass:
            impulseResponse.setHighPassFrequency(plain);
            break;
        case lowPass:
            impulseResponse.setLowPassFrequency(plain);
            break;
        case resonance:
            impulseResponse.setResonanceAmount(plain);
            break;
        default:
            break;
    }
}

Vantor::Result CabSimulator::validateMetadata(const Vantor::String& key, const Vantor::Variant& value)
{
    if (key == internalCabinetKey())
    {
        const Vantor::String& name = textOf(value);
        if (CabinetHandler::getInstance().find(name) == nullptr)
            return Vantor::Result::fail(Vantor::String("Cabinet named '") + name + "' does not exist");
        return Vantor::Result::ok();
    }
    if (key == irPathKey())
    {
        if (!value.isVoid() && !value.isString())
            return Vantor::Result::fail("IRPath is not a path");
        return Vantor::ImpulseResponseFile::check(textOf(value));
    }
    if (key == ampLockKey())
        return Vantor::Result::ok();
    return Vantor::Result::fail(Vantor::String("Unknown Metadata key: ") + key);
}

void CabSimulator::metadataChanged(const Vantor::String& key, const Vantor::Variant& value)
{
    if (key == irPathKey())
        loadImpulseResponse(value);
}

void CabSimulator::loadImpulseResponse(const Vantor::Variant& path)
{
    std::vector<float> response;
    if (Vantor::ImpulseResponseFile::load(textOf(path), getSampleRate(), response))
        impulseResponse.setResponse(response.data(), static_cast<int>(response.size()), trimThreshold);
    else
        impulseResponse.setResponse(Vantor::defaultImpulseResponse, Vantor::defaultImpulseResponseLength, 0.0f);
}
