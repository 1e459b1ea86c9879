/*
 * Covers the life of banks and programs: installing them at start, selecting them, saving and
 * restoring state, replacing them while changes arrive from another thread, and starting when no
 * bank folder can be made. The fixture tests work on one ready processor; the start tests make and
 * delete processors themselves, because what they check happens during construction. These tests
 * share the bank folder on disk, so a test that disturbs it has to put it back before it ends.
 */
#include "tests/plugin/ProcessorTestSupport.h"
#include "plugin/core/ProcessorParameters.h"

#include "plugin/core/BanksFolder.h"
#include "plugin/core/ChainTail.h"

#include <set>
#include <string>
#include <thread>

using namespace ProcessorParameters;

TEST_F(ProcessorFixture, InstallsTheFactoryBanksAndStartsWithTheProductBank)
{
    // The folder may list its files in any order and hold others too, so the names are gathered in
    // a set and looked up one by one.
    std::set<std::string> files;
    for (auto entry = getBanksFolder().iterateChildren(); entry.hasNext();)
        files.insert(entry.next().getFileName(true).toStdString());
    for (const char* name : { "Tavish Orrin.bank", "Orvo Duvaz.bank", "Rowan Kestell.bank" })
        EXPECT_EQ(files.count(name), 1u) << name;
    EXPECT_EQ(processor->getBanks().getCurrentBank()->getName(), Vantor::String("Tavish Orrin"));
    for (int i = 0; i < processor->getBanks().getNumBanks(); ++i)
        EXPECT_EQ(processor->getBanks().getBank(i)->getVersion(), 1500);
}

TEST_F(ProcessorFixture, SelectingBanksKeepsEachBanksProgram)
{
    auto& banks = processor->getBanks();
    ASSERT_GE(banks.getNumBanks(), 2);
    const int first = banks.getCurrentBankIndex();
    // Whichever bank is current at the start, this picks another one, so selectBank below has a
    // real change to make.
    const int second = first == 0 ? 1 : 0;

    // Applying a program tells the host nothing, except of the cabinet that follows the amp.
    struct HostNotifications : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override { indices.insert(index); }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        std::set<int> indices;
    } notifications;
    // The listener is attached for this one bank change only and removed before it goes out of
    // scope, as the processor keeps just a pointer to it.
    processor->addListener(&notifications);
    processor->selectBank(second);
    processor->removeListener(&notifications);
    // 69 is "Cab Model", the one parameter that may be reported, because the cabinet can follow
    // the amp.
    notifications.indices.erase(69);
    EXPECT_TRUE(notifications.indices.empty());
    ASSERT_GE(banks.getCurrentBank()->getNumPrograms(), 2);
    // The second bank is put on program 1, left and entered again. Finding index 1 afterwards
    // shows that each bank remembers its own program instead of starting over at 0.
    processor->selectProgram(1, false);
    processor->selectBank(first);
    processor->selectBank(second);
    EXPECT_EQ(banks.getCurrentBank()->getCurrentProgramIndex(), 1);

    // Host parameters follow the applied program, without the host being told.
    for (int i = 0; i < 79; ++i)
        EXPECT_NEAR(host(i).get(), program().getParameterValue(i), 0.005f) << i;

    // One past the last bank and one before the first program: both are out of range and must
    // leave the selected bank alone.
    processor->selectBank(banks.getNumBanks());
    processor->selectProgram(-1, true);
    EXPECT_EQ(banks.getCurrentBankIndex(), second);
}

