/*
 * Builds ProgramBank objects from a small two-parameter prototype and checks editing, copying, and
 * the JSON form in both directions. Three rules run through the tests. Each held program carries
 * its bank's name and version, which expectStamped verifies after operations that could break it.
 * Names are matched without regard to case. A read that fails keeps the programs, name and
 * version, though attributes and metadata taken in before the failure stay. Reading goes from text
 * through parsed() to fromVariant(), usually into a bank that already has other content, so that
 * leftovers would be noticed.
 */
#include "foundation/JSON.h"
#include "framework/ApplicationDescriptor.h"
#include "framework/ProgramBank.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Vantor::ApplicationDescriptor;
using Vantor::JSON;
using Vantor::ParameterRange;
using Vantor::Program;
using Vantor::ProgramBank;
using Vantor::String;
using Vantor::Variant;

namespace
{

// The prototype is the template for programs: named() copies it, and programs read from JSON start
// from its values. Its parameters differ, 0.25 and 0.75, so mixing them up would be noticed.
class ProgramBankTest : public ::testing::Test
{
protected:
    ProgramBankTest() : prototype(String("Default"), 2, String())
    {
        descriptor.setName(String("Test App"));
        descriptor.setVendor(String("Test Vendor"));
        // This text becomes the number 1500 in a new bank, which many tests compare against.
        descriptor.setVersionText(String("1.5.0"));
        descriptor.setNumParameters(2);
        // The names given here are the keys by which values in a JSON program find their
        // parameter.
        prototype.defineParameter(0, String("Gain"), 0.25f, ParameterRange());
        prototype.defineParameter(1, String("Bass"), 0.75f, ParameterRange());
        prototype.defineMetadata(String("Cabinet"), Variant("Cab 1"));
    }

    Variant parsed(const std::string& text) const
    {
        Variant value;
        // The result is kept so that a failure can print the parser's message together with the
        // text.
        const Vantor::Result result = JSON::parse(String(text.c_str()), value);
        EXPECT_TRUE(result.wasOk()) << result.getMessage().toStdString() << " in " << text;
        return value;
    }

    // A bank file text of this application with the given members after "Name" and "Application".
    std::string bankText(const std::string& rest) const
    {
        // The comma is added only when members follow, since JSON allows none before the closing
        // brace.
        return R"({ "Name" : "Bank", "Application" : { "Name" : "Test App" })" + (rest.empty() ? "" : ", " + rest) +
               " }";
    }

    // Changes parameter 0 alone, so parameter 1 keeps the prototype's 0.75.
    Program named(const char* name, float gain) const
    {
        Program program(String(name), prototype);
        program.setParameterValue(0, gain);
        return program;
    }

    std::vector<std::string> programNames(const ProgramBank& bank) const
    {
        std::vector<std::string> names;
        for (int i = 0; i < bank.getNumPrograms(); ++i)
            names.push_back(bank.getProgram(i)->getName().toStdString());
        return names;
    }

    // Compares with the bank's present values rather than fixed ones, so it also holds after a
    // rename or a new version. An empty bank passes without any check, so tests that need programs
    // must check the count themselves.
    static void expectStamped(const ProgramBank& bank)
    {
        for (int i = 0; i < bank.getNumPrograms(); ++i)
        {
            EXPECT_EQ(bank.getProgram(i)->getBank(), bank.getName()) << i;
            EXPECT_EQ(bank.getProgram(i)->getVersion(), bank.getVersion()) << i;
        }
    }

    ApplicationDescriptor descriptor;
    Program prototype;
};

} // namespace

TEST_F(ProgramBankTest, NewBankHoldsAStampedPrototypeCopy)
{
    const ProgramBank bank(String("Mine"), prototype, descriptor);

    EXPECT_EQ(bank.getVersion(), 1500);
    ASSERT_EQ(bank.getNumPrograms(), 1);
    EXPECT_EQ(bank.getCurrentProgramIndex(), 0);
    EXPECT_EQ(bank.getCurrentProgram()->getName().toStdString(), "Default");
    EXPECT_FLOAT_EQ(bank.getCurrentProgram()->getParameterValue(1), 0.75f);
    expectStamped(bank);
    // The stamp goes on the bank's copy; the prototype stays without a bank name, ready to be
    // copied again.
    EXPECT_TRUE(bank.getPrototypeProgram().getBank().isNull());
}

