/*
 * Runs the preset and bank commands against real files and compares the outcome, the file, the
 * banks in memory and the rig's counters. The fixture is itself the ProgramEditing the commands
 * work on, so they call back into it for the banks and for structure changes. Many tests first
 * make file and memory differ, which shows that a command merges its change into the file as it is
 * now instead of writing memory over it. The last tests kill saves half-way, store from a second
 * thread, and watch that the current program changes only inside structure changes.
 */
#include "plugin/core/BankFileCommands.h"
#include "plugin/core/PresetSelection.h"
#include "tests/plugin/core/BankCommandRig.h"
#include "tests/plugin/core/KilledSaves.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Kind = BankCommandOutcome::Kind;
using Vantor::String;

namespace
{
// Starts with "Mine" current, its presets A, B and C at gains 0.1, 0.2 and 0.3, and "Second" after
// it, both in memory and in files.
class BankFileCommandsTest : public BankCommandRig
{
protected:
    void SetUp() override
    {
        BankCommandRig::SetUp();
        install(bank("Mine", { "A", "B", "C" }));
        install(bank("Second", { "S" }));
        select("Mine");
    }

    // The folder as the messages name it.
    std::string folderText() const { return path("banks"); }

    // Another instance stores a preset into the file after this one loaded it.
    void storeElsewhere(const char* presetName, float gainValue)
    {
        // Goes through the file alone: the bank in memory does not learn of the new preset, so the
        // two differ until a command reads the file again.
        Vantor::ProgramBank elsewhere = stored("Mine");
        elsewhere.storeProgram(preset(presetName, gainValue), false);
        writeFile("banks/Mine.bank", jsonOf(elsewhere));
    }

    // Changes the live value without a commit, so the preset counts as modified and its stored
    // value stays available for comparison.
    void edit(float gainValue) { currentPreset().setParameterValue(gain, gainValue); }

    // The folder is the test's own, known once the test has set up.
    BankFileCommands& commands() { return made.has_value() ? *made : made.emplace(*this, folderFile()); }

private:
    // Filled by the first call of commands() and then kept, so the commands of one test run on the
    // same object.
    std::optional<BankFileCommands> made;
};

// Builds the text expected of a failed file operation; "saving the preset" gives "Error while
// saving the preset." followed by the hint and the folder.
std::string savingMessage(const std::string& what, const std::string& folder)
{
    return "Error while " + what + ".\nPlease check your user permissions for the bank folder:\n\n" + folder;
}
} // namespace

TEST_F(BankFileCommandsTest, PresetAddStoresTheEditsAsANewPresetBesideWhatOthersStored)
{
    edit(0.7f);
    storeElsewhere("Theirs", 0.9f);

    // Spaces at both ends are cut but the tab is not, so the stored name is "New Lead" with a
    // space and a tab behind it.
    const BankCommandOutcome outcome = commands().addPreset(String("  New Lead \t "));
    ASSERT_EQ(outcome.kind, Kind::done) << outcome.message.toStdString();

    const Vantor::ProgramBank file = stored("Mine");
    // The new preset is appended to the file as it stands now, so it comes after "Theirs".
    EXPECT_EQ(names(file), (std::vector<std::string>{ "A", "B", "C", "Theirs", "New Lead \t" }));
    EXPECT_FLOAT_EQ(gainOf(file, "New Lead \t"), 0.7f);
    EXPECT_FLOAT_EQ(gainOf(file, "A"), 0.1f);
    // The file keeps 0 as its current preset even though the new one is current in memory.
    EXPECT_EQ(file.getCurrentProgramIndex(), 0);

    // The edits went with the new preset, now current; the preset left has its stored values.
    EXPECT_EQ(names(current()), (std::vector<std::string>{ "A", "B", "C", "New Lead \t" }));
    EXPECT_EQ(currentPreset().getName().toStdString(), "New Lead \t");
    EXPECT_FALSE(currentPreset().isModified());
    EXPECT_FLOAT_EQ(gainOf(current(), "A"), 0.1f);
    EXPECT_FALSE(current().getProgram(0)->isModified());
    // The history goes because the current preset is another one now. Nothing is applied, since
    // the new preset already holds the values that are playing.
    EXPECT_EQ(historyClears, 1);
    EXPECT_EQ(applications, 0);
}

