// The bank and preset bar on the real processor, its questions answered by a script. Bank files
// live in the test program's scratch home; every test starts without a bank folder.
#include "editor/PluginEditor.h"
#include "editor/ProgramClipboard.h"
#include "plugin/PluginProcessor.h"
#include "plugin/core/BankLoading.h"
#include "plugin/core/BanksFolder.h"
#include "plugin/core/PluginProperties.h"
#include "plugin/core/PluginState.h"
#include "tests/editor/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
using Editor = OrvoSonorumVxAudioProcessorEditor;
// The one parameter most tests turn. The same index is used for the processor's host parameter and
// for the value held in a preset, so the two can be compared directly.
constexpr int gain = ProcessorParameters::ampControl(1, ProcessorParameters::ampGain);

// Goes through UTF-8 because the plug-in's path and juce::File use different string types. SetUp
// deletes whatever this returns, with all its contents, so the scratch home has to be in place
// before a test starts.
juce::File banksFolder()
{
    return juce::File(juce::String::fromUTF8(getBanksFolder().getPath().toRawUTF8()));
}

// Names from the bank model become juce::String here, so they can be compared with the texts of
// the boxes and dialogs.
juce::String textOf(const Vantor::String& text)
{
    return juce::String::fromUTF8(text.toRawUTF8());
}

// One processor with its editor, as a host opens them, and the editor's scripted questions.
struct Instance
{
    // The script is installed before any button is pressed, so each question of this editor goes
    // to it and none opens a window.
    Instance() : processor(std::make_unique<OrvoSonorumVxAudioProcessor>())
    {
        // createEditor hands over ownership through a base class pointer. The cast holds only
        // while the processor creates exactly this editor type.
        editor.reset(static_cast<Editor*>(processor->createEditor()));
        auto script = std::make_unique<ScriptedDialogs>();
        // Keep the raw pointer before the move: afterwards the editor owns the script and the
        // local unique_ptr is empty.
        dialogs = script.get();
        editor->setDialogs(std::move(script));
    }

    ~Instance()
    {
        // A JUCE editor has to be gone before its processor, so the order of these two lines
        // matters.
        editor.reset();
        processor.reset();
    }

    // As a user presses it: at least one refresh after what came before.
    void press(Editor::BarButton button)
    {
        // The refresh brings the button's enabled state up to date first, because JUCE drops a
        // triggered click on a disabled button. triggerClick only posts a message, so the command
        // runs inside the short dispatch loop below; without that loop nothing would have happened
        // when press returns.
        editor->timerCallback();
        editor->getBarButtons()[button]->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }

    // Reads the state as the last refresh left it. Call timerCallback or updateBankAndPresetBar
    // first if something changed outside press or gesture.
    bool enabled(Editor::BarButton button) { return editor->getBarButtons()[button]->isEnabled(); }

    // One complete host gesture, which the tests expect to find as an undoable step. The value is
    // normalised, 0 to 1. The closing timerCallback makes the bar notice the edit, so the star and
    // the buttons can be checked at once.
    void gesture(int index, float value)
    {
        auto& parameter = processor->getHostParameter(index);
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost(value);
        parameter.endChangeGesture();
        editor->timerCallback();
    }

    // A bank of the user's: the current preset, under that bank's name.
    void addBank(const char* name)
    {
        // The answer is queued before the press, because the question is asked and answered while
        // press is still running. The same order holds for every scripted answer.
        dialogs->ok(name);
        press(Editor::bankAdd);
    }

    // The new preset takes the sound as it is now: with the gain turned to 0.8 beforehand, it
    // still reads 0.8 afterwards.
    void addPreset(const char* name)
    {
        dialogs->ok(name);
        press(Editor::presetAdd);
    }

    // A host project's preset that no bank file holds, restored into the current bank.
    void restoreUnsaved(const char* name)
    {
        // This reference belongs to the processor, so the copy is built and written out as text
        // before setStateInformation replaces the state. The copy keeps the current bank's name,
        // which places it in that bank, and differs only in its own name, which no bank file
        // holds.
        const Vantor::Program& current = processor->getCurrentProgramObject();
        const Vantor::Program restored(Vantor::String(name), current, processor->getBanks().getCurrentBank()->getName(),
                                       current.getVersion());
        const Vantor::String state = writeProgramState(restored);
        processor->setStateInformation(state.toRawUTF8(), static_cast<int>(state.getNumBytes(true)));
        editor->updateBankAndPresetBar();
    }

