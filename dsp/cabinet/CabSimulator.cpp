/*
 * Plays a signal through one of two chains, the built-in cabinet engine or a loaded impulse
 * response, and crossfades when the choice between them changes. Parameters go to both chains
 * where both have the setting, so the silent one is up to date when it is switched in. Cabinet and
 * file choices travel as metadata and end in metadataChanged, which loads the filter or response
 * under the rendering lock. Cabinet requests and microphone moves wait until renderPendingChanges
 * is called; the audio path takes no lock and reads the wanted chain from an atomic.
 */
#include "dsp/cabinet/CabSimulator.h"

#include "dsp/cabinet/CabinetHandler.h"
#include "dsp/cabinet/DefaultImpulseResponse.h"
#include "dsp/effects/SampleCount.h"
#include "dsp/effects/UnitParameterDefinition.h"

#include <algorithm>
#include <vector>

namespace
{
const Vantor::UnitParameterDefinition cabinetParameters[CabSimulator::numParameters] = {
    { "Cab Status", 1.0f, 0.0f, 1.0f }, { "Cab Model", 0.0f, 0.0f, 1.0f },      { "Cab Mic X", 0.3f, 0.0f, 1.0f },
    { "Cab Mic Y", 0.5f, 0.0f, 1.0f },  { "Cab Mic Z", 0.0f, 0.0f, 1.0f },      { "Cab Mic W", 0.0f, 0.0f, 1.0f },
    { "Cab HPF", 0.0f, 20.0f, 400.0f }, { "Cab LPF", 1.0f, 4000.0f, 22050.0f }, { "Cab Resonance", 0.0f, 0.0f, 1.0f },
};

// A file's response loses trailing samples below this once normalised.
constexpr float trimThreshold = 1e-6f;
constexpr int initialFadeCapacity = 64;

const Vantor::String& textOf(const Vantor::Variant& value)
{
    // The result may refer into value, so value has to outlive it.
    return value.isString() ? value.getStringRef() : Vantor::String::getEmpty();
}
} // namespace

CabSimulator::CabSimulator(float sampleRate)
    : Vantor::ProgrammableSpecializedAudioProcessor<float>("CabSimulator", numParameters, 1, 1, sampleRate),
      engine(CabinetHandler::getInstance().getGrid(), sampleRate), impulseResponse(44100.0f),
      fadeLength(Vantor::samplesForMilliseconds(chainFadeMilliseconds, sampleRate)), incoming(initialFadeCapacity)
{
    Vantor::defineParameters(*this, cabinetParameters);
    defineMetadata(irPathKey(), Vantor::String::getEmpty());
    defineMetadata(internalCabinetKey(), Vantor::String("Cab 1"));
    defineMetadata(ampLockKey(), false);
    engine.setParameterPlainValue(Vantor::Azimut4::Level, engineLevelDecibels);
    impulseResponse.setSampleRate(sampleRate);
    // The parameters go out before the render, so that the engine already holds the microphone
    // position when it renders its first response.
    sendAllParameters();
    // Not yet playing: the first block already hears the cabinet rather than a fade to it.
    renderPendingChanges();
    engine.useNewestResponseNow();
}