TEST_F(BankFileCommandsTest, PresetRenameRenamesTheStoredPresetOnly)
{
    // The edit must survive the rename without reaching the file: below, the file still has 0.1
    // under the new name and the preset in memory is still modified.
    edit(0.7f);
    EXPECT_EQ(commands().renamePreset(String("Lead")).kind, Kind::done);

    const Vantor::ProgramBank file = stored("Mine");
    EXPECT_EQ(names(file), (std::vector<std::string>{ "Lead", "B", "C" }));
    EXPECT_FLOAT_EQ(gainOf(file, "Lead"), 0.1f);
    EXPECT_EQ(currentPreset().getName().toStdString(), "Lead");
    EXPECT_TRUE(currentPreset().isModified());
    EXPECT_EQ(historyClears, 0);

    // The same name in other letters, or nothing typed, changes nothing.
    const std::string before = fileText("Mine");
    // Names are compared without regard to case. Empty text ends a rename quietly with stopped,
    // whereas addPreset answers it with nameRefused and a message.
    for (const char* typed : { "lEAD", "   ", "" })
        EXPECT_EQ(commands().renamePreset(String(typed)).kind, Kind::stopped) << typed;
    EXPECT_EQ(fileText("Mine"), before);
}

TEST_F(BankFileCommandsTest, PresetsOnlyInMemoryAreStoredByRenameAndSave)
{
    // The order matters for the last check: the rename stores its preset as "Named" first, then
    // the save appends a second one as "From Host".
    for (auto command : { std::function<BankCommandOutcome()>([&] { return commands().renamePreset(String("Named")); }),
                          std::function<BankCommandOutcome()>([&] { return commands().savePreset(); }) })
    {
        Vantor::Program restored = preset("From Host", 0.66f);
        // Marks the preset as one that no file holds yet; storing it with true also makes it the
        // current one.
        restored.setUnsaved(true);
        current().storeProgram(restored, true);

        ASSERT_EQ(command().kind, Kind::done);
        const String name = currentPreset().getName();
        EXPECT_FLOAT_EQ(gainOf(stored("Mine"), name.toRawUTF8()), 0.66f);
        EXPECT_FALSE(currentPreset().isUnsaved());
        EXPECT_EQ(names(stored("Mine")).back(), name.toStdString());
    }
    EXPECT_EQ(names(stored("Mine")), (std::vector<std::string>{ "A", "B", "C", "Named", "From Host" }));
}

TEST_F(BankFileCommandsTest, SaveWritesTheValuesAndKeepsWhatOthersStored)
{
    // Set on the bank directly, so the selection leaves the rig's counters alone.
    current().setCurrentProgramIndex(1);
    edit(0.75f);
    storeElsewhere("Theirs", 0.9f);
    ASSERT_EQ(commands().savePreset().kind, Kind::done);

    const Vantor::ProgramBank file = stored("Mine");
    EXPECT_EQ(names(file), (std::vector<std::string>{ "A", "B", "C", "Theirs" }));
    EXPECT_FLOAT_EQ(gainOf(file, "B"), 0.75f);
    // Preset B was current during the save, yet the file's own current index is not moved to 1.
    EXPECT_EQ(file.getCurrentProgramIndex(), 0);
    EXPECT_FALSE(currentPreset().isModified());
    EXPECT_FLOAT_EQ(currentPreset().getParameterValue(gain), 0.75f);
    EXPECT_EQ(historyClears, 0);
}

// Every write replaces the whole file: a longer old file leaves nothing behind the new text, and
// two names of one file never give it two roots.
TEST_F(BankFileCommandsTest, WritesReplaceTheWholeFile)
{
    // The file holds a valid bank, 200000 spaces and then a second root. Reading accepts the first
    // root, and a write that did not cut the old file off would leave "Stale" behind the shorter
    // new text.
    writeFile("banks/Mine.bank",
              jsonOf(bank("Mine", { "A", "B", "C" })) + std::string(200000, ' ') + jsonOf(bank("Mine", { "Stale" })));
    edit(0.7f);
    ASSERT_EQ(commands().savePreset().kind, Kind::done);
    ASSERT_EQ(commands().addPreset(String("Added")).kind, Kind::done);

    const std::string text = fileText("Mine");
    Vantor::Variant parsed;
    ASSERT_TRUE(Vantor::JSON::parse(String(text.c_str()), parsed).wasOk());
    // Parsing alone would not notice text after the first root. Turning the parsed value back into
    // text and comparing it shows that the file holds one root and nothing else.
    EXPECT_EQ(Vantor::JSON::toString(parsed).toStdString(), text);
    EXPECT_EQ(text.find("Stale"), std::string::npos);

    // Both names lead to "a_b.bank", so the rename and the save after it write over the file that
    // is being renamed.
    install(bank("a:b", { "Colon" }));
    select("a:b");
    ASSERT_EQ(commands().renameBank(String("a/b")).kind, Kind::done);
    ASSERT_EQ(commands().savePreset().kind, Kind::done);
    const std::string shared = fileText("a_b");
    ASSERT_TRUE(Vantor::JSON::parse(String(shared.c_str()), parsed).wasOk());
    EXPECT_EQ(Vantor::JSON::toString(parsed).toStdString(), shared);
}

