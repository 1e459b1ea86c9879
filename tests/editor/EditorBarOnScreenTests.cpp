// The bank and preset bar in a window on a virtual display: one real question answered with the
// keyboard, and a preset chosen with the boxes and arrows, edited with a knob, saved and found again
// by the next instance. Snapshots go to the test artefacts folder.
#include "plugin/core/BanksFolder.h"
#include "tests/editor/OnScreenEditor.h"
#include "tests/editor/ScriptedDialogs.h"

namespace
{
using namespace OnScreenEditor;

juce::File banksFolder()
{
    return juce::File(juce::String::fromUTF8(getBanksFolder().getPath().toRawUTF8()));
}

juce::MouseEvent mouseAt(juce::Component& target, juce::Point<float> at, juce::Point<float> down,
                         juce::ModifierKeys mods, bool dragged)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &target, &target, now, down, now, 1, dragged);
}

// A press, an upward drag by dy of the knob's own pixels, and the release.
void dragUp(juce::Component& knob, float dy)
{
    const juce::Point<float> start(10.0f, 300.0f);
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    knob.mouseDown(mouseAt(knob, start, start, left, false));
    knob.mouseDrag(mouseAt(knob, start.translated(0.0f, -dy), start, left, true));
    knob.mouseUp(mouseAt(knob, start.translated(0.0f, -dy), start, juce::ModifierKeys(), true));
}

class EditorBarOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(windowManagerAtomsMade);
        banksFolder().deleteRecursively();
    }
};
} // namespace

// The bar's own dialog, inside the editor: modal while it waits, typed into, answered with Return,
// dismissed with Escape, and closed with the editor without an answer.
TEST_F(EditorBarOnScreen, ARealQuestionIsAnsweredWithTheKeyboard)
{
    OnScreen shown;
    ASSERT_TRUE(shown.window->isOnDesktop());
    shown.press(Editor::bankAdd);
    juce::AlertWindow* question = shown.question();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->isShowing());
    EXPECT_TRUE(question->isCurrentlyModal());
    EXPECT_EQ(question->getParentComponent(), shown.editor.get());
    EXPECT_EQ(question->getName(), "Create new Bank");
    EXPECT_EQ(question->getNumButtons(), 2);
    ASSERT_NE(question->getTextEditor("BankName"), nullptr);
    EXPECT_EQ(question->getTextEditor("BankName")->getText(), "My Bank");
    EXPECT_TRUE(shown.editor->getBankBox().isCurrentlyBlockedByAnotherModalComponent());
    saveArtefact(shown.editor->createComponentSnapshot(shown.editor->getLocalBounds()), "bar-question");

    question->getTextEditor("BankName")->setText("  On Screen ");
    shown.type(juce::KeyPress::returnKey);
    for (int i = 0; i < 50 && shown.question() != nullptr; ++i)
        runMessageLoop();
    EXPECT_EQ(shown.question(), nullptr);
    EXPECT_EQ(shown.editor->getBankBox().getText(), "On Screen");
    EXPECT_TRUE(banksFolder().getChildFile("On Screen.bank").existsAsFile());

    shown.press(Editor::bankRename);
    ASSERT_NE(shown.question(), nullptr);
    shown.type(juce::KeyPress::escapeKey);
    runMessageLoop(50);
    EXPECT_EQ(shown.question(), nullptr);
    EXPECT_EQ(shown.editor->getBankBox().getText(), "On Screen");

    // A question left open when the host closes the editor goes with it, unanswered.
    shown.press(Editor::presetAdd);
    ASSERT_NE(shown.question(), nullptr);
    const int presets = shown.processor->getBanks().getCurrentBank()->getNumPrograms();
    shown.window.reset();
    shown.editor.reset();
    runMessageLoop(50);
    EXPECT_EQ(shown.processor->getBanks().getCurrentBank()->getNumPrograms(), presets);
}

// A bank and a preset chosen with the boxes and the arrows, a knob turned, saved: the next instance
// finds the preset as it was saved.
TEST_F(EditorBarOnScreen, ASavedPresetIsThereWhenTheProgramOpensAgain)
{
    float saved = 0.0f;
    {
        OnScreen shown;
        auto script = std::make_unique<ScriptedDialogs>();
        ScriptedDialogs& dialogs = *script;
        shown.editor->setDialogs(std::move(script));
        dialogs.ok("Live");
        shown.press(Editor::bankAdd);
        for (const char* name : { "Verse", "Chorus" })
        {
            dialogs.ok(name);
            shown.press(Editor::presetAdd);
        }
        const juce::String factoryBank = shown.editor->getBankBox().getItemText(0);
        ASSERT_NE(factoryBank, "Live");
        shown.choose(shown.editor->getBankBox(), factoryBank);
        EXPECT_EQ(shown.editor->getBankBox().getText(), factoryBank);
        shown.choose(shown.editor->getBankBox(), "Live");
        EXPECT_EQ(shown.editor->getPresetBox().getText(), "Chorus");
        shown.press(Editor::previousPreset);
        EXPECT_EQ(shown.editor->getPresetBox().getText(), "Verse");

        const float before = shown.inputLevel();
        dragUp(shown.editor->getFooter().getInputKnob(), before > 0.5f ? -60.0f : 60.0f);
        saved = shown.inputLevel();
        ASSERT_GT(std::abs(saved - before), 0.1f);
        shown.editor->timerCallback();
        EXPECT_EQ(shown.editor->getPresetBox().getText(), "Verse*");
        shown.press(Editor::save);
        EXPECT_EQ(shown.editor->getPresetBox().getText(), "Verse");
        saveArtefact(shown.editor->createComponentSnapshot(shown.editor->getLocalBounds()), "bar-saved");
        EXPECT_EQ(dialogs.shown.size(), 3u);
    }

    OnScreen again;
    again.choose(again.editor->getBankBox(), "Live");
    EXPECT_EQ(again.editor->getPresetBox().getItemText(1), "Verse");
    again.press(Editor::nextPreset);
    ASSERT_EQ(again.editor->getPresetBox().getText(), "Verse");
    EXPECT_NEAR(again.inputLevel(), saved, 1e-6f);
}