const Vantor::String& CabSimulator::irPathKey()
{
    // Built on first use, so the key is also ready for code that runs during static
    // initialisation; the same holds for the two keys below.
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

bool CabSimulator::renderPendingChanges()
{
    // The mutex is recursive because setMetadata below leads to metadataChanged, which locks it
    // again on the same thread.
    const std::lock_guard<std::recursive_mutex> lock(rendering);
    // Zero means no request, so cabinet numbers start at 1. The exchange takes the request and
    // clears it in one step; a request of 5 selects "Cab 5".
    const int cabinet = requestedCabinet.exchange(0, std::memory_order_acq_rel);
    if (cabinet != 0)
    {
        // A request arriving meanwhile is newer than this one and stays.
        loadingRequestedCabinet = true;
        setMetadata(internalCabinetKey(), Vantor::String("Cab ") + cabinet);
        loadingRequestedCabinet = false;
    }
    // The position is rendered first on purpose: with the operands swapped, a cabinet change would
    // short-circuit the expression and leave the position waiting.
    return engine.renderPendingPosition() || cabinet != 0;
}

void CabSimulator::updateSampleRate(float rate)
{
    const std::lock_guard<std::recursive_mutex> lock(rendering);
    impulseResponse.setSampleRate(rate);
    // The file is read again and converted to the new rate; one that can no longer be read
    // leaves the response converted for the previous rate.
    const Vantor::Variant path = getMetadata(irPathKey());
    setMetadata(irPathKey(), path);
    impulseResponse.useNewestResponseNow();
    engine.setSampleRate(rate);
    fadeLength = Vantor::samplesForMilliseconds(chainFadeMilliseconds, rate);
    processedSinceReset = false;
}

void CabSimulator::updateBlockSize(int blockSize)
{
    const std::lock_guard<std::recursive_mutex> lock(rendering);
    impulseResponse.setBlockSize(blockSize);
    engine.setBlockSize(blockSize);
    // The buffer only grows. It starts at 64 samples, so it is never empty, which fadeChains
    // relies on to advance in each round.
    if (incoming.size() < blockSize)
    {
        incoming.resize(0);
        incoming.resize(blockSize);
    }
    processedSinceReset = false;
}

void CabSimulator::resetState()
{
    impulseResponse.reset();
    engine.reset();
    // Which chain was sounding need not be stored: with processedSinceReset false, the next block
    // adopts the wanted one without a fade.
    fading = false;
    processedSinceReset = false;
}

Vantor::AudioProcessor& CabSimulator::chain(bool impulseResponseChain)
{
    if (impulseResponseChain)
        return impulseResponse;
    return engine;
}

void CabSimulator::processMonoImpl(const float* input, float* output, int numSamples)
{
    const bool wanted = playsImpulseResponse.load(std::memory_order_acquire);
    // Before the first block nothing sounds yet that a fade would have to hide; a block of no
    // samples (a host handing over parameters) sounds nothing either.
    if (!processedSinceReset)
    {
        soundingImpulseResponse = wanted;
        processedSinceReset = numSamples > 0;
    }
    // A change of mind during a fade waits until that fade has ended; a later block then compares
    // again and fades back.
    if (!fading && wanted != soundingImpulseResponse)
    {
        // The incoming chain has not been fed while silent, so its old history is dropped before
        // it becomes audible.
        chain(wanted).reset();
        fading = true;
        fadePosition = 0;
    }
    if (fading)
        fadeChains(input, output, numSamples);
    else
        chain(soundingImpulseResponse).processMono(input, output, numSamples);
}

void CabSimulator::fadeChains(const float* input, float* output, int numSamples)
{
    for (int start = 0; start < numSamples;)
    {
        // A block longer than the buffer is handled in pieces. If the fade ends in one piece, the
        // next round passes the whole remainder to the chain that now sounds.
        const int count = std::min(numSamples - start, incoming.size());
        if (!fading)
        {
            chain(soundingImpulseResponse).processMono(input + start, output + start, numSamples - start);
            return;
        }
        // The incoming chain first: it reads the input before an in-place outgoing one writes.
        float* const fresh = incoming.getData();
        chain(!soundingImpulseResponse).processMono(input + start, fresh, count);
        chain(soundingImpulseResponse).processMono(input + start, output + start, count);
        for (int i = 0; i < count; ++i)
        {
            // The weight rises linearly and then holds at 1. With a fade of 480 samples and blocks
            // of 200, the third block covers 400 to 599: 80 samples still ramp, 120 play the new
            // chain alone, and the chains swap roles afterwards. The comparison comes first, so a
            // fade length of 0 never reaches the division.
            const float w = fadePosition + i >= fadeLength
                                ? 1.0f
                                : static_cast<float>(fadePosition + i) / static_cast<float>(fadeLength);
            output[start + i] = (1.0f - w) * output[start + i] + w * fresh[i];
        }
        fadePosition += count;
        start += count;
        if (fadePosition >= fadeLength)
        {
            soundingImpulseResponse = !soundingImpulseResponse;
            fading = false;
        }
    }
}

void CabSimulator::parameterChanged(int index, float value)
{
    const float plain = getParameterRange(index).toPlain(value);
    switch (index)
    {
        case Status:
            setProcessingState(value >= 0.5f ? Active : Bypassed);
            break;
        case Model:
            // A value that is not a number plays the built-in cabinet.
            playsImpulseResponse.store(value >= 0.5f, std::memory_order_release);
            break;
        case MicX:
        case MicY:
        case MicZ:
        case MicW:
            // The four microphone parameters must keep the engine's order. The normalised value is
            // passed on and the engine applies its own range, so 0.3 here becomes -0.4 there.
            engine.setParameterValue(Vantor::Azimut4::X + (index - MicX), value);
            break;
        case HighPass:
            // The engine takes the normalised value and maps it by its own table, while the file
            // response takes the plain frequency from this one.
            engine.setParameterValue(Vantor::Azimut4::HighPass, value);
            impulseResponse.setHighPassFrequency(plain);
            break;
        case LowPass:
            engine.setParameterValue(Vantor::Azimut4::LowPass, value);
            impulseResponse.setLowPassFrequency(plain);
            break;
        case Resonance:
            engine.setParameterValue(Vantor::Azimut4::Resonance, value);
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
        // A void value is allowed and is checked as empty text.
        if (!value.isVoid() && !value.isString())
            return Vantor::Result::fail("IRPath is not a path");
        return Vantor::ImpulseResponseFile::check(textOf(value));
    }
    // "AmpLock" too: the processor's program keeps the lock, which the unit only stores.
    return Vantor::Result::fail(Vantor::String("Unknown Metadata key: ") + key);
}

void CabSimulator::metadataChanged(const Vantor::String& key, const Vantor::Variant& value)
{
    const std::lock_guard<std::recursive_mutex> lock(rendering);
    if (key == irPathKey())
        loadImpulseResponse(value);
    else if (key == internalCabinetKey())
    {
        // The latest choice wins over a cabinet requested before it.
        if (!loadingRequestedCabinet)
            requestedCabinet.store(0, std::memory_order_release);
        const CabinetHandler& library = CabinetHandler::getInstance();
        // A name no cabinet has (a program installed whole) keeps the engine's cabinet.
        if (const float* filter = library.getCorrectionFilter(textOf(value)))
            engine.setImpulseResponse(filter, library.getCorrectionFilterLength());
    }
}

void CabSimulator::loadImpulseResponse(const Vantor::Variant& path)
{
    std::vector<float> response;
    // If the file cannot be loaded, the default response takes its place, so this chain still has
    // something to play. It is passed with a threshold of 0 in place of the one used for files.
    if (Vantor::ImpulseResponseFile::load(textOf(path), getSampleRate(), response))
        impulseResponse.setResponse(response.data(), static_cast<int>(response.size()), trimThreshold);
    else
        impulseResponse.setResponse(Vantor::defaultImpulseResponse, Vantor::defaultImpulseResponseLength, 0.0f);
}