TEST_F(BankFileCommandsTest, PresetRemoveTakesItOutOfTheFileAndSelectsTheOneBefore)
{
    struct Case
    {
        int removed;
        std::vector<std::string> left;
        const char* nowCurrent;
    };
    // Removing B at index 1 selects A, the one before. Removing A at index 0 has none before it,
    // so B, which moves up to index 0, becomes current.
    for (const Case& c : { Case{ 1, { "A", "C" }, "A" }, Case{ 0, { "B", "C" }, "B" } })
    {
        // Brings back all three presets for the second case; install also rewrites the file that
        // the first case shortened.
        banks.clear();
        install(bank("Mine", { "A", "B", "C" }));
        select("Mine");
        current().setCurrentProgramIndex(c.removed);

        ASSERT_EQ(commands().removePreset().kind, Kind::done);
        EXPECT_EQ(names(stored("Mine")), c.left);
        EXPECT_EQ(stored("Mine").getCurrentProgramIndex(), 0);
        EXPECT_EQ(names(current()), c.left);
        EXPECT_EQ(currentPreset().getName().toStdString(), c.nowCurrent);
    }

    // One that was never stored leaves the file as it was.
    Vantor::Program restored = preset("From Host", 0.5f);
    restored.setUnsaved(true);
    current().storeProgram(restored, true);
    const std::string before = fileText("Mine");
    ASSERT_EQ(commands().removePreset().kind, Kind::done);
    EXPECT_EQ(fileText("Mine"), before);
    EXPECT_EQ(names(current()), (std::vector<std::string>{ "B", "C" }));
}

// Another instance stored a preset of the wanted name after this one loaded the bank: nothing is
// written, and a rename never makes two presets of one name.
TEST_F(BankFileCommandsTest, ANameTakenInTheFileMeanwhileIsRefused)
{
    // Both commands take just a name, so one loop can call them through member pointers.
    for (auto command : { &BankFileCommands::addPreset, &BankFileCommands::renamePreset })
    {
        storeElsewhere("Taken", 0.9f);
        const std::string before = fileText("Mine");

        const BankCommandOutcome outcome = (commands().*command)(String("taken"));
        // The clash is found only when the file is read, as memory does not know "Taken". That is
        // why the kind is fileFailed and not the nameRefused of a name already taken in memory.
        // The lower-case spelling still counts as the same name.
        EXPECT_EQ(outcome.kind, Kind::fileFailed);
        EXPECT_EQ(outcome.message.toStdString(), "A preset with the same name has already been stored by another "
                                                 "instance, please choose another name.");
        EXPECT_EQ(fileText("Mine"), before);
        EXPECT_EQ(names(current()), (std::vector<std::string>{ "A", "B", "C" }));
        // Takes "Taken" out of the file again, so that the next command meets the same start.
        install(bank("Mine", { "A", "B", "C" }));
    }
}

TEST_F(BankFileCommandsTest, BankAddMakesABankOfTheCurrentPreset)
{
    Vantor::Program restored = preset("From Host", 0.66f);
    restored.setUnsaved(true);
    current().storeProgram(restored, true);
    // The preset now has 0.66 stored and 0.7 live. The new bank must get the live value.
    currentPreset().setParameterValue(gain, 0.7f);

    ASSERT_EQ(commands().addBank(String(" My Bank ")).kind, Kind::done);

    const Vantor::ProgramBank file = stored("My Bank");
    EXPECT_EQ(file.getName().toStdString(), "My Bank");
    EXPECT_EQ(names(file), std::vector<std::string>{ "From Host" });
    EXPECT_FLOAT_EQ(gainOf(file, "From Host"), 0.7f);
    EXPECT_FALSE(file.isReadOnly());
    EXPECT_EQ(current().getName().toStdString(), "My Bank");
    EXPECT_FALSE(currentPreset().isUnsaved());
    EXPECT_FALSE(currentPreset().isModified());
    // The unsaved preset has moved: it is in the new bank and no longer in the one it came from.
    EXPECT_EQ(names(*banks.getBank(banks.indexOfBank(String("Mine")))), (std::vector<std::string>{ "A", "B", "C" }));
    EXPECT_EQ(historyClears, 1);
}