    // The texts in box order, with the star and the unsaved mark included, so one comparison
    // covers order, names and marks.
    std::vector<juce::String> items(juce::ComboBox& box)
    {
        std::vector<juce::String> texts;
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.push_back(box.getItemText(i));
        return texts;
    }

    // Looked up on each call, so it follows a change of bank or preset. Don't keep the reference
    // across a command that selects, adds or removes a preset.
    Vantor::Program& preset() { return processor->getCurrentProgramObject(); }
    Vantor::ProgramBank& bank() { return *processor->getBanks().getCurrentBank(); }

    std::unique_ptr<OrvoSonorumVxAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
    // Not owned: the script belongs to the editor, and this pointer is valid only as long as the
    // editor keeps it.
    ScriptedDialogs* dialogs = nullptr;
};

// Gives each test one open instance on an empty bank folder, a way to read bank files back from
// disk, and one check that compares all parts of a dialog.
class EditorBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is cleared before the instance opens, because a new instance picks up the
        // bank files it finds. In the other order, banks left by an earlier test would show up in
        // this one.
        banksFolder().deleteRecursively();
        one = std::make_unique<Instance>();
    }

    // Some tests close the instance themselves; resetting an empty pointer does nothing.
    void TearDown() override { one.reset(); }

    // Reads the file into a bank of its own, apart from any instance, so the result shows what was
    // written and not what an editor holds in memory. A failed reading is reported with the bank's
    // name, and the test goes on with whatever was read.
    static std::vector<juce::String> presetsInFile(const char* bankName)
    {
        Vantor::ProgramBank read(Vantor::String("?"), PluginProperties::getInstance());
        EXPECT_EQ(readBankFile(getBankFile(Vantor::String(bankName)), read), BankFileReading::read) << bankName;
        std::vector<juce::String> names;
        for (int i = 0; i < read.getNumPrograms(); ++i)
            names.push_back(textOf(read.getProgram(i)->getName()));
        return names;
    }

    // The defaults describe the commonest form: Escape closes it and it has no text field. The
    // message is added to most failures, because callers run this in loops and it tells which case
    // failed.
    static void expectForm(const BarDialogs::Form& form, const juce::String& title, const juce::String& message,
                           juce::MessageBoxIconType icon, const std::vector<BarDialogs::Button>& buttons,
                           bool escapeCloses = true, const juce::String& field = {}, const juce::String& text = {})
    {
        EXPECT_EQ(form.title, title);
        EXPECT_EQ(form.message, message);
        EXPECT_EQ(form.icon, icon) << message;
        // Ends the check here when the counts differ, since the loop below indexes both lists. It
        // leaves only this function; the calling test goes on.
        ASSERT_EQ(form.buttons.size(), buttons.size()) << message;
        for (size_t i = 0; i < buttons.size(); ++i)
        {
            EXPECT_EQ(form.buttons[i].text, buttons[i].text) << message;
            EXPECT_EQ(form.buttons[i].result, buttons[i].result) << message;
            EXPECT_EQ(form.buttons[i].key, buttons[i].key) << message;
        }
        EXPECT_EQ(form.escapeCloses, escapeCloses) << message;
        EXPECT_EQ(form.fieldName, field) << message;
        EXPECT_EQ(form.fieldText, text) << message;
    }

    const juce::KeyPress returnKey{ juce::KeyPress::returnKey };
    const juce::KeyPress escapeKey{ juce::KeyPress::escapeKey };
    // Built from the two keys above, so it has to stay below them: members are initialised in the
    // order they are declared. OK gives 1 and Cancel gives 0.
    const std::vector<BarDialogs::Button> okCancel{ { "OK", 1, returnKey }, { "Cancel", 0, escapeKey } };
    const juce::MessageBoxIconType question = juce::MessageBoxIconType::QuestionIcon;
    const juce::MessageBoxIconType warning = juce::MessageBoxIconType::WarningIcon;

    // Held by pointer so that a test can close the instance midway, to edit a bank file or to see
    // what outlives an editor.
    std::unique_ptr<Instance> one;
};
} // namespace