// Values travel as text with six decimals.
TEST_F(ProcessorFixture, StateRestoresTheSameProgramIntoAnotherProcessor)
{
    setFromHost(ampControl(1, ampMode), 0.37f);
    setFromHost(cabMicX, 0.61f);
    juce::MemoryBlock state;
    processor->getStateInformation(state);
    ASSERT_GE(state.getSize(), 2u);
    // The block ends with the closing brace and a terminating zero, and its size counts that zero.
    EXPECT_EQ(static_cast<const char*>(state.getData())[state.getSize() - 1], '\0');
    EXPECT_EQ(static_cast<const char*>(state.getData())[state.getSize() - 2], '}');

    OrvoSonorumVxAudioProcessor other;
    other.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(other.getCurrentProgramObject().getName(), program().getName());
    EXPECT_EQ(other.getBanks().getCurrentBank()->getName(), processor->getBanks().getCurrentBank()->getName());
    // Half a unit of the sixth decimal is the most that rounding to text can change: a value
    // stored as 0.370000 was within 0.0000005 of it.
    for (int i = 0; i < 79; ++i)
        EXPECT_NEAR(other.getCurrentProgramObject().getParameterValue(i), program().getParameterValue(i), 5e-7f) << i;
    EXPECT_FLOAT_EQ(other.getHostParameter(ampControl(1, ampMode)).get(), 0.37f);
    // The restored value has to reach the sound units as well, not just the program.
    EXPECT_EQ(other.getUnits().cabinetLeft.getParameterValue(2), 0.61f);
}

// A host change arriving on another thread while the banks or programs are being replaced is
// dropped rather than stored into a program that may be freed under it; afterwards changes land.
TEST_F(ProcessorFixture, HostChangesFromAnotherThreadStayOutWhileProgramsAreReplaced)
{
    const int gain = ampControl(1, ampGain);
    const float before = program().getParameterValue(gain);
    // The new value lies at least 0.3 from the old one (0.5 gives 0.8, 0.6 gives 0.2), so a change
    // that got through could not pass for the old value.
    const float changed = before > 0.5f ? 0.2f : 0.8f;
    // The thread is joined inside the call, so the change surely arrives while the programs are
    // being replaced. It also means the change may not wait for the replacement to finish, because
    // the two would then wait for each other forever.
    const auto changeFromAnotherThread = [&] { std::thread([&] { setFromHost(gain, changed); }).join(); };

    processor->changeProgramStructure(changeFromAnotherThread);
    EXPECT_EQ(program().getParameterValue(gain), before);
    EXPECT_FALSE(program().isModified());

    // The same value is sent again and has to land now, so being dropped once must not make it
    // count as already applied.
    changeFromAnotherThread();
    EXPECT_NEAR(program().getParameterValue(gain), changed, 1e-6f);
    EXPECT_TRUE(program().isModified());
}

TEST_F(ProcessorFixture, AStateThatIsNoProgramLeavesOneDefaultBank)
{
    // The first block is no JSON at all, the second is a valid object that has a name but no
    // program. Both are passed without a terminating zero, so the size alone marks the end.
    for (const juce::String& block : { juce::String("x"), juce::String("{ \"Name\" : \"A\" }") })
    {
        processor->setStateInformation(block.toRawUTF8(), static_cast<int>(block.getNumBytesAsUTF8()));
        ASSERT_EQ(processor->getBanks().getNumBanks(), 1);
        EXPECT_EQ(processor->getBanks().getCurrentBank()->getName(), Vantor::String("Default"));
        EXPECT_EQ(program().getName(), Vantor::String("Default"));
        EXPECT_NEAR(host(cabMicX).get(), 0.3f, 0.005f);
    }
}

TEST_F(ProcessorFixture, AnswersJucesPlainQuestions)
{
    EXPECT_EQ(processor->getName(), juce::String("Orvo Sonorum - Tavish Orrin"));
    EXPECT_EQ(processor->getNumPrograms(), 1);
    EXPECT_EQ(processor->getCurrentProgram(), 0);
    // An index beyond the single program is answered with the current program's name rather than
    // an empty one.
    EXPECT_EQ(processor->getProgramName(5), juce::String("Default"));
    EXPECT_FALSE(processor->acceptsMidi());
    EXPECT_FALSE(processor->producesMidi());
    EXPECT_EQ(processor->getTailLengthSeconds(), ChainTail::ampAndCabinetSeconds) << "delay and reverb off";
    EXPECT_TRUE(processor->hasEditor());

    // Double precision audio passes through untouched: the ramp's last sample, 0.25 * 15 = 3.75,
    // comes back exactly. Only the second channel is filled, and only it is read.
    juce::AudioBuffer<double> buffer(2, 16);
    for (int i = 0; i < 16; ++i)
        buffer.setSample(1, i, 0.25 * i);
    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);
    EXPECT_EQ(buffer.getSample(1, 15), 0.25 * 15);

    const auto& input = *processor->getBus(true, 0);
    EXPECT_EQ(input.getName(), juce::String("Input"));
    EXPECT_EQ(input.getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(input.isEnabledByDefault());
    EXPECT_TRUE(processor->getBus(false, 0)->isEnabledByDefault());
}

