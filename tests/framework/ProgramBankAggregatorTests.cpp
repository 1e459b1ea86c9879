/*
 * Stores small banks in a ProgramBankAggregator and checks which are kept, in what order, and
 * which one is current. The fixture supplies one application descriptor that both the banks and
 * the aggregators are built from, since a bank read from JSON is accepted only if its application
 * name matches. The in-memory tests use storeBank, removeBank and clear. The reading tests parse
 * JSON text into a Variant first and hand that to fromVariant, which replaces the held banks on
 * success and leaves them alone on failure.
 */
#include "foundation/JSON.h"
#include "framework/ApplicationDescriptor.h"
#include "framework/ProgramBankAggregator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Vantor::ApplicationDescriptor;
using Vantor::JSON;
using Vantor::Program;
using Vantor::ProgramBank;
using Vantor::ProgramBankAggregator;
using Vantor::String;
using Vantor::Variant;

namespace
{

// The descriptor is set up before each test because GoogleTest builds a new fixture object for
// every one of them.
class ProgramBankAggregatorTest : public ::testing::Test
{
protected:
    ProgramBankAggregatorTest()
    {
        descriptor.setName(String("Test App"));
        descriptor.setVersionText(String("1.5.0"));
        descriptor.setNumParameters(2);
    }

    ProgramBank bank(const char* name, int numPrograms = 1) const
    {
        ProgramBank b(String(name), descriptor);
        // The loop starts at 1 because a new bank already holds one program, "Default". Asking for
        // 3 therefore gives Default, P1 and P2. The added names must differ, or storing would
        // replace a program instead of adding one.
        for (int i = 1; i < numPrograms; ++i)
            b.storeProgram(Program(String((std::string("P") + std::to_string(i)).c_str()), 2, String()), false);
        return b;
    }

    std::vector<std::string> bankNames(const ProgramBankAggregator& aggregator) const
    {
        std::vector<std::string> names;
        for (int i = 0; i < aggregator.getNumBanks(); ++i)
            names.push_back(aggregator.getBank(i)->getName().toStdString());
        return names;
    }

    // Uses EXPECT rather than ASSERT because the fatal form can only be used in functions that
    // return void. After a failure the test goes on with whatever value holds.
    Variant parsed(const std::string& text) const
    {
        Variant value;
        EXPECT_TRUE(JSON::parse(String(text.c_str()), value).wasOk()) << text;
        return value;
    }