// A new bank whose file would be another bank's file ("a:b" and "a_b" give "a_b.bank"), or one an
// instance stored meanwhile, is refused and that file kept.
TEST_F(BankFileCommandsTest, BankAddNeverTakesAnotherBanksFile)
{
    // "a_b" is known in memory as well as on disk, while "Elsewhere" exists only as a file that is
    // not even a bank. The name has to be refused in both situations.
    install(bank("a_b", { "Underscore" }));
    writeFile("banks/Elsewhere.bank", "their bank");
    for (const char* typed : { "a:b", "a/b", "Elsewhere" })
    {
        const std::string fileName = makeLegalBankFileName(String(typed)).toStdString();
        const std::string before = fileText(typed);
        const BankCommandOutcome outcome = commands().addBank(String(typed));
        EXPECT_EQ(outcome.kind, Kind::nameRefused) << typed;
        // The message quotes the name as typed, "a:b", and not the file name it collides with.
        EXPECT_EQ(outcome.message.toStdString(), std::string("A Bank named '") + typed +
                                                     "' already exists, please remove it and try again or "
                                                     "choose another name.");
        EXPECT_EQ(fileText(typed), before) << fileName;
    }
    // "Mine", "Second" and "a_b": none of the refused banks was left in memory.
    EXPECT_EQ(banks.getNumBanks(), 3);
}

// The folder cannot be written: the command says so and the current preset stays where it was.
TEST_F(BankFileCommandsTest, BankAddThatCannotWriteReportsAndKeepsThePreset)
{
    Vantor::Program restored = preset("From Host", 0.66f);
    restored.setUnsaved(true);
    current().storeProgram(restored, true);
    std::filesystem::remove_all(path("banks"));
    // With a plain file at the folder's path, nothing can be created below it, so the write fails
    // whatever the permissions are.
    writeFile("banks", "a file where the folder should be");

    const BankCommandOutcome outcome = commands().addBank(String("New"));
    EXPECT_EQ(outcome.kind, Kind::fileFailed);
    EXPECT_EQ(outcome.message.toStdString(), savingMessage("saving the bank", folderText()));
    EXPECT_EQ(current().getName().toStdString(), "Mine");
    // This preset exists only in memory, so it may leave its bank only after the new file is
    // written; otherwise the failure would lose it.
    EXPECT_EQ(currentPreset().getName().toStdString(), "From Host");
    EXPECT_EQ(banks.getNumBanks(), 2);
    EXPECT_EQ(historyClears, 0);
}

TEST_F(BankFileCommandsTest, BankRenameMovesTheFileAndKeepsTheCurrentPresetPlaying)
{
    current().setCurrentProgramIndex(1);
    edit(0.75f);
    storeElsewhere("Theirs", 0.9f);

    ASSERT_EQ(commands().renameBank(String("Renamed")).kind, Kind::done);

    EXPECT_FALSE(hasFile("Mine"));
    const Vantor::ProgramBank file = stored("Renamed");
    EXPECT_EQ(file.getName().toStdString(), "Renamed");
    EXPECT_EQ(names(file), (std::vector<std::string>{ "A", "B", "C", "Theirs" }));
    // The file gets B's stored 0.2. The edit to 0.75 stays in memory and is checked further down.
    EXPECT_FLOAT_EQ(gainOf(file, "B"), 0.2f);
    // Read back from its file, with the edits of the preset that plays.
    EXPECT_EQ(current().getName().toStdString(), "Renamed");
    // Unlike after an added preset, "Theirs" now appears in memory too, because the renamed bank
    // is loaded from the file.
    EXPECT_EQ(names(current()), (std::vector<std::string>{ "A", "B", "C", "Theirs" }));
    EXPECT_EQ(currentPreset().getName().toStdString(), "B");
    EXPECT_FLOAT_EQ(currentPreset().getParameterValue(gain), 0.75f);
    EXPECT_TRUE(currentPreset().isModified());
    // The preset carries its bank's name, which has to follow the rename.
    EXPECT_EQ(currentPreset().getBank().toStdString(), "Renamed");
    EXPECT_EQ(historyClears, 0);
}