// Without a prototype argument the bank derives one from the descriptor: the parameter count is
// taken over, the display name becomes the model, and the program is called "Default".
TEST_F(ProgramBankTest, BankFromDescriptorMakesItsOwnPrototype)
{
    descriptor.setDisplayName(String("Shown"));
    const ProgramBank bank(String("Mine"), descriptor);

    EXPECT_EQ(bank.getPrototypeProgram().getNumParameters(), 2);
    EXPECT_EQ(bank.getPrototypeProgram().getModel().toStdString(), "Shown");
    EXPECT_EQ(bank.getPrototypeProgram().getName().toStdString(), "Default");
    EXPECT_EQ(bank.getNumPrograms(), 1);
}

TEST_F(ProgramBankTest, WritesTheBankFileForm)
{
    ProgramBank bank(String("Mine"), prototype, descriptor);
    bank.setReadOnly(true);
    // Read-only does not block metadata: this is set after the flag and still appears in the
    // output.
    bank.setMetadata(String("Colour"), Variant("red"));

    Variant out;
    bank.toVariant(out);
    // Compares the whole text, so the order of the members, the blanks and the six decimals are
    // all part of what is fixed here. Adjacent string literals are joined into one.
    EXPECT_EQ(
        JSON::toString(out).toStdString(),
        R"({ "Name" : "Mine", "Application" : { "Name" : "Test App", "Vendor" : "Test Vendor", "Version" : "1.5.0" }, )"
        R"("Attributes" : { "Read Only" : true, "Version" : 1500 }, "Metadata" : { "Colour" : "red" }, )"
        R"("Programs" : [ { "Model" : null, "Name" : "Default", "Attributes" : { "Read Only" : false, "Copyable" : true, )"
        R"("Bank" : "Mine", "Version" : 1500 }, "Parameters" : [ { "Gain" : 0.250000 }, { "Bass" : 0.750000 } ], )"
        R"("Metadata" : { "Cabinet" : "Cab 1" } } ], "Default Program" : 0 })");
}

TEST_F(ProgramBankTest, WriteAndReadBackGivesTheSameBank)
{
    ProgramBank bank(String("Mine"), prototype, descriptor);
    bank.storeProgram(named("Lead", 0.9f), false);
    bank.storeProgram(named("Clean", 0.1f), true);
    bank.setMetadata(String("Count"), Variant(3));
    bank.setReadOnly(true);
    Variant json;
    bank.toVariant(json);

    // Starts under another name, so "Mine" can only have come from the JSON.
    ProgramBank read(String("Other"), prototype, descriptor);
    ASSERT_TRUE(read.fromVariant(json, nullptr).wasOk());

    EXPECT_EQ(read.getName().toStdString(), "Mine");
    EXPECT_EQ(read.getVersion(), 1500);
    EXPECT_TRUE(read.isReadOnly());
    EXPECT_EQ(read.getMetadata(String("Count")), Variant(3));
    EXPECT_EQ(programNames(read), (std::vector<std::string>{ "Default", "Lead", "Clean" }));
    EXPECT_EQ(read.getCurrentProgramIndex(), 2);
    EXPECT_FLOAT_EQ(read.getProgram(1)->getParameterValue(0), 0.9f);
    // Values filled in while reading do not count as a user's change.
    EXPECT_FALSE(read.getProgram(1)->isModified());
    expectStamped(read);
}

