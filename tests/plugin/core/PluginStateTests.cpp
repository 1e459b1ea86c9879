/*
 * Checks how a program becomes the state block a host stores, and how restorePluginState brings
 * such a block back into the banks. Each test starts from two banks, Factory at index 0 and Mine
 * at index 1, writes or damages a block, restores it and looks at the banks afterwards. Three
 * outcomes are told apart: a program is taken in, unreadable text is replaced by a single default
 * bank, and readable text that is no program is refused with the banks untouched.
 */
#include "plugin/core/PluginProperties.h"
#include "plugin/core/PluginState.h"
#include "plugin/core/ProcessorParameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ProcessorParameters;

namespace
{
struct PluginStateFixture : ::testing::Test
{
    // Storing with true also makes the stored item current, so Mine, stored last, is the current
    // bank when a test begins. Each bank already holds a program named Default at index 0, which
    // puts Crunch at index 1 of Factory.
    PluginStateFixture()
    {
        fillImpulseResponseCabinetMap(builtInCabinets);
        Vantor::ProgramBank factory("Factory", prototype, PluginProperties::getInstance());
        factory.storeProgram(Vantor::Program("Crunch", prototype), true);
        aggregator.storeBank(factory, true);
        aggregator.storeBank(Vantor::ProgramBank("Mine", prototype, PluginProperties::getInstance()), true);
    }

    Vantor::Program& current() { return *aggregator.getCurrentBank()->getCurrentProgram(); }

    std::string stateOf(const Vantor::Program& program) const
    {
        const Vantor::String text = writeProgramState(program);
        // The length is passed explicitly, with the closing NUL counted in, because the NUL
        // belongs to the block. Building the string from the pointer alone would stop before it.
        return std::string(text.toRawUTF8(), static_cast<size_t>(text.getNumBytes(true)));
    }

    bool restore(const std::string& block)
    {
        return restorePluginState(aggregator, block.data(), static_cast<int>(block.size()), builtInCabinets,
                                  PluginProperties::getInstance());
    }

    std::string bankNames() const
    {
        std::string names;
        for (int i = 0; i < aggregator.getNumBanks(); ++i)
            names += (i > 0 ? "," : "") + aggregator.getBank(i)->getName().toStdString();
        return names;
    }

    const Vantor::Program prototype = ProcessorParameters::createPrototypeProgram();
    ImpulseResponseCabinetMap builtInCabinets;
    Vantor::ProgramBankAggregator aggregator{ PluginProperties::getInstance() };
};
} // namespace

TEST_F(PluginStateFixture, StateIsTheProgramJsonEndingInBraceAndNul)
{
    const std::string block = stateOf(current());
    ASSERT_GE(block.size(), 2u);
    EXPECT_EQ(block.front(), '{');
    EXPECT_EQ(block[block.size() - 2], '}');
    EXPECT_EQ(block.back(), '\0');
    EXPECT_NE(block.find("\"Bank\" : \"Mine\""), std::string::npos);
}

TEST_F(PluginStateFixture, RestoringAnExistingProgramTakesItsValuesWithoutAddingOne)
{
    aggregator.setCurrentBankIndex(0);
    aggregator.getCurrentBank()->setCurrentProgramIndex(1);
    current().setParameterValue(ampModel, 0.9f);
    const std::string block = stateOf(current());
    // The stored 0.9 is overwritten with 0.1, the program is marked as saved and the other bank is
    // chosen. The checks below can then pass only if the restore finds the bank and program by
    // name, brings the value back and marks the program modified.
    current().setParameterValue(ampModel, 0.1f);
    current().markAsSaved();
    aggregator.setCurrentBankIndex(1);

    ASSERT_TRUE(restore(block));
    EXPECT_EQ(aggregator.getCurrentBankIndex(), 0);
    EXPECT_EQ(aggregator.getCurrentBank()->getNumPrograms(), 2);
    EXPECT_EQ(current().getName(), Vantor::String("Crunch"));
    EXPECT_EQ(current().getParameterValue(ampModel), 0.9f);
    EXPECT_TRUE(current().isModified());
}

TEST_F(PluginStateFixture, AProgramOfAMissingBankJoinsTheCurrentBankUnderAFreeName)
{
    Vantor::Program stranger("Default", prototype, "Gone", 1500);
    stranger.setParameterValue(noiseGateThreshold, 0.25f);
    ASSERT_TRUE(restore(stateOf(stranger)));
    // The second restore meets the names left by the first. A taken name gets " 2" appended to the
    // whole of it, so Default becomes Default 2, and when that is taken too, Default 2 2 rather
    // than Default 3.
    ASSERT_TRUE(restore(stateOf(stranger)));

    Vantor::ProgramBank& mine = *aggregator.getBank(1);
    ASSERT_EQ(mine.getNumPrograms(), 3);
    EXPECT_EQ(mine.getProgram(1)->getName(), Vantor::String("Default 2"));
    EXPECT_EQ(mine.getProgram(2)->getName(), Vantor::String("Default 2 2"));
    EXPECT_EQ(mine.getCurrentProgramIndex(), 2);
    EXPECT_TRUE(current().isUnsaved());
    EXPECT_EQ(current().getParameterValue(noiseGateThreshold), 0.25f);
}