// "a:b" and "a/b" share "a_b.bank": renaming one to the other rewrites that file and never deletes it.
TEST_F(BankFileCommandsTest, BankRenameToANameOfTheSameFileKeepsTheFile)
{
    install(bank("a:b", { "Colon" }));
    select("a:b");
    // A rename normally deletes the old file after writing the new one. Here they are the same
    // file, and deleting it would throw away what was just written.
    ASSERT_EQ(commands().renameBank(String("a/b")).kind, Kind::done);
    EXPECT_EQ(stored("a_b").getName().toStdString(), "a/b");
    EXPECT_EQ(names(stored("a_b")), std::vector<std::string>{ "Colon" });
    EXPECT_EQ(current().getName().toStdString(), "a/b");

    // A file that belongs to another bank is not taken over.
    writeFile("banks/Other.bank", "their bank");
    // No bank in memory is called "Other"; the refusal comes from the file alone, and the bank
    // being renamed keeps its own file.
    EXPECT_EQ(commands().renameBank(String("Other")).kind, Kind::nameRefused);
    EXPECT_EQ(fileText("Other"), "their bank");
    EXPECT_TRUE(hasFile("a_b"));
}

TEST_F(BankFileCommandsTest, BankRemoveDeletesTheFileAndSelectsTheBankBefore)
{
    install(bank("Third", { "T" }));
    select("Third");
    ASSERT_EQ(commands().removeBank().kind, Kind::done);
    EXPECT_FALSE(hasFile("Third"));
    EXPECT_EQ(current().getName().toStdString(), "Second");

    // "Mine" is the first bank and has none before it, so its removal makes "Second" current, now
    // at index 0.
    select("Mine");
    ASSERT_EQ(commands().removeBank().kind, Kind::done);
    EXPECT_EQ(current().getName().toStdString(), "Second");
    EXPECT_EQ(banks.getNumBanks(), 1);
    // One application for each of the two removals; select() adds none.
    EXPECT_EQ(applications, 2);

    // The last bank stays, and so does its file.
    EXPECT_FALSE(commands().canRemoveBank());
    // The outcome is stopped, so the refusal to remove the last bank is not reported as a failure.
    EXPECT_EQ(commands().removeBank().kind, Kind::stopped);
    EXPECT_TRUE(hasFile("Second"));
    EXPECT_EQ(banks.getNumBanks(), 1);
}

// A bank file that cannot be read back (damaged by hand, or holding another bank) stops every
// command that rewrites it, with the command's message, and stays as it was.
TEST_F(BankFileCommandsTest, AFileThatCannotBeReadBackStopsTheCommandAndStays)
{
    struct Case
    {
        const char* name;
        std::function<BankCommandOutcome(BankFileCommands&)> run;
        // The middle part of the expected message, which differs between saving and removing.
        const char* what;
    };
    const Case cases[] = {
        { "add", [](BankFileCommands& c) { return c.addPreset(String("New")); }, "saving the preset" },
        { "rename", [](BankFileCommands& c) { return c.renamePreset(String("New")); }, "saving the preset" },
        { "save", [](BankFileCommands& c) { return c.savePreset(); }, "saving the preset" },
        { "remove", [](BankFileCommands& c) { return c.removePreset(); }, "removing the preset" },
        { "bank rename", [](BankFileCommands& c) { return c.renameBank(String("New")); }, "saving the bank" },
    };
    // The first text breaks off inside the JSON. The second is valid but names another bank, so
    // reading it as "Mine" must fail as well.
    for (const std::string& damaged :
         { std::string("{ \"Name\" : \"Mine\", \"Programs\" : [ "), jsonOf(bank("Not Mine", { "X" })) })
    {
        writeFile("banks/Mine.bank", damaged);
        // Nothing is set up again between the commands: each must leave file and memory untouched,
        // so the next one starts from the same state.
        for (const Case& c : cases)
        {
            const BankCommandOutcome outcome = c.run(commands());
            EXPECT_EQ(outcome.kind, Kind::fileFailed) << c.name;
            EXPECT_EQ(outcome.message.toStdString(), savingMessage(c.what, folderText())) << c.name;
            EXPECT_EQ(fileText("Mine"), damaged) << c.name;
            EXPECT_EQ(names(current()), (std::vector<std::string>{ "A", "B", "C" })) << c.name;
            EXPECT_EQ(current().getName().toStdString(), "Mine") << c.name;
            // Matters for the bank rename, which must not leave a file under the new name when the
            // old one could not be read.
            EXPECT_FALSE(hasFile("New")) << c.name;
        }
    }
}