// The table follows the order in which a bank is read: root, name, application, attributes,
// metadata, programs. A case fails at one step, and its expected state shows which steps had
// already taken effect.
TEST_F(ProgramBankTest, ReadFailuresSayWhyAndChangeOnlyWhatWasRead)
{
    struct Case
    {
        std::string text;
        const char* message;
        // True for the cases that fail after the attributes were read. The flag is applied at
        // once, whereas name, version and programs wait until the whole read has succeeded.
        bool readOnlyAfter;
    };
    const std::string application = R"("Application" : { "Name" : "Test App" })";
    // "test app" fails because the application name is compared with regard to case, unlike bank
    // and program names. That case also carries "Read Only" : true, which must not take effect
    // since the application is checked first.
    const Case cases[] = {
        { "[ 1 ]", "JSON root is not an Object.", false },
        { R"({ "Name" : 3, )" + application + " }", "Program Bank Name not valid.", false },
        { R"({ "Name" : "B" })", "Application object not present.", false },
        { R"({ "Name" : "B", "Application" : { "Vendor" : "V" } })", "Application name not valid.", false },
        { R"({ "Name" : "B", "Application" : { "Name" : "test app" }, "Attributes" : { "Read Only" : true } })",
          "Application name doesn't match.", false },
        { R"({ "Name" : "B", )" + application + R"(, "Attributes" : { "Read Only" : true }, "Metadata" : [ ] })",
          "Metadata object not valid.", true },
        { R"({ "Name" : "B", )" + application + R"(, "Attributes" : { "Read Only" : true }, "Programs" : { } })",
          "Error parsing programs array.", true },
    };

    for (const Case& c : cases)
    {
        ProgramBank bank(String("Mine"), prototype, descriptor);
        bank.storeProgram(named("Kept", 0.5f), false);
        const Vantor::Result result = bank.fromVariant(parsed(c.text), nullptr);

        EXPECT_FALSE(result.wasOk()) << c.text;
        EXPECT_EQ(result.getMessage().toStdString(), c.message) << c.text;
        EXPECT_EQ(bank.isReadOnly(), c.readOnlyAfter) << c.text;
        EXPECT_EQ(bank.getName().toStdString(), "Mine") << c.text;
        // None of the texts gives a version, and a successful read would then set 0. The remaining
        // 1500 shows that the failed read did not get that far.
        EXPECT_EQ(bank.getVersion(), 1500) << c.text;
        EXPECT_EQ(programNames(bank), (std::vector<std::string>{ "Default", "Kept" })) << c.text;
    }
}

TEST_F(ProgramBankTest, MetadataReadBeforeAFailedProgramsArrayStays)
{
    ProgramBank bank(String("Mine"), prototype, descriptor);
    bank.setMetadata(String("Old"), Variant(1));
    // Metadata is merged into what the bank holds, so "Old" survives next to "New" although the
    // read as a whole fails.
    bank.fromVariant(parsed(bankText(R"("Metadata" : { "New" : 2 }, "Programs" : 5)")), nullptr);

    EXPECT_EQ(bank.getMetadata(String("Old")), Variant(1));
    EXPECT_EQ(bank.getMetadata(String("New")), Variant(2));
}

// A bank file is outside input: one with no usable program gets a copy of the prototype, so that
// a current program always exists.
TEST_F(ProgramBankTest, BankWithoutProgramsGetsThePrototype)
{
    // A missing or null array counts as empty, while an object or a number in its place is an
    // error. In the last text every element is unusable: no object, no name, and a name that is
    // not a string.
    const std::string texts[] = {
        bankText(""),
        bankText(R"("Programs" : null, "Default Program" : 4)"),
        bankText(R"("Programs" : [ ])"),
        bankText(R"("Programs" : [ 1, { "Parameters" : [ ] }, { "Name" : 2, "Parameters" : [ ] } ])"),
    };

    for (const std::string& text : texts)
    {
        ProgramBank bank(String("Mine"), prototype, descriptor);
        bank.storeProgram(named("Gone", 0.5f), true);
        ASSERT_TRUE(bank.fromVariant(parsed(text), nullptr).wasOk()) << text;

        // Without attributes the version falls to 0 instead of keeping the 1500 the bank was built
        // with.
        EXPECT_EQ(bank.getVersion(), 0) << text;
        EXPECT_EQ(programNames(bank), (std::vector<std::string>{ "Default" })) << text;
        // The stored default 4 is brought back to the one program that exists.
        EXPECT_EQ(bank.getCurrentProgramIndex(), 0) << text;
        ASSERT_NE(bank.getCurrentProgram(), nullptr);
        expectStamped(bank);
    }
}