TEST(ProcessorInstances, TwoLiveSideBySideWithTheirOwnPrograms)
{
    OrvoSonorumVxAudioProcessor first;
    OrvoSonorumVxAudioProcessor second;
    first.getHostParameter(noiseGateThreshold).setValueNotifyingHost(0.11f);
    EXPECT_EQ(first.getCurrentProgramObject().getParameterValue(noiseGateThreshold), 0.11f);
    EXPECT_NE(second.getCurrentProgramObject().getParameterValue(noiseGateThreshold), 0.11f);
}

// A save killed mid-write leaves its hidden temporary file; the next start removes it and leaves
// the bank it was writing as it was.
TEST(ProcessorStart, RemovesWhatAKilledSaveLeftAndKeepsTheBank)
{
    // Making and deleting one processor installs the factory banks, so there is a bank file to
    // compare with.
    delete createPluginFilter();
    const juce::File folder(getBanksFolder().getPath().toRawUTF8());
    const juce::File bank = folder.getChildFile("Tavish Orrin.bank");
    juce::MemoryBlock before;
    ASSERT_TRUE(bank.loadFileAsData(before));
    const juce::File leftover = folder.getChildFile(".bank-00000000deadbeef-00000000.tmp");
    // The leftover holds the first 1000 characters of the bank, as a save stopped halfway would
    // leave it. Taken for a real bank, it would be cut short.
    ASSERT_TRUE(leftover.replaceWithText(juce::String(before.toString()).substring(0, 1000)));

    delete createPluginFilter();
    EXPECT_FALSE(leftover.exists());
    juce::MemoryBlock after;
    ASSERT_TRUE(bank.loadFileAsData(after));
    EXPECT_TRUE(after == before);
}

// The product folder replaced by a plain file: the bank folder can be neither found
// nor made.
TEST(ProcessorWithoutBankFolder, StartsWithOneDefaultBankOfPrototypeValues)
{
    const juce::File productFolder = juce::File(getBanksFolder().getPath().toRawUTF8()).getParentDirectory();
    const juce::File putAside = productFolder.getSiblingFile("put aside");
    // On a first run there may be no folder to move. moved remembers this, so that the end of the
    // test restores only what was there.
    const bool moved = productFolder.isDirectory() && productFolder.moveFileTo(putAside);
    ASSERT_TRUE(productFolder.replaceWithText("in the way"));
    {
        // The inner scope destroys the processor before the folder is put back, so it meets the
        // blocked folder for its whole life.
        OrvoSonorumVxAudioProcessor processor;
        auto& banks = processor.getBanks();
        ASSERT_EQ(banks.getNumBanks(), 1);
        EXPECT_EQ(banks.getCurrentBank()->getName(), Vantor::String("Default"));
        ASSERT_EQ(banks.getCurrentBank()->getNumPrograms(), 1);
        EXPECT_EQ(processor.getCurrentProgramObject().getName(), Vantor::String("Default"));
        for (int i = 0; i < 79; ++i)
        {
            // Index 72 expects 0.3, 77 expects 1.0, the others from 74 to 78 expect 0, and the
            // rest sit in the middle at 0.5.
            const float expected = i == 72 ? 0.3f : i == 77 ? 1.0f : (i >= 74 && i != 77) ? 0.0f : 0.5f;
            EXPECT_FLOAT_EQ(processor.getParameters()[i]->getDefaultValue(), expected) << i;
        }
    }
    // The plain file is removed even when nothing was put aside, otherwise later tests could not
    // make their bank folder.
    productFolder.deleteFile();
    if (moved)
        putAside.moveFileTo(productFolder);
}