// The name checks' and the file errors' texts, each where the command reaches it.
TEST_F(BankFileCommandsTest, EveryMessageOfTheCommands)
{
    struct Case
    {
        std::function<BankCommandOutcome(BankFileCommands&)> run;
        Kind kind;
        std::string message;
    };
    // Called from inside a case, after the loop has rebuilt the folder and just before the
    // command, so that the banks load normally and only the command meets the broken folder.
    const auto dropFolder = [this]
    {
        std::filesystem::remove_all(path("banks"));
        writeFile("banks", "a file where the folder should be");
    };
    const auto nonEmptyFolderAt = [this](const char* name)
    {
        // Puts a folder with something in it where the bank file was. A plain delete does not
        // remove such a folder, which makes the bank's removal fail.
        std::filesystem::remove(bankPath(name));
        makeFolder("banks/" + std::string(name) + ".bank/inside");
    };
    // The first six cases fail on the name before any file matters, the other six on the file
    // system. Messages quote the name as typed but trimmed: " c " is reported as 'c', although the
    // preset it clashes with is "C".
    const Case cases[] = {
        { [](BankFileCommands& c) { return c.addPreset(String("  ")); }, Kind::nameRefused,
          "Preset name cannot be empty." },
        { [](BankFileCommands& c) { return c.addPreset(String("b")); }, Kind::nameRefused,
          "A Preset named 'b' already exists, please remove it and try again or choose another name." },
        { [](BankFileCommands& c) { return c.renamePreset(String(" c ")); }, Kind::nameRefused,
          "A Preset named 'c' already exists, please remove it and try again or choose another name." },
        { [](BankFileCommands& c) { return c.addBank(String(" ")); }, Kind::nameRefused, "Bank name cannot be empty." },
        { [](BankFileCommands& c) { return c.addBank(String("second")); }, Kind::nameRefused,
          "A Bank named 'second' already exists, please remove it and try again or choose another name." },
        { [](BankFileCommands& c) { return c.renameBank(String("SECOND")); }, Kind::nameRefused,
          "A Bank named 'SECOND' already exists, please remove it and try again or choose another name." },
        { [&](BankFileCommands& c) { return dropFolder(), c.addPreset(String("New")); }, Kind::fileFailed,
          savingMessage("saving the preset", folderText()) },
        { [&](BankFileCommands& c) { return dropFolder(), c.renamePreset(String("New")); }, Kind::fileFailed,
          savingMessage("saving the preset", folderText()) },
        { [&](BankFileCommands& c) { return dropFolder(), c.savePreset(); }, Kind::fileFailed,
          savingMessage("saving the preset", folderText()) },
        { [&](BankFileCommands& c) { return dropFolder(), c.removePreset(); }, Kind::fileFailed,
          savingMessage("removing the preset", folderText()) },
        { [&](BankFileCommands& c) { return dropFolder(), c.renameBank(String("New")); }, Kind::fileFailed,
          savingMessage("saving the bank", folderText()) },
        { [&](BankFileCommands& c) { return nonEmptyFolderAt("Mine"), c.removeBank(); }, Kind::fileFailed,
          savingMessage("deleting the bank", folderText()) },
    };
    for (const Case& c : cases)
    {
        // The case before may have left a plain file at this path; remove_all takes away a file or
        // a folder alike, so the folder can be made afresh.
        std::filesystem::remove_all(path("banks"));
        makeFolder("banks");
        banks.clear();
        install(bank("Mine", { "A", "B", "C" }));
        install(bank("Second", { "S" }));
        select("Mine");

        const BankCommandOutcome outcome = c.run(commands());
        EXPECT_EQ(outcome.kind, c.kind) << c.message;
        EXPECT_EQ(outcome.message.toStdString(), c.message);
        // Whatever failed, the presets and the number of banks in memory are the same as before
        // the command.
        EXPECT_EQ(names(current()), (std::vector<std::string>{ "A", "B", "C" })) << c.message;
        EXPECT_EQ(banks.getNumBanks(), 2) << c.message;
    }
}

