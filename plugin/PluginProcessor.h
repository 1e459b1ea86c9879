#pragma once

#include "plugin/core/EditHistory.h"
#include "plugin/core/HostBypass.h"
#include "plugin/core/ImpulseResponseCabinetMap.h"
#include "plugin/core/ParameterApplier.h"
#include "plugin/core/ParameterFeed.h"
#include "plugin/core/ProcessingBlock.h"
#include "plugin/core/ProcessorParameters.h"
#include "plugin/core/ProcessorUnits.h"
#include "plugin/core/ProgramEditing.h"
#include "plugin/core/ProgramStructureGuard.h"

#include "framework/ProgramBankAggregator.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <mutex>

// The product's audio processor, the same in the VST3 plug-in and the standalone
// program: 79 host parameters over the current program of the current bank, the
// units they drive, the plug-in state as program JSON, and the edit history.
//
// Threads: host parameter changes may arrive on any thread, the audio thread
// included (see ParameterApplier); one thread at a time feeds them to the units
// (see ParameterFeed); what they cannot do there waits for the message thread's timer,
// or, for an offline render (isNonRealtime), for the next block start on the audio thread.
// Banks, programs, metadata, state and undo belong to the message thread, though hosts
// save and restore states on threads of their own: everything that reads or changes
// programs there takes turns under one lock, which the audio thread never takes, and
// what a restore or a program applies is rendered before it returns, so that the last
// change wins.
class OrvoSonorumVxAudioProcessor : public juce::AudioProcessor,
                                    public ProgramEditing,
                                    private juce::AudioProcessorParameter::Listener
{
public:
    class UndoRedoHandler : public EditHistory, private EditHistory::Target
    {
    public:
        explicit UndoRedoHandler(OrvoSonorumVxAudioProcessor& processor);

    private:
        bool hasHostParameter(int index) override;
        float getHostParameterValue(int index) override;
        void setHostParameterNotifyingHost(int index, float value) override;
        Vantor::Result applyProgramMetadata(const Vantor::String& key, const Vantor::Variant& value) override;

        OrvoSonorumVxAudioProcessor& processor;
    };

    OrvoSonorumVxAudioProcessor();
    ~OrvoSonorumVxAudioProcessor() override;

    // JUCE's processor interface.
    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    // Mono or stereo in, stereo out; either bus may be off. No mono output: see the definition.
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;
    // The host stops processing (before an export, say): every unit back to rest, so that nothing
    // heard before rings into what comes next and an export starts the same every time.
    void reset() override;
    using AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    // The host's bypass: the input delayed by the reported latency, faded in and out.
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& name) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Programs and banks (message thread).
    Vantor::ProgramBankAggregator& getBanks() override { return banks; }
    Vantor::Program& getCurrentProgramObject();
    void selectProgram(int index, bool force) override;
    void selectBank(int index) override;
    // Keeps host parameter changes from other threads out of the programs while the change runs.
    void changeProgramStructure(const std::function<void()>& change) override;
    void clearEditHistory() override { undoRedoHandler.clear(); }
    // Every value to the host parameters (without telling the host) and the units,
    // every metadata entry to the units; empties the edit history.
    void applyCurrentProgram();
    void upgradeBank(Vantor::ProgramBank& bank) override;
    Vantor::Result upgradeProgram(Vantor::Program& program);

    // Program metadata (message thread). set records an undo step, apply does not.
    const Vantor::Variant& getProgramMetadata(const Vantor::String& key);
    Vantor::Result setProgramMetadata(const Vantor::String& key, const Vantor::Variant& value);
    Vantor::Result applyProgramMetadata(const Vantor::String& key, const Vantor::Variant& value);
    Vantor::Result validateProgramMetadata(const Vantor::String& key, const Vantor::Variant& value);
    void applyMetadataToUnits(const Vantor::String& key, const Vantor::Variant& value);

    UndoRedoHandler& getUndoRedoHandler() { return undoRedoHandler; }
    ProcessorUnits& getUnits() { return units; }
    const ParameterApplier& getParameterApplier() const { return applier; }
    juce::AudioParameterFloat& getHostParameter(int index) { return *hostParameters[static_cast<size_t>(index)]; }
    // Set when the current program has just become modified; the editor's timer takes it.
    bool takeProgramBarRefreshRequest() { return programBarRefresh.exchange(false); }

private:
    // Runs the work a host change on another thread left for the message thread.
    class DeferredWorkTimer : public juce::Timer
    {
    public:
        explicit DeferredWorkTimer(OrvoSonorumVxAudioProcessor& owner) : processor(owner) {}
        void timerCallback() override { processor.runDeferredWork(); }

    private:
        OrvoSonorumVxAudioProcessor& processor;
    };

    // One stereo input and one stereo output, both on, so that a host keeping the default layout hears the amp.
    static BusesProperties stereoBuses();

    // Moves unreadable bank files out of the way before the factory banks are installed, one line
    // in the log for each.
    void setAsideDamagedBanks(const Vantor::Program& prototype);

    void parameterValueChanged(int index, float value) override;
    void parameterGestureChanged(int index, bool gestureIsStarting) override;

    void createHostParameters(const Vantor::Program& prototype);
    void runBlock(juce::AudioBuffer<float>& buffer, bool bypassed);
    // Audio thread: the switches and values that wait for a block start.
    void runPendingSwitches();
    // Not on the audio thread: renders what the units left pending (an offline render does that
    // at its block starts) and writes the cabinet an "Amp Model" change chose into the program.
    void runDeferredWork();
    void runDeferredWorkIfOnMessageThread();
    // Under the program lock: the cabinet the amp-to-cabinet lock chose for the last "Amp Model"
    // change, into the current program's "InternalCabinet" (nothing the units hear changes).
    void recordAmpMatchedCabinet();
    void requestProgramBarRefresh() { programBarRefresh.store(true); }

    ProcessorUnits units;
    ProcessingBlock processingBlock{ ProcessingBlockUnits::of(units) };
    HostBypass hostBypass;
    Vantor::ProgramBankAggregator banks;
    ParameterApplier applier;
    ParameterFeed feed{ applier };
    UndoRedoHandler undoRedoHandler;
    ImpulseResponseCabinetMap builtInCabinetFiles{ 16, 0.75f };
    ProgramStructureGuard programStructure;
    std::array<juce::AudioParameterFloat*, ProcessorParameters::count> hostParameters{};
    std::atomic<bool> programBarRefresh{ false };
    // Taken by everything but the audio thread that reads or changes programs, their metadata and
    // the cabinets' pending work.
    std::recursive_mutex programLock;
    DeferredWorkTimer deferredWorkTimer{ *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OrvoSonorumVxAudioProcessor)
};
