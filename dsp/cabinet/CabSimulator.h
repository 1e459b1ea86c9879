#pragma once

#include "dsp/cabinet/IRCabinetProcessor.h"
#include "dsp/cabinet/ImpulseResponseFile.h"
#include "foundation/Result.h"
#include "foundation/String.h"
#include "foundation/Variant.h"
#include "framework/ProgrammableSpecializedAudioProcessor.h"

#include <atomic>

// The mono cabinet unit: "Cab Status", "Cab Model" (below 0.5 the built-in cabinet, else the
// user impulse response), the microphone position, filters and resonance, and the metadata
// "IRPath", "InternalCabinet" and "AmpLock".
//
// The user impulse response named by "IRPath" is read, converted to the unit's rate and handed
// to the convolver on the thread that sets the metadata (never the audio thread); the audio
// thread fades over to it. The built-in cabinet engine is not written yet: that chain passes
// audio through.
class CabSimulator : public Vantor::ProgrammableSpecializedAudioProcessor<float>
{
public:
    explicit CabSimulator(float sampleRate);

    static const Vantor::String& irPathKey();
    static const Vantor::String& internalCabinetKey();
    static const Vantor::String& ampLockKey();

    // The built-in cabinet library (CabinetHandler.h) and its cabinets, "Cab 1" to "Cab 64".
    class BuiltInIR;
    class CabinetHandler;

    static constexpr long long maximumImpulseResponseFileBytes = Vantor::ImpulseResponseFile::maximumFileBytes;

    const Vantor::IRCabinetProcessor<float, 1>& getImpulseResponseProcessor() const { return impulseResponse; }
    bool isPlayingImpulseResponse() const { return playsImpulseResponse.load(std::memory_order_acquire); }

protected:
    void updateSampleRate(float rate) override;
    void updateBlockSize(int blockSize) override;
    void resetState() override;
    void processMonoImpl(const float* input, float* output, int numSamples) override;
    using Vantor::AudioProcessor::processMonoImpl;

    Vantor::Result validateMetadata(const Vantor::String& key, const Vantor::Variant& value) override;
    void parameterChanged(int index, float value) override;
    void metadataChanged(const Vantor::String& key, const Vantor::Variant& value) override;

private:
    void loadImpulseResponse(const Vantor::Variant& path);

    Vantor::IRCabinetProcessor<float, 1> impulseResponse;
    std::atomic<bool> playsImpulseResponse{ false };
};