TEST_F(ProgramBankTest, DefaultProgramIsBroughtIntoRange)
{
    struct Case
    {
        const char* stored;
        int current;
    };
    // There are three programs, so 7 becomes 2 and -1 becomes 0. Only an integer is taken as an
    // index: 1.0 and "2" are of other types and give 0.
    const Case cases[] = { { "1", 1 }, { "0", 0 }, { "7", 2 }, { "-1", 0 }, { "1.0", 0 }, { "\"2\"", 0 } };
    const std::string programs =
        R"("Programs" : [ { "Name" : "A", "Parameters" : [ ] }, { "Name" : "B", "Parameters" : [ ] }, { "Name" : "C", "Parameters" : [ ] } ])";

    for (const Case& c : cases)
    {
        ProgramBank bank(String("Mine"), prototype, descriptor);
        ASSERT_TRUE(
            bank.fromVariant(parsed(bankText(programs + R"(, "Default Program" : )" + c.stored)), nullptr).wasOk());
        EXPECT_EQ(bank.getCurrentProgramIndex(), c.current) << c.stored;
    }
}

TEST_F(ProgramBankTest, UnusableProgramsAreSkipped)
{
    ProgramBank bank(String("Mine"), prototype, descriptor);
    // The second element has no name and the third no parameter array, so both are dropped without
    // turning the result into an error. The whole number 1 is accepted as a parameter value, and
    // an empty parameter array is enough for a program to be kept.
    const std::string programs =
        R"("Programs" : [ { "Name" : "First", "Parameters" : [ { "Gain" : 1 } ] }, )"
        R"({ "Parameters" : [ ] }, { "Name" : "Third", "Parameters" : 3 }, )"
        R"({ "Name" : "Fourth", "Parameters" : [ ], "Attributes" : { "Bank" : "Elsewhere", "Version" : 7 } } ])";
    const Vantor::Result result = bank.fromVariant(parsed(bankText(programs)), nullptr);

    EXPECT_TRUE(result.wasOk());
    EXPECT_EQ(result.getMessage().toStdString(), "OK");
    EXPECT_EQ(programNames(bank), (std::vector<std::string>{ "First", "Fourth" }));
    EXPECT_FLOAT_EQ(bank.getProgram(0)->getParameterValue(0), 1.0f);
    // Parameters a program lacks keep the prototype's values.
    EXPECT_FLOAT_EQ(bank.getProgram(0)->getParameterValue(1), 0.75f);
    // The bank stamps its own name and version over those in the file, so "Elsewhere" and 7 are
    // lost.
    EXPECT_EQ(bank.getProgram(1)->getBank().toStdString(), "Bank");
    EXPECT_EQ(bank.getProgram(1)->getVersion(), 0);
}

TEST_F(ProgramBankTest, AttributesOfTheBank)
{
    ProgramBank bank(String("Mine"), prototype, descriptor);
    const std::string programs =
        R"("Programs" : [ { "Name" : "A", "Parameters" : [ ], "Attributes" : { "Version" : 3 } } ])";

    // "yes" is a string and not a boolean, so the flag stays false. The program's own version 3
    // gives way to the bank's 1500.
    ASSERT_TRUE(
        bank.fromVariant(parsed(bankText(R"("Attributes" : { "Read Only" : "yes", "Version" : 1500 }, )" + programs)),
                         nullptr)
            .wasOk());
    EXPECT_FALSE(bank.isReadOnly());
    EXPECT_EQ(bank.getVersion(), 1500);
    EXPECT_EQ(bank.getProgram(0)->getVersion(), 1500);

    // Written as 1500.0 the version is not an integer and is read as 0, and the program is stamped
    // with 0 as well.
    ASSERT_TRUE(
        bank.fromVariant(parsed(bankText(R"("Attributes" : { "Read Only" : true, "Version" : 1500.0 }, )" + programs)),
                         nullptr)
            .wasOk());
    EXPECT_TRUE(bank.isReadOnly());
    EXPECT_EQ(bank.getVersion(), 0);
    EXPECT_EQ(bank.getProgram(0)->getVersion(), 0);
}