    // The smallest bank text that is accepted. The application name has to equal the one set in
    // the fixture, otherwise the aggregator skips the element.
    std::string bankElement(const char* name) const
    {
        return std::string(R"({ "Name" : ")") + name + R"(", "Application" : { "Name" : "Test App" } })";
    }

    ApplicationDescriptor descriptor;
};

} // namespace

TEST_F(ProgramBankAggregatorTest, FirstStoredBankBecomesCurrent)
{
    ProgramBankAggregator aggregator(descriptor);
    EXPECT_EQ(aggregator.getCurrentBankIndex(), -1);
    EXPECT_EQ(aggregator.getCurrentBank(), nullptr);

    // The first bank becomes current even though false is passed, so a filled aggregator does not
    // stay without a selection. From then on the flag decides.
    aggregator.storeBank(bank("A"), false);
    EXPECT_EQ(aggregator.getCurrentBankIndex(), 0);
    aggregator.storeBank(bank("B"), false);
    EXPECT_EQ(aggregator.getCurrentBankIndex(), 0);
    aggregator.storeBank(bank("C"), true);
    EXPECT_EQ(aggregator.getCurrentBankIndex(), 2);
    EXPECT_EQ(aggregator.getCurrentBank()->getName().toStdString(), "C");
}

TEST_F(ProgramBankAggregatorTest, SameNameIgnoringCaseKeepsTheHeldBank)
{
    ProgramBankAggregator aggregator(descriptor);
    aggregator.storeBank(bank("Factory", 3), false);
    aggregator.storeBank(bank("Mine"), true);

    // A bank whose name is already held is not stored: the old one keeps its spelling and its 3
    // programs. The flag still works and selects the held bank, so the second call moves the index
    // from 1 to 0. ProgramBank::storeProgram differs, as it replaces the held program.
    aggregator.storeBank(bank("FACTORY", 1), false);
    EXPECT_EQ(aggregator.getCurrentBankIndex(), 1);
    aggregator.storeBank(bank("factory", 1), true);

    EXPECT_EQ(bankNames(aggregator), (std::vector<std::string>{ "Factory", "Mine" }));
    EXPECT_EQ(aggregator.getBank(0)->getNumPrograms(), 3);
    EXPECT_EQ(aggregator.getCurrentBankIndex(), 0);
    EXPECT_EQ(aggregator.indexOfBank(String("MINE")), 1);
    // A null name matches no bank.
    EXPECT_EQ(aggregator.indexOfBank(String()), -1);
    EXPECT_FALSE(aggregator.containsBank(String()));
}

TEST_F(ProgramBankAggregatorTest, RemovingKeepsTheCurrentBank)
{
    ProgramBankAggregator aggregator(descriptor);
    for (const char* name : { "A", "B", "C", "D" })
        aggregator.storeBank(bank(name), false);
    aggregator.setCurrentBankIndex(2);

    // Removing a bank below the current one shifts the index down with it, from 2 to 1, so that it
    // still means C. Removing D above it needs no shift, and indices out of range are ignored.
    aggregator.removeBank(0);
    EXPECT_EQ(aggregator.getCurrentBank()->getName().toStdString(), "C");
    aggregator.removeBank(2);
    EXPECT_EQ(aggregator.getCurrentBank()->getName().toStdString(), "C");
    aggregator.removeBank(7);
    aggregator.removeBank(-1);
    EXPECT_EQ(bankNames(aggregator), (std::vector<std::string>{ "B", "C" }));

    aggregator.clear();
    EXPECT_EQ(aggregator.getNumBanks(), 0);
    // clear() leaves the index where it was, so an index of 0 or more does not prove that a bank
    // exists. The null result of getCurrentBank() does.
    EXPECT_EQ(aggregator.getCurrentBankIndex(), 1);
    EXPECT_EQ(aggregator.getCurrentBank(), nullptr);
}

TEST_F(ProgramBankAggregatorTest, WriteAndReadBack)
{
    ProgramBankAggregator aggregator(descriptor);
    aggregator.storeBank(bank("A", 2), false);
    aggregator.storeBank(bank("B", 3), true);
    Variant json;
    aggregator.toVariant(json);

    const std::string text = JSON::toString(json).toStdString();
    // rfind with start position 0 can only match at the very beginning, which makes this a test
    // for the prefix.
    EXPECT_EQ(text.rfind(R"({ "Program Banks" : [ { "Name" : "A", )", 0), 0u) << text;
    EXPECT_NE(text.find(R"("Default Program Bank" : 1 })"), std::string::npos) << text;

    ProgramBankAggregator read(descriptor);
    ASSERT_TRUE(read.fromVariant(json).wasOk());
    EXPECT_EQ(bankNames(read), (std::vector<std::string>{ "A", "B" }));
    EXPECT_EQ(read.getBank(1)->getNumPrograms(), 3);
    EXPECT_EQ(read.getCurrentBankIndex(), 1);
}

TEST_F(ProgramBankAggregatorTest, ReadingKeepsTheFirstOfSameNamedBanks)
{
    ProgramBankAggregator aggregator(descriptor);
    aggregator.storeBank(bank("Old"), false);
    // Three of the five elements between the brackets are dropped or ignored: "x" repeats "X", 5
    // is no object, and "Foreign" belongs to another application. The stored default 1 counts in
    // the resulting list, where it means Y, and not in the file's list, where it would be "x".
    const std::string text = R"({ "Program Banks" : [ )" + bankElement("X") + ", " + bankElement("x") +
                             R"(, 5, { "Name" : "Foreign", "Application" : { "Name" : "Other" } }, )" +
                             bankElement("Y") + R"( ], "Default Program Bank" : 1 })";

    ASSERT_TRUE(aggregator.fromVariant(parsed(text)).wasOk());
    EXPECT_EQ(bankNames(aggregator), (std::vector<std::string>{ "X", "Y" }));
    EXPECT_EQ(aggregator.getCurrentBankIndex(), 1);
}

TEST_F(ProgramBankAggregatorTest, ReadFailuresLeaveTheBanks)
{
    ProgramBankAggregator aggregator(descriptor);
    aggregator.storeBank(bank("Kept"), false);

    const Vantor::Result notObject = aggregator.fromVariant(parsed("[ ]"));
    EXPECT_EQ(notObject.getMessage().toStdString(), "JSON root is not an Object.");
    // An object in place of the array is reported in the same way as a missing entry.
    const Vantor::Result missing = aggregator.fromVariant(parsed(R"({ "Program Banks" : { } })"));
    EXPECT_FALSE(missing.wasOk());
    EXPECT_EQ(missing.getMessage().toStdString(), "Program Banks not found.");
    EXPECT_EQ(bankNames(aggregator), (std::vector<std::string>{ "Kept" }));
}

TEST_F(ProgramBankAggregatorTest, CurrentBankIsBroughtIntoRange)
{
    struct Case
    {
        std::string banks;
        // Placed into the JSON text as it stands, so a case can hold a quoted string as well as a
        // number.
        const char* stored;
        int current;
    };
    const std::string two = bankElement("A") + ", " + bankElement("B");
    // The index is raised to at least 0 and then lowered to the last bank, in effect: 9 becomes 1
    // and -4 becomes 0. With no banks the upper limit is -1 and wins, so even 0 and 3 end at -1. A
    // string counts as 0.
    const Case cases[] = {
        { two, "1", 1 }, { two, "9", 1 }, { two, "-4", 0 }, { two, "\"1\"", 0 }, { "", "0", -1 }, { "", "3", -1 },
    };

    for (const Case& c : cases)
    {
        ProgramBankAggregator aggregator(descriptor);
        const std::string text =
            R"({ "Program Banks" : [ )" + c.banks + R"( ], "Default Program Bank" : )" + c.stored + " }";
        ASSERT_TRUE(aggregator.fromVariant(parsed(text)).wasOk()) << text;
        EXPECT_EQ(aggregator.getCurrentBankIndex(), c.current) << text;
    }
}