TEST_F(EditorBar, BoxesShowTheBanksAndPresetsWithTheirMarks)
{
    Instance& in = *one;
    auto& banks = in.processor->getBanks();
    std::vector<juce::String> bankNames;
    for (int i = 0; i < banks.getNumBanks(); ++i)
        bankNames.push_back(textOf(banks.getBank(i)->getName()));
    EXPECT_EQ(in.items(in.editor->getBankBox()), bankNames);
    // Item ids are the index plus one, because a JUCE combo box keeps 0 for no selection. The bank
    // at index 0 has id 1.
    EXPECT_EQ(in.editor->getBankBox().getSelectedId(), banks.getCurrentBankIndex() + 1);
    EXPECT_EQ(in.editor->getPresetBox().getNumItems(), in.bank().getNumPrograms());
    EXPECT_EQ(in.editor->getPresetBox().getSelectedId(), in.bank().getCurrentProgramIndex() + 1);

    in.addBank("Mine");
    const juce::String name = textOf(in.preset().getName());
    EXPECT_EQ(in.editor->getBankBox().getText(), "Mine");
    // A new bank starts with a single preset, the one that was current, under its old name.
    EXPECT_EQ(in.items(in.editor->getPresetBox()), std::vector<juce::String>{ name });

    in.gesture(gain, 0.9f);
    EXPECT_EQ(in.items(in.editor->getPresetBox()), std::vector<juce::String>{ name + "*" });

    in.restoreUnsaved("From Host");
    // The restored preset is added as a further item and becomes current, while the edited one
    // keeps its star. The two marks are independent.
    EXPECT_EQ(in.items(in.editor->getPresetBox()), (std::vector<juce::String>{ name + "*", "From Host (unsaved)" }));
    in.gesture(gain, 0.2f);
    // With both marks, the star follows the name directly and the unsaved mark comes last.
    EXPECT_EQ(in.editor->getPresetBox().getText(), "From Host* (unsaved)");
}

TEST_F(EditorBar, ButtonsFollowTheCurrentBankAndPreset)
{
    using B = Editor::BarButton;
    // The lists name only the buttons that matter in a situation; a button in neither list is not
    // checked.
    struct Expected
    {
        const char* situation;
        std::vector<B> on, off;
    };
    Instance& in = *one;
    const auto check = [&in](const Expected& expected)
    {
        in.editor->timerCallback();
        in.editor->updateBankAndPresetBar();
        for (B button : expected.on)
            EXPECT_TRUE(in.enabled(button)) << expected.situation << " " << button;
        for (B button : expected.off)
            EXPECT_FALSE(in.enabled(button)) << expected.situation << " " << button;
        // The clipboard belongs to the process, so an earlier test may have filled it. Paste is
        // therefore compared with the clipboard and kept out of the fixed lists.
        EXPECT_EQ(in.enabled(Editor::paste), ProgramClipboard::get() != nullptr) << expected.situation;
    };

    check({ "a factory preset",
            { B::bankAdd, B::presetAdd, B::nextPreset, B::previousPreset, B::copy, B::help },
            { B::bankRemove, B::bankRename, B::presetRemove, B::presetRename, B::save, B::reset, B::undo, B::redo } });
    in.gesture(gain, 0.9f);
    // An edited factory preset can be reset and undone but not saved: Save stays off until the
    // preset is in a bank of the user's.
    check({ "an edited factory preset", { B::reset, B::undo }, { B::save, B::presetRename, B::redo } });
    in.press(Editor::undo);
    check({ "undone", { B::redo }, { B::undo } });

    in.addBank("Mine");
    // With one preset there is nothing to step to, and the last preset of a bank can't be removed.
    // Save and Reset wait for an edit.
    check({ "a bank of one preset",
            { B::bankRemove, B::bankRename, B::presetRename },
            { B::nextPreset, B::previousPreset, B::presetRemove, B::save, B::reset } });
    in.gesture(gain, 0.4f);
    in.addPreset("Two");
    in.gesture(gain, 0.5f);
    check({ "an edited preset of two",
            { B::nextPreset, B::previousPreset, B::presetRemove, B::save, B::reset },
            { B::redo } });
}