TEST_F(ProgramBankTest, ListenerHearsOfUnknownEntries)
{
    // Records names in the order of the calls. Both methods add to one list, so the final
    // comparison also fixes that parameters are reported before metadata.
    struct Listener : Program::UnknownEntryListener
    {
        void unknownParameter(Program&, const Vantor::ParametricComponent::Parameter& p) override
        {
            names.push_back(p.name.toStdString());
        }
        void unknownMetadata(Program&, const Vantor::ParametricComponent::Metadata& m) override
        {
            names.push_back(m.name.toStdString());
        }
        // Holds copies of the names, so nothing depends on the reported entries after a call
        // returns.
        std::vector<std::string> names;
    } listener;

    ProgramBank bank(String("Mine"), prototype, descriptor);
    const std::string programs =
        R"("Programs" : [ { "Name" : "A", "Parameters" : [ { "Treble" : 0.5 } ], "Metadata" : { "Lamp" : true } } ])";
    // Entries the prototype lacks are reported but do not make the read fail. The listener is
    // optional; the other tests pass null.
    ASSERT_TRUE(bank.fromVariant(parsed(bankText(programs)), &listener).wasOk());
    EXPECT_EQ(listener.names, (std::vector<std::string>{ "Treble", "Lamp" }));
}

TEST_F(ProgramBankTest, StoreProgramReplacesByNameIgnoringCase)
{
    ProgramBank bank(String("Mine"), prototype, descriptor);
    bank.storeProgram(named("Crunch", 0.3f), false);
    bank.storeProgram(named("Lead", 0.4f), false);
    EXPECT_EQ(bank.getCurrentProgramIndex(), 0);

    // The new program takes over the old one's place and brings its own spelling, so "crunch"
    // stands at index 1 and the order is unchanged.
    bank.storeProgram(named("crunch", 0.9f), false);
    EXPECT_EQ(programNames(bank), (std::vector<std::string>{ "Default", "crunch", "Lead" }));
    EXPECT_FLOAT_EQ(bank.getProgram(1)->getParameterValue(0), 0.9f);
    EXPECT_EQ(bank.getCurrentProgramIndex(), 0);

    // Replacing selects the existing place, 2, while a new name is added at the end and selects 3.
    bank.storeProgram(named("LEAD", 0.1f), true);
    EXPECT_EQ(bank.getCurrentProgramIndex(), 2);
    bank.storeProgram(named("New", 0.1f), true);
    EXPECT_EQ(bank.getCurrentProgramIndex(), 3);
    expectStamped(bank);

    EXPECT_EQ(bank.indexOfProgram(String("lead")), 2);
    EXPECT_EQ(bank.indexOfProgram(String()), -1);
    EXPECT_FALSE(bank.containsProgram(String("Missing")));
}

TEST_F(ProgramBankTest, RemovingMovesTheCurrentIndex)
{
    struct Case
    {
        int removed;
        int currentBefore;
        int currentAfter;
    };
    // The bank holds five programs, Default and A to D, at 0 to 4. Removing at or below the
    // current index lowers it by one, but not below 0: removing 2 with current 3 gives 2, and
    // removing 0 with current 0 stays at 0. So when the current program itself goes, at 3, the one
    // before it is selected. Indices 5 and -1 change nothing.
    const Case cases[] = { { 2, 3, 2 }, { 0, 0, 0 }, { 4, 3, 3 }, { 3, 3, 2 }, { 5, 3, 3 }, { -1, 3, 3 } };

    for (const Case& c : cases)
    {
        ProgramBank bank(String("Mine"), prototype, descriptor);
        for (const char* name : { "A", "B", "C", "D" })
            bank.storeProgram(named(name, 0.5f), false);
        bank.setCurrentProgramIndex(c.currentBefore);

        bank.removeProgram(c.removed);
        const bool inRange = c.removed >= 0 && c.removed < 5;
        EXPECT_EQ(bank.getNumPrograms(), inRange ? 4 : 5) << c.removed;
        EXPECT_EQ(bank.getCurrentProgramIndex(), c.currentAfter) << c.removed;
    }
}

