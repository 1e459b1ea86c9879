#include "tests/plugin/ProcessorTestSupport.h"
#include "plugin/core/ChainTail.h"
#include "plugin/core/PluginState.h"
#include "plugin/core/ProcessorParameters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace ProcessorParameters;

// The message loop never runs in these tests: what the processor leaves to its timer stays
// pending, as it does when a host restores or saves a state before its message loop runs again.
namespace
{
class HostOrder : public ProcessorFixture
{
protected:
    HostOrder()
    {
        processor->prepareToPlay(48000.0, 128);
        processor->applyProgramMetadata(ProcessorMetadataKeys::ampCabinetLocked(), true);
    }

    // A change from the host's audio thread, which leaves the cabinet's work to the message thread.
    void setFromAudioThread(int index, float value)
    {
        std::thread([&] { setFromHost(index, value); }).join();
    }

    const Vantor::Variant& cabinetOfUnits() const
    {
        return processor->getUnits().cabinetLeft.getMetadata(CabSimulator::internalCabinetKey());
    }
};
} // namespace

TEST_F(HostOrder, ARestoreIsNotUndoneByWhatWasLeftPendingBeforeIt)
{
    setFromAudioThread(ampModel, 0.9f);
    ASSERT_TRUE(processor->getParameterApplier().hasDeferredWork());

    Vantor::Program restored = program();
    restored.setMetadata(ProcessorMetadataKeys::ampCabinetLocked(), false);
    restored.setMetadata(ProcessorMetadataKeys::internalCabinet(), Vantor::String("Cab 40"));
    const Vantor::String state = writeProgramState(restored);
    processor->setStateInformation(state.toRawUTF8(), static_cast<int>(state.getNumBytes(true)));

    EXPECT_FALSE(processor->getParameterApplier().hasDeferredWork()) << "rendered before the restore returned";
    EXPECT_EQ(cabinetOfUnits(), Vantor::Variant("Cab 40"));
    // What the timer would run next changes nothing.
    setFromHost(noiseGateThreshold, 0.31f);
    EXPECT_EQ(cabinetOfUnits(), Vantor::Variant("Cab 40"));
    EXPECT_EQ(program().getMetadata(ProcessorMetadataKeys::internalCabinet()), Vantor::Variant("Cab 40"));
}

TEST_F(HostOrder, AStateSavedBeforeTheMessageThreadRunsNamesTheCabinetTheAmpChose)
{
    setFromAudioThread(ampModel, 0.9f);
    juce::MemoryBlock state;
    processor->getStateInformation(state);
    const std::string text(static_cast<const char*>(state.getData()));
    EXPECT_NE(text.find("\"InternalCabinet\" : \"Cab 6\""), std::string::npos) << text;
    // The program takes it when the message thread runs.
    setFromHost(noiseGateThreshold, 0.31f);
    EXPECT_EQ(program().getMetadata(ProcessorMetadataKeys::internalCabinet()), Vantor::Variant("Cab 6"));
}

// A host saves on a thread of its own while the message thread selects programs: the state is
// always one whole program, never one being replaced.
TEST_F(HostOrder, SavingOnAHostThreadWhileProgramsChangeIsSafe)
{
    const int numPrograms = processor->getBanks().getCurrentBank()->getNumPrograms();
    ASSERT_GE(numPrograms, 2);
    std::atomic<bool> selecting{ true };
    std::atomic<int> saves{ 0 }, whole{ 0 };
    std::thread host(
        [&]
        {
            while (selecting.load())
            {
                juce::MemoryBlock state;
                processor->getStateInformation(state);
                const char* text = static_cast<const char*>(state.getData());
                whole += state.getSize() > 2 && text[0] == '{' && text[state.getSize() - 2] == '}' ? 1 : 0;
                ++saves;
            }
        });
    for (int round = 0; round < 60; ++round)
    {
        Vantor::ProgramBank& bank = *processor->getBanks().getCurrentBank();
        // An unsaved copy comes and goes, as the bar's commands add and remove programs.
        Vantor::Program copy = *bank.getCurrentProgram();
        copy.setReadOnly(false);
        copy.setName(Vantor::String("Copy ") + round);
        processor->changeProgramStructure([&] { bank.storeProgram(copy, true); });
        processor->changeProgramStructure([&] { bank.removeCurrentProgram(); });
        processor->selectProgram(round % numPrograms, true);
    }
    selecting.store(false);
    host.join();
    EXPECT_GT(saves.load(), 0);
    EXPECT_EQ(whole.load(), saves.load());
    EXPECT_EQ(processor->getBanks().getCurrentBank()->getNumPrograms(), numPrograms);
}

// Hosts are told the tail of what is switched on, as the host's parameters have it now.
TEST_F(ProcessorFixture, TellsTheHostTheTailOfWhatIsSwitchedOn)
{
    const double amp = ChainTail::ampAndCabinetSeconds;
    setFromHost(stompsStatus, 1.0f);
    setFromHost(delayStatus, 0.0f);
    setFromHost(reverbStatus, 1.0f);
    setFromHost(reverbTime, 1.0f);
    setFromHost(reverbPreDelay, 0.0f);
    EXPECT_EQ(processor->getTailLengthSeconds(), amp + ChainTail::plateSecondsAtLongestTime);
    setFromHost(delayStatus, 1.0f);
    setFromHost(delayFeedback, 1.0f);
    EXPECT_TRUE(std::isinf(processor->getTailLengthSeconds()));
    setFromHost(stompsStatus, 0.0f);
    EXPECT_EQ(processor->getTailLengthSeconds(), amp);
}

// A host stops processing (JUCE's reset) before it exports: what played before rings no more, and
// every export after a reset is the same.
TEST_F(ProcessorFixture, AResetLeavesNothingRingingAndExportsRepeat)
{
    processor->setNonRealtime(true);
    processor->prepareToPlay(48000.0, 256);
    setFromHost(stompsStatus, 1.0f);
    setFromHost(reverbStatus, 1.0f);
    setFromHost(reverbTime, 1.0f);
    setFromHost(delayStatus, 1.0f);
    const auto render = [this](bool noise)
    {
        juce::Random random(11);
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        std::vector<float> output;
        for (int block = 0; block < 200; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample(channel, i, noise && block < 100 ? 2.0f * random.nextFloat() - 1.0f : 0.0f);
            processor->processBlock(buffer, midi);
            output.insert(output.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 256);
        }
        return output;
    };
    render(true);
    processor->reset();
    const std::vector<float> silence = render(false);
    // What is left is the circuits' rest, far under anything heard (-180 dBFS).
    for (const float x : silence)
        ASSERT_LT(std::fabs(x), 1e-9f);
    processor->reset();
    const std::vector<float> first = render(true);
    processor->reset();
    EXPECT_TRUE(render(true) == first);
}