TEST_F(EditorBar, EveryQuestionAndMessageOfTheBar)
{
    Instance& in = *one;
    ScriptedDialogs& dialogs = *in.dialogs;
    const juce::String folder = banksFolder().getFullPathName();

    dialogs.cancel();
    in.press(Editor::bankAdd);
    expectForm(dialogs.last(), "Create new Bank", "Enter the new Bank name:", question, okCancel, true, "BankName",
               "My Bank");
    in.addBank("Mine");
    in.addPreset("Second");
    ASSERT_EQ(textOf(in.preset().getName()), "Second");

    // The field name and its text stay empty for the questions that only ask for a confirmation.
    struct Case
    {
        Editor::BarButton button;
        const char* title;
        juce::String message;
        const char* field;
        juce::String text;
    };
    // Each of these is cancelled, so the names Mine and Second stay right for the later cases
    // whatever their order.
    const Case questions[] = {
        { Editor::bankRename, "Edit bank name", "Enter the new bank name:", "BankName", "Mine" },
        { Editor::bankRemove, "Remove bank", "Are you sure to delete 'Mine'?", "", "" },
        { Editor::presetAdd, "Create preset", "Enter the new preset name:", "PresetName", "New Preset" },
        { Editor::presetRename, "Edit preset name", "Enter the new preset name:", "PresetName", "Second" },
        { Editor::presetRemove, "Remove preset", "Are you sure to delete 'Second'?", "", "" },
    };
    for (const Case& c : questions)
    {
        dialogs.cancel();
        in.press(c.button);
        expectForm(dialogs.last(), c.title, c.message, question, okCancel, true, c.field, c.text);
    }
    // The bank's first preset and Second are still in the file, so none of the five cancelled
    // commands wrote anything.
    EXPECT_EQ(presetsInFile("Mine").size(), 2u);

    // A name check answers Return and closes on Escape; a file error has no key.
    const std::vector<BarDialogs::Button> okWithReturn{ { "OK", 1, returnKey } };
    // Two answers for one press: the first types a blank name into the question, the second closes
    // the error that follows.
    dialogs.ok("  ");
    dialogs.ok();
    in.press(Editor::presetAdd);
    expectForm(dialogs.last(), "Error", "Preset name cannot be empty.", warning, okWithReturn);

    // A directory that isn't empty takes the place of the bank file, so it can be neither opened
    // as a file nor simply deleted or replaced. The real file has to go first, because no
    // directory can be made under a name already taken.
    getBankFile(Vantor::String("Mine")).deleteFile();
    banksFolder().getChildFile("Mine.bank").createDirectory();
    banksFolder().getChildFile("Mine.bank/inside").createDirectory();
    // Save is on only for an edited preset, so something has to be turned first. Save asks
    // nothing, which is why a single answer is enough for the error.
    in.gesture(gain, 0.33f);
    dialogs.ok();
    in.press(Editor::save);
    expectForm(dialogs.last(), "Error",
               "Error while saving the preset.\nPlease check your user permissions for the bank folder:\n\n" + folder,
               warning, { { "OK", 1, juce::KeyPress() } }, false);

    in.restoreUnsaved("From Host");
    const size_t before = dialogs.shown.size();
    dialogs.cancel();
    in.press(Editor::nextPreset);
    // Exactly one form may appear: the warning. After Cancel the command stops and the unsaved
    // preset is still current.
    ASSERT_EQ(dialogs.shown.size(), before + 1);
    expectForm(dialogs.last(), "Warning", "Current preset is not saved and will be discarded, do you wish to continue?",
               warning, okCancel);
    EXPECT_EQ(textOf(in.preset().getName()), "From Host");

    // The only folder searched doesn't exist, so the message comes from the search and no viewer
    // is started.
    in.editor->setUserGuideFolders({ banksFolder().getChildFile("no guide here") });
    dialogs.ok();
    in.press(Editor::help);
    expectForm(dialogs.last(), "Error", "Manual not found, please reinstall the plug-in", warning, okWithReturn);
}

