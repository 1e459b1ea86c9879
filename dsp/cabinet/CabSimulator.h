#pragma once

#include "dsp/cabinet/Azimut4.h"
#include "dsp/cabinet/IRCabinetProcessor.h"
#include "dsp/cabinet/ImpulseResponseFile.h"
#include "foundation/AlignedBuffer.h"
#include "foundation/Result.h"
#include "foundation/String.h"
#include "foundation/Variant.h"
#include "framework/ProgrammableSpecializedAudioProcessor.h"

#include <atomic>
#include <mutex>

// The mono cabinet unit: "Cab Status", "Cab Model" (below 0.5 the built-in cabinet engine, else
// the user's impulse response), the microphone position, filters and resonance, and the metadata
// "IRPath", "InternalCabinet" and "AmpLock" (stored, never acted on, and refused as a change).
//
// Threads. Parameters may change on any thread, the audio thread included; a new microphone
// position, or the built-in cabinet the amp-to-cabinet lock asks for, waits for
// renderPendingChanges, which renders it on the message thread (or, for an offline render, on the
// audio thread at the start of the block that follows the change). Metadata is set on the message
// thread, where files are read and cabinets rendered. The audio thread fades to each new response
// (from the first block after preparing or a reset it plays the newest at once), and over 20 ms
// from one chain to the other when "Cab Model" crosses 0.5; the chain it fades to starts from
// silence. A host may prepare or restore a state on its own thread while the message thread
// renders, so everything that renders or reads files takes turns under one lock, which the audio
// thread takes only when it renders for an offline render.
class CabSimulator : public Vantor::ProgrammableSpecializedAudioProcessor<float>
{
public:
    enum Parameter
    {
        Status,
        Model,
        MicX,
        MicY,
        MicZ,
        MicW,
        HighPass,
        LowPass,
        Resonance,
        numParameters
    };

    explicit CabSimulator(float sampleRate);

    static const Vantor::String& irPathKey();
    static const Vantor::String& internalCabinetKey();
    static const Vantor::String& ampLockKey();

    // The built-in cabinet library (CabinetHandler.h) and its cabinets, "Cab 1" to "Cab 64".
    class BuiltInIR;
    class CabinetHandler;

    static constexpr long long maximumImpulseResponseFileBytes = Vantor::ImpulseResponseFile::maximumFileBytes;
    // The engine's "Level" as the unit sets it, in dB.
    static constexpr float engineLevelDecibels = -17.0f;
    static constexpr float chainFadeMilliseconds = 20.0f;

    // Message thread: renders a microphone position and a requested cabinet that arrived since the
    // last call.
    bool renderPendingChanges();
    bool hasPendingChanges() const
    {
        return engine.hasPendingPosition() || requestedCabinet.load(std::memory_order_acquire) != 0;
    }
    // Any thread, the audio thread included: the built-in cabinet "Cab <number>", as the
    // amp-to-cabinet lock asks for, loaded by the next renderPendingChanges. A cabinet chosen
    // ("InternalCabinet") after the request cancels it.
    void requestBuiltInCabinet(int number) { requestedCabinet.store(number, std::memory_order_release); }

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
    Vantor::AudioProcessor& chain(bool impulseResponseChain);
    void fadeChains(const float* input, float* output, int numSamples);
    void loadImpulseResponse(const Vantor::Variant& path);

    Vantor::Azimut4 engine;
    Vantor::IRCabinetProcessor<float, 1> impulseResponse;
    std::atomic<bool> playsImpulseResponse{ false };
    // The number of the built-in cabinet requested, 0 for none.
    std::atomic<int> requestedCabinet{ 0 };
    // Set while renderPendingChanges loads the requested cabinet.
    bool loadingRequestedCabinet = false;
    // Audio side (and while stopped): the chain that sounds, and a fade to the other one.
    bool soundingImpulseResponse = false;
    bool processedSinceReset = false;
    bool fading = false;
    int fadePosition = 0;
    int fadeLength = 0;
    Vantor::AlignedBuffer<float> incoming;
    // Held by the rendering entries; recursive because a rate change reloads the file.
    std::recursive_mutex rendering;
};