// A preset save killed at any moment: the bank file holds what the save before wrote or what
// this one writes, never a mix of both or nothing.
TEST_F(BankFileCommandsTest, SaveKilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    // Enough presets that a save takes a while.
    for (int i = 0; i < 60; ++i)
        current().storeProgram(preset(("P" + std::to_string(i)).c_str(), 0.5f), false);
    // Keeps "A" the preset that is edited and saved, so the two saves below differ in its gain.
    current().setCurrentProgramIndex(0);
    const auto saveWith = [this](float gainValue)
    {
        edit(gainValue);
        ASSERT_EQ(commands().savePreset().kind, Kind::done);
    };
    // Two undisturbed saves supply the only texts the file may hold later.
    saveWith(0.25f);
    const std::string first = fileText("Mine");
    saveWith(0.75f);
    const std::string second = fileText("Mine");
    // If both saves wrote the same text, the check after the kills could not tell old from new.
    ASSERT_NE(first, second);

    // The callbacks put the first text back, save with either of the two gains, and read what the
    // file holds.
    const std::vector<std::string> texts = textsAfterKilledSaves(
        40, [&] { writeFile("banks/Mine.bank", first); },
        [&](bool saveSecond) { saveWith(saveSecond ? 0.75f : 0.25f); }, [&] { return fileText("Mine"); });
    expectEachTheFirstOrTheSecond(texts, first, second);
}

// Host changes keep storing into the current program from another thread while the commands and
// the selections add, remove and replace programs and banks; under the sanitizers nothing may be
// freed under that thread.
TEST_F(BankFileCommandsTest, CommandsNeverFreeAProgramAnotherThreadStoresInto)
{
    std::atomic<bool> running{ true };
    std::thread automation(
        [&]
        {
            // Runs through the values from 0 to about 1 and starts again, storing without a pause
            // until running is cleared.
            for (float value = 0.0f; running.load(); value = value > 0.99f ? 0.0f : value + 0.01f)
                storeFromAnotherThread(value);
        });
    PresetSelection selection(*this);
    Vantor::Program restored = preset("From Host", 0.5f);
    restored.setUnsaved(true);
    for (int round = 0; round < 8; ++round)
    {
        // Dropping unsaved presets frees the current program itself, without any file to wait for.
        for (int drop = 0; drop < 50; ++drop)
        {
            // Replaces the current program, so it has to happen inside a structure change like the
            // commands' own changes.
            changeProgramStructure([&] { current().storeProgram(restored, true); });
            // Leaving the bank drops its unsaved preset, which is the very program the other
            // thread stores into.
            selection.chooseBank(banks.indexOfBank(String("Second")));
            select("Mine");
        }
        // The commands undo one another: the added preset is removed, and the added bank is
        // renamed and removed. Each round therefore starts with the same names, and "Round" and
        // "Extra" are free again.
        EXPECT_EQ(commands().addPreset(String("Round")).kind, Kind::done);
        EXPECT_EQ(commands().removePreset().kind, Kind::done);
        EXPECT_EQ(commands().addBank(String("Extra")).kind, Kind::done);
        EXPECT_EQ(commands().renameBank(String("Extra Renamed")).kind, Kind::done);
        EXPECT_EQ(commands().removeBank().kind, Kind::done);
        // The removed bank was the current one, so another takes its place; the next round needs
        // "Mine" again.
        select("Mine");
    }
    // Must come before the join, because the automation loop ends only on this flag.
    running = false;
    automation.join();
    EXPECT_EQ(names(current()), (std::vector<std::string>{ "A", "B", "C" }));
}

// Host changes keep storing into the current program from another thread while the commands copy,
// save, revert and paste over that very program; under the sanitizers nothing may be freed under
// that thread or read half-made.
TEST_F(BankFileCommandsTest, CommandsEditingTheCurrentPresetKeepHostStoresOut)
{
    std::atomic<bool> running{ true };
    std::thread automation(
        [&]
        {
            for (float value = 0.0f; running.load(); value = value > 0.99f ? 0.0f : value + 0.01f)
                storeFromAnotherThread(value);
        });
    PresetSelection selection(*this);
    // Built before the loop and never current itself, so the other thread does not store into it.
    const Vantor::Program pasted = preset("Pasted", 0.4f);
    for (int round = 0; round < 20; ++round)
    {
        // Saves whatever value the other thread stored last, so the gains at the end are not
        // predictable and only the names are checked.
        EXPECT_EQ(commands().savePreset().kind, Kind::done);
        EXPECT_EQ(commands().addPreset(String("Round")).kind, Kind::done);
        EXPECT_EQ(commands().removePreset().kind, Kind::done);
        EXPECT_EQ(commands().addBank(String("Extra")).kind, Kind::done);
        EXPECT_EQ(commands().renameBank(String("Extra Renamed")).kind, Kind::done);
        EXPECT_EQ(commands().removeBank().kind, Kind::done);
        select("Mine");
        selection.paste(pasted);
        selection.reset();
        // Moves through A, B and C, so the next round edits and copies a different program.
        selection.choosePreset(round % 3);
    }
    running = false;
    automation.join();
    EXPECT_EQ(names(current()), (std::vector<std::string>{ "A", "B", "C" }));
}