// What the commands have to say reaches the user through the bar's forms: a refused name answers
// Return and closes on Escape, a bank file that cannot be read or written has no key.
TEST_F(EditorBar, EveryMessageOfTheCommandsReachesTheUser)
{
    Instance& in = *one;
    in.addBank("Mine");
    const juce::String firstPreset = textOf(in.bank().getProgram(0)->getName());
    in.addPreset("Second");
    const juce::String factoryBank = textOf(in.processor->getBanks().getBank(0)->getName());
    const juce::String folder = banksFolder().getFullPathName();
    const auto permissions = [&folder](const char* what)
    {
        return juce::String("Error while ") + what + ".\nPlease check your user permissions for the bank folder:\n\n" +
               folder;
    };
    const auto exists = [](const char* kind, const juce::String& name)
    {
        return juce::String("A ") + kind + " named '" + name +
               "' already exists, please remove it and try again or choose another name.";
    };

    struct Case
    {
        Editor::BarButton button;
        juce::String typed;
        juce::String message;
    };
    // Runs each case as a question answered with the typed text, followed by an error closed with
    // OK. The count has to rise by exactly two, which shows that the command gave up after one
    // message. Confirmations have no field, so their typed text is empty.
    const auto expectAnswers =
        [&in, this](const std::vector<Case>& cases, const std::vector<BarDialogs::Button>& buttons, bool escapeCloses)
    {
        for (const Case& c : cases)
        {
            const size_t shown = in.dialogs->shown.size();
            in.dialogs->ok(c.typed);
            in.dialogs->ok();
            in.press(c.button);
            ASSERT_EQ(in.dialogs->shown.size(), shown + 2) << c.message;
            expectForm(in.dialogs->last(), "Error", c.message, warning, buttons, escapeCloses);
        }
    };

    // Names are trimmed first and then compared without regard to case: " mINE " clashes with the
    // bank Mine, and the message quotes it as "mINE".
    expectAnswers({ { Editor::bankAdd, " ", "Bank name cannot be empty." },
                    { Editor::bankAdd, " mINE ", exists("Bank", "mINE") },
                    { Editor::bankRename, factoryBank.toUpperCase(), exists("Bank", factoryBank.toUpperCase()) },
                    { Editor::presetAdd, " ", "Preset name cannot be empty." },
                    { Editor::presetAdd, "second", exists("Preset", "second") },
                    { Editor::presetRename, firstPreset.toLowerCase(), exists("Preset", firstPreset.toLowerCase()) } },
                  { { "OK", 1, returnKey } }, true);

    // The bank file cannot be read back, nor deleted.
    getBankFile(Vantor::String("Mine")).deleteFile();
    // createDirectory makes the missing parents too, so Mine.bank itself becomes a directory with
    // something in it.
    banksFolder().getChildFile("Mine.bank/inside").createDirectory();
    // The cases build on one another: a failed command has to leave bank and preset as they were,
    // or the next one would meet a different situation.
    expectAnswers({ { Editor::presetAdd, "Third", permissions("saving the preset") },
                    { Editor::presetRename, "Third", permissions("saving the preset") },
                    { Editor::presetRemove, {}, permissions("removing the preset") },
                    { Editor::bankRename, "Yours", permissions("saving the bank") },
                    { Editor::bankRemove, {}, permissions("deleting the bank") } },
                  { { "OK", 1, juce::KeyPress() } }, false);

    // In memory nothing has changed either: no Third, no Yours, and Second is still in the list.
    EXPECT_EQ(in.editor->getBankBox().getText(), "Mine");
    EXPECT_EQ(in.items(in.editor->getPresetBox()), (std::vector<juce::String>{ firstPreset, "Second" }));
    EXPECT_TRUE(banksFolder().getChildFile("Mine.bank").isDirectory());
}