TEST_F(ProgramBankTest, RemovingEveryProgramLeavesNoCurrentProgram)
{
    ProgramBank bank(String("Mine"), prototype, descriptor);
    bank.storeProgram(named("A", 0.5f), true);
    // A is at index 1, so the selection falls back to Default at 0.
    bank.removeCurrentProgram();
    EXPECT_EQ(bank.getCurrentProgramIndex(), 0);
    EXPECT_EQ(programNames(bank), (std::vector<std::string>{ "Default" }));

    // Removal may empty the bank; the prototype is put in only when a read finds no programs.
    // Callers must therefore expect null from getCurrentProgram().
    bank.removeCurrentProgram();
    EXPECT_EQ(bank.getNumPrograms(), 0);
    EXPECT_EQ(bank.getCurrentProgram(), nullptr);
    // With nothing left, removing again and selecting -1 must both be harmless, and lookups keep
    // returning null.
    bank.removeCurrentProgram();
    bank.setCurrentProgramIndex(-1);
    EXPECT_EQ(bank.getCurrentProgram(), nullptr);
    EXPECT_EQ(bank.getProgram(0), nullptr);
}

TEST_F(ProgramBankTest, NameAndVersionRestampUnlessReadOnly)
{
    ProgramBank bank(String("Mine"), prototype, descriptor);
    bank.storeProgram(named("A", 0.5f), false);

    // Both setters pass the new value on to the programs already held, not just to those stored
    // later.
    bank.setName(String("Renamed"));
    bank.setVersion(1400);
    EXPECT_EQ(bank.getName().toStdString(), "Renamed");
    EXPECT_EQ(bank.getVersion(), 1400);
    expectStamped(bank);

    // The flag makes later calls to both setters do nothing, without reporting an error.
    bank.setReadOnly(true);
    bank.setName(String("Blocked"));
    bank.setVersion(1);
    EXPECT_EQ(bank.getName().toStdString(), "Renamed");
    EXPECT_EQ(bank.getVersion(), 1400);
}

TEST_F(ProgramBankTest, CopiesAreDeep)
{
    ProgramBank bank(String("Mine"), prototype, descriptor);
    bank.storeProgram(named("A", 0.5f), true);
    bank.setMetadata(String("Key"), Variant("value"));

    ProgramBank copy(bank);
    // Begins with a different name and its own prototype, so the assignment has to replace
    // existing content, unlike the copy constructor above.
    ProgramBank assigned(String("Other"), descriptor);
    assigned = bank;
    // Self-assignment must not release the programs before they are copied; the checks below would
    // then find them gone.
    assigned = assigned;
    // The original is changed after copying. A shared program or metadata entry would show 0.1 or
    // "changed" in the copies.
    bank.getProgram(1)->setParameterValue(0, 0.1f);
    bank.setMetadata(String("Key"), Variant("changed"));

    for (const ProgramBank* b : { &copy, &assigned })
    {
        EXPECT_EQ(b->getName().toStdString(), "Mine");
        EXPECT_EQ(programNames(*b), (std::vector<std::string>{ "Default", "A" }));
        EXPECT_EQ(b->getCurrentProgramIndex(), 1);
        EXPECT_FLOAT_EQ(b->getProgram(1)->getParameterValue(0), 0.5f);
        EXPECT_EQ(b->getMetadata(String("Key")), Variant("value"));
        EXPECT_EQ(b->getPrototypeProgram().getNumParameters(), 2);
        expectStamped(*b);
    }
    EXPECT_TRUE(bank.hasSameName(copy));
}

// The whole name counts, so "Factory 2" does not match although it begins with the same word.
TEST_F(ProgramBankTest, SameNameIgnoresCase)
{
    const ProgramBank a(String("Factory"), prototype, descriptor);
    const ProgramBank b(String("FACTORY"), prototype, descriptor);
    const ProgramBank c(String("Factory 2"), prototype, descriptor);

    EXPECT_TRUE(a.hasSameName(b));
    EXPECT_FALSE(a.hasSameName(c));
}