TEST_F(PluginStateFixture, AnOldProgramIsMigratedOnRestore)
{
    // The last argument is the version the program was written with. At version 0 the stored amp
    // model 1.0 is converted to 0.75 on restore; taken over as it stands it would stay 1.0.
    Vantor::Program old("Crunch", prototype, "Factory", 0);
    old.setParameterValue(ampModel, 1.0f);
    ASSERT_TRUE(restore(stateOf(old)));
    EXPECT_EQ(current().getParameterValue(ampModel), 0.75f);
}

TEST_F(PluginStateFixture, ABlockThatIsNoProgramTextFallsBackToASingleDefaultBank)
{
    const std::string valid = stateOf(current());
    // The fifth case is invalid UTF-8: 0xC3 opens a two-byte character, but 0x28 cannot continue
    // one. The sixth ends in a brace and NUL as a real state does, yet has another NUL in the
    // middle.
    const std::string cases[] = {
        "",
        "{",
        valid.substr(0, valid.size() - 1),                        // no NUL
        valid.substr(0, valid.size() / 2) + std::string(1, '\0'), // truncated
        std::string("{ \"Name\" : \"\xc3\x28\" }") + std::string(1, '\0'),
        std::string("{ }") + std::string(1, '\0') + std::string("}") + std::string(1, '\0'),
    };
    for (const std::string& block : cases)
    {
        SCOPED_TRACE(block.size());
        // The result is true although the block was unusable, because the banks were replaced. The
        // first case already removes Factory and Mine, so the later ones start from the default
        // bank.
        EXPECT_TRUE(restore(block));
        EXPECT_EQ(bankNames(), "Default");
        EXPECT_EQ(aggregator.getCurrentBank()->getNumPrograms(), 1);
        EXPECT_EQ(current().getName(), Vantor::String("Default"));
    }
    // A null pointer has to be caught whatever size comes with it; here the size claims 100 bytes.
    EXPECT_TRUE(restorePluginState(aggregator, nullptr, 100, builtInCabinets, PluginProperties::getInstance()));
}

TEST_F(PluginStateFixture, ProgramTextThatIsNoProgramChangesNothing)
{
    for (const char* text : { "{ }", "{ \"Name\" : 5 }", "{ \"Name\" : \"X\", \"Parameters\" : 3 }" })
    {
        // This text parses as JSON but describes no program, so the result is false and, unlike
        // above, both banks survive. That is why the cases can share one fixture.
        EXPECT_FALSE(restore(std::string(text) + std::string(1, '\0'))) << text;
        EXPECT_EQ(bankNames(), "Factory,Mine");
    }
}

// Outside input: every cut and some corrupted bytes of a real state, each in a buffer
// of exactly its size, so that a read past the block shows under the sanitizers.
TEST_F(PluginStateFixture, CutOrCorruptedStatesNeverReadPastTheirBlock)
{
    const std::string valid = stateOf(current());
    std::vector<std::string> blocks;
    for (size_t length = 0; length <= valid.size(); length += 9)
        blocks.push_back(valid.substr(0, length));
    // The first byte and the last two are left alone, so the opening brace, closing brace and NUL
    // stay in place and the damage lies within the text.
    for (size_t at = 1; at + 2 < valid.size(); at += 37)
        for (const char byte : { '\0', '"', '}', '\xff' })
        {
            std::string corrupted = valid;
            corrupted[at] = byte;
            blocks.push_back(corrupted);
        }

    for (const std::string& block : blocks)
    {
        // A std::string keeps a readable NUL behind its last character, which would hide a read
        // one byte too far. The vector has no such spare byte.
        std::vector<char> exact(block.begin(), block.end());
        restorePluginState(aggregator, exact.empty() ? nullptr : exact.data(), static_cast<int>(exact.size()),
                           builtInCabinets, PluginProperties::getInstance());
        // The result of the restore is not checked, since a changed byte may still leave a valid
        // program. What must hold in every case is that a current bank and program exist, also
        // after all the blocks restored before.
        ASSERT_NE(aggregator.getCurrentBank(), nullptr);
        ASSERT_NE(aggregator.getCurrentBank()->getCurrentProgram(), nullptr);
    }
}