TEST_F(EditorBar, CommandsChangeTheFileAndTheBar)
{
    Instance& in = *one;
    // The blanks around the name are trimmed, so the file is Mine.bank.
    in.addBank(" Mine ");
    const juce::String first = textOf(in.preset().getName());
    EXPECT_EQ(presetsInFile("Mine"), std::vector<juce::String>{ first });

    in.gesture(gain, 0.8f);
    in.addPreset("Lead");
    EXPECT_EQ(presetsInFile("Mine"), (std::vector<juce::String>{ first, "Lead" }));
    EXPECT_EQ(in.editor->getPresetBox().getText(), "Lead");
    EXPECT_FLOAT_EQ(in.processor->getHostParameter(gain).get(), 0.8f);

    in.dialogs->ok("Solo");
    in.press(Editor::presetRename);
    EXPECT_EQ(presetsInFile("Mine"), (std::vector<juce::String>{ first, "Solo" }));

    // A confirmation needs no text. The removed preset was the current one, and the bank's
    // remaining preset is all that is left in file and box.
    in.dialogs->ok();
    in.press(Editor::presetRemove);
    EXPECT_EQ(presetsInFile("Mine"), std::vector<juce::String>{ first });
    EXPECT_EQ(in.items(in.editor->getPresetBox()), std::vector<juce::String>{ first });

    in.dialogs->ok("Yours");
    in.press(Editor::bankRename);
    // Renaming a bank moves its file: the old one has to be gone, or the bank would turn up twice
    // at the next start.
    EXPECT_FALSE(banksFolder().getChildFile("Mine.bank").exists());
    EXPECT_EQ(presetsInFile("Yours"), std::vector<juce::String>{ first });
    EXPECT_EQ(in.editor->getBankBox().getText(), "Yours");

    in.dialogs->ok();
    in.press(Editor::bankRemove);
    EXPECT_FALSE(banksFolder().getChildFile("Yours.bank").exists());
    EXPECT_NE(in.editor->getBankBox().getText(), "Yours");
    EXPECT_EQ(in.editor->getBankBox().getNumItems(), in.processor->getBanks().getNumBanks());
}

// Two instances have the bank open; the second stores a preset, then the first tries its name.
TEST_F(EditorBar, AnotherInstanceStoredTheNameFirst)
{
    // The bank has to be on disk before the second instance opens, or that instance would not find
    // it.
    one->addBank("Mine");
    Instance other;
    other.processor->selectBank(other.processor->getBanks().indexOfBank(Vantor::String("Mine")));
    other.addPreset("Shared");

    for (Editor::BarButton button : { Editor::presetAdd, Editor::presetRename })
    {
        // The first instance's own list doesn't contain Shared, so only a look into the file can
        // refuse the name. Both commands are tried from the same state, since the refused one
        // changes nothing.
        one->dialogs->ok("Shared");
        one->dialogs->ok();
        one->press(button);
        expectForm(one->dialogs->last(), "Error",
                   "A preset with the same name has already been stored by another instance, please choose "
                   "another name.",
                   warning, { { "OK", 1, juce::KeyPress() } }, false);
        // The file holds the first preset and Shared, while this instance still knows only its own
        // one. The refusal neither writes the file nor takes over the other's preset.
        EXPECT_EQ(presetsInFile("Mine").size(), 2u);
        EXPECT_EQ(one->bank().getNumPrograms(), 1);
    }
}

// What each command does to the edit history: selections and new presets start a fresh one,
// saving and renaming keep it.
TEST_F(EditorBar, UndoAndRedoAcrossCommands)
{
    Instance& in = *one;
    in.addBank("Mine");
    auto& history = in.processor->getUndoRedoHandler();
    auto& parameter = in.processor->getHostParameter(gain);
    const float stored = parameter.get();

    // Saving keeps the history, so undo can go back past the save. The preset then counts as
    // modified again, because the file holds 0.81 and the parameter is back at its earlier value.
    in.gesture(gain, 0.81f);
    in.press(Editor::save);
    EXPECT_FALSE(in.preset().isModified());
    ASSERT_TRUE(history.canUndo());
    in.press(Editor::undo);
    EXPECT_FLOAT_EQ(parameter.get(), stored);
    EXPECT_TRUE(in.preset().isModified());
    in.press(Editor::redo);
    EXPECT_FLOAT_EQ(parameter.get(), 0.81f);

    in.dialogs->ok("Renamed");
    in.press(Editor::presetRename);
    EXPECT_TRUE(history.canUndo());

    in.addPreset("Next");
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());

    for (Editor::BarButton button : { Editor::reset, Editor::nextPreset })
    {
        // A fresh edit for each button, so there is a history to lose. Without it, the check after
        // the press would pass even if the command cleared nothing.
        in.gesture(gain, 0.2f);
        ASSERT_TRUE(history.canUndo());
        in.press(button);
        EXPECT_FALSE(history.canUndo()) << button;
    }
    in.press(Editor::copy);
    // Another edit after the copy, so that paste too has a history to clear.
    in.gesture(gain, 0.3f);
    in.press(Editor::paste);
    EXPECT_FALSE(history.canUndo());
}