namespace
{
// Watches that the commands change the current program only inside a structure change, where host
// stores from other threads are kept out: at the start of every structure change, and after the
// command, the program is as the last structure change (or the test itself) left it.
class StructureWatchTest : public BankFileCommandsTest
{
protected:
    // A picture of the current program. The pointer is compared as well, so swapping in another
    // program with equal values also counts as a change, and the saved values reveal a commit that
    // leaves the live ones alone.
    struct Look
    {
        const Vantor::Program* program = nullptr;
        std::vector<float> values, savedValues;
        bool modified = false;

        bool operator==(const Look& other) const
        {
            return program == other.program && values == other.values && savedValues == other.savedValues &&
                   modified == other.modified;
        }
    };

    void changeProgramStructure(const std::function<void()>& change) override
    {
        // The comparison comes before the change runs, so a difference found here arose since the
        // last structure change ended. The new picture is taken afterwards even when not watching.
        if (watching)
        {
            EXPECT_TRUE(lookNow() == lastLook) << "the current program changed outside a structure change";
        }
        BankFileCommandsTest::changeProgramStructure(change);
        lastLook = lookNow();
    }

    Look lookNow()
    {
        // Needs a current bank and program, as it reads the program without a null check.
        Look look;
        look.program = current().getCurrentProgram();
        for (int i = 0; i < look.program->getNumParameters(); ++i)
        {
            look.values.push_back(look.program->getParameterValue(i));
            look.savedValues.push_back(look.program->getParameter(i).savedValue);
        }
        look.modified = look.program->isModified();
        return look;
    }

    Look lastLook;
    // Off while a test prepares its preset, since those edits are made outside a structure change
    // on purpose.
    bool watching = false;
};
} // namespace

TEST_F(StructureWatchTest, CommandsChangeTheCurrentPresetOnlyWithHostStoresKeptOut)
{
    PresetSelection selection(*this);
    const Vantor::Program pasted = preset("Pasted", 0.4f);
    const struct
    {
        const char* name;
        std::function<void()> command;
    } commandsOnAnEditedPreset[] = {
        { "save", [&] { EXPECT_EQ(commands().savePreset().kind, Kind::done); } },
        { "add", [&] { EXPECT_EQ(commands().addPreset(String("Added")).kind, Kind::done); } },
        { "reset", [&] { selection.reset(); } },
        { "paste", [&] { selection.paste(pasted); } },
        { "choose a preset", [&] { selection.choosePreset(1); } },
        { "choose a bank", [&] { selection.chooseBank(banks.indexOfBank(String("Second"))); } },
        // Last: "Mine" is gone afterwards.
        { "rename the bank", [&] { EXPECT_EQ(commands().renameBank(String("Mine Renamed")).kind, Kind::done); } },
    };
    // Goes down by 0.05 before each command, from 0.85 to 0.55 over the seven, so the preset
    // differs from what an earlier command saved and there is an edit to handle.
    float edited = 0.9f;
    for (const auto& c : commandsOnAnEditedPreset)
    {
        SCOPED_TRACE(c.name);
        // Commands such as choosing a bank leave something else current, so each one starts again
        // from the first preset of "Mine".
        select("Mine");
        current().setCurrentProgramIndex(0);
        edit(edited -= 0.05f);
        // Taken after the test's own edit, which would otherwise be reported as the command's.
        lastLook = lookNow();
        watching = true;
        c.command();
        watching = false;
        // Catches a change made after the command's last structure change, which no later one
        // would come along to notice.
        EXPECT_TRUE(lookNow() == lastLook) << "the current program changed outside a structure change";
    }
}