TEST_F(EditorBar, ClipboardIsSharedByEveryEditorOfTheProcess)
{
    Instance& first = *one;
    first.gesture(gain, 0.77f);
    first.press(Editor::copy);

    Instance second;
    second.editor->updateBankAndPresetBar();
    EXPECT_TRUE(second.enabled(Editor::paste));
    // Having something to paste must not touch the preset; it changes only with the press below.
    EXPECT_FALSE(second.preset().isModified());
    second.press(Editor::paste);
    EXPECT_FLOAT_EQ(second.processor->getHostParameter(gain).get(), 0.77f);
    // Pasting has to reach both the parameter the host sees and the preset itself. It counts as an
    // edit, hence the star, and the preset keeps its own name.
    EXPECT_FLOAT_EQ(second.preset().getParameterValue(gain), 0.77f);
    EXPECT_TRUE(second.preset().isModified());
    EXPECT_EQ(second.editor->getPresetBox().getText(), textOf(second.preset().getName()) + "*");

    // The first editor closed, the copy stays.
    one.reset();
    Instance third;
    third.editor->updateBankAndPresetBar();
    EXPECT_TRUE(third.enabled(Editor::paste));
}

// A bank file can keep a preset from being copied: Copy is on for the preset as the editor wrote it, off once its
// file says it is not copyable, and on again for a copyable preset of another bank.
TEST_F(EditorBar, CopyIsOffForAPresetThatIsNotCopyable)
{
    one->addBank("Locked");
    one->editor->timerCallback();
    EXPECT_TRUE(one->enabled(Editor::copy));
    // The instance is closed before its file is changed, and a new one is opened afterwards to
    // read the changed text.
    one.reset();
    const juce::File file = banksFolder().getChildFile("Locked.bank");
    const juce::String text = file.loadFileAsString();
    // The replacement needs this exact spelling, spaces included. If the file were written
    // differently it would change nothing, so the test stops here instead of failing later for an
    // unclear reason.
    ASSERT_TRUE(text.contains("\"Copyable\" : true"));
    file.replaceWithText(text.replace("\"Copyable\" : true", "\"Copyable\" : false"));

    Instance in;
    const Vantor::ProgramBankAggregator& banks = in.processor->getBanks();
    in.processor->selectBank(banks.indexOfBank(Vantor::String("Locked")));
    in.editor->timerCallback();
    EXPECT_FALSE(in.enabled(Editor::copy));

    in.processor->selectBank(banks.indexOfBank(Vantor::String("Tavish Orrin")));
    in.editor->timerCallback();
    EXPECT_TRUE(in.enabled(Editor::copy));
}

TEST_F(EditorBar, LeavingAnUnsavedPresetAsksFirst)
{
    Instance& in = *one;
    in.addBank("Mine");
    in.addPreset("Second");
    in.restoreUnsaved("From Host");
    // This count includes the unsaved preset, so the bank holds one fewer once it is discarded.
    const int count = in.bank().getNumPrograms();

    // Cancel: nothing changes.
    in.dialogs->cancel();
    // Synchronous notification runs the box's handler inside this call, so the question has been
    // asked and answered by the next line.
    in.editor->getPresetBox().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(textOf(in.preset().getName()), "From Host");
    EXPECT_EQ(in.bank().getNumPrograms(), count);
    // The box shows the choice until the bar is rebuilt.
    EXPECT_EQ(in.editor->getPresetBox().getSelectedId(), 1);
    in.editor->updateBankAndPresetBar();
    EXPECT_EQ(in.editor->getPresetBox().getText(), "From Host (unsaved)");

    // OK: the unsaved preset is gone and the one chosen plays.
    in.dialogs->ok();
    in.editor->getPresetBox().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(in.bank().getNumPrograms(), count - 1);
    EXPECT_EQ(in.editor->getPresetBox().getSelectedId(), 1);
    EXPECT_EQ(in.bank().getCurrentProgramIndex(), 0);
    for (const juce::String& item : in.items(in.editor->getPresetBox()))
        EXPECT_FALSE(item.contains("From Host"));
}

// The guide opens through the desktop's viewer, the path its one argument and no shell reading it.
TEST_F(EditorBar, HelpOpensTheGuideWithTheViewer)
{
    // Placed beside the bank folder and not in it, so the fixture's clean-up doesn't reach it.
    // What an earlier run left is deleted here.
    const juce::File work = banksFolder().getParentDirectory().getChildFile("help");
    work.deleteRecursively();
    const juce::File tools = work.getChildFile("tools");
    // A shell reading this path would run touch and leave a file named pwned; the quotes would
    // also break a path put carelessly between quotes.
    const juce::File guides = work.getChildFile("$(touch pwned) `touch pwned` 'x\"");
    guides.createDirectory();
    guides.getChildFile(UserGuide::fileName).replaceWithText("%PDF-1.4");
    tools.createDirectory();
    const juce::File arguments = work.getChildFile("arguments");
    const juce::File viewer = tools.getChildFile("xdg-open");

    const juce::String previousPath = juce::SystemStats::getEnvironmentVariable("PATH", {});
    // Only the tools folder is searched from here on, so a viewer installed on the machine can't
    // be started. The script still runs: its interpreter has an absolute path and it uses only
    // what the shell has built in.
    setenv("PATH", tools.getFullPathName().toRawUTF8(), 1);
    // Replaces the viewer with the given script, or removes it when the script is empty, then
    // presses Help. Returns true if the editor showed a message.
    const auto openWith = [&](const juce::String& script)
    {
        viewer.deleteFile();
        if (script.isNotEmpty())
        {
            // The line ending is given explicitly because JUCE writes a carriage return as well by
            // default, and that would spoil the interpreter line.
            viewer.replaceWithText("#!/bin/sh\n" + script, false, false, "\n");
            viewer.setExecutePermission(true);
        }
        const size_t shown = one->dialogs->shown.size();
        one->dialogs->ok();
        // The first folder doesn't exist, so the search has to go on to the second.
        one->editor->setUserGuideFolders({ work.getChildFile("missing"), guides });
        one->press(Editor::help);
        // The viewer runs on its own, so a failure may be reported late. This waits up to 100
        // times 20 ms, about two seconds, and ends early when a message appears. A viewer that
        // succeeds takes the whole wait, which also gives it time to write its file.
        for (int i = 0; i < 100 && one->dialogs->shown.size() == shown; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        return one->dialogs->shown.size() > shown;
    };

    // The script writes one line per argument, so a path split at its blanks would show as several
    // lines in the next check.
    EXPECT_FALSE(openWith("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + arguments.getFullPathName() + "'\n"));
    EXPECT_EQ(arguments.loadFileAsString(), guides.getChildFile(UserGuide::fileName).getFullPathName() + "\n");
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("pwned").exists());
    EXPECT_FALSE(guides.getChildFile("pwned").exists());

    // A viewer that fails, or none at all, tells the user.
    EXPECT_TRUE(openWith("exit 4\n"));
    EXPECT_EQ(one->dialogs->last().message, "Manual not found, please reinstall the plug-in");
    // With an empty script there is no file at all under the viewer's name.
    EXPECT_TRUE(openWith({}));

    // The environment belongs to the whole process, so later tests need the old value back. The
    // checks above are all EXPECT, which lets the test reach this line even after a failure.
    setenv("PATH", previousPath.toRawUTF8(), 1);
    work.deleteRecursively();
}
