// The bank and preset bar's handlers: selections, copy and paste, undo, the user guide and the
// commands that change bank files, each going on in the answer of its question.
#include "editor/PluginEditor.h"
#include "editor/ProgramClipboard.h"
#include "plugin/PluginProcessor.h"

namespace
{
// The two string types meet only through UTF-8, here and in the overload below, so names with
// non-ASCII characters survive the trip to a dialog and back.
juce::String textOf(const Vantor::String& text)
{
    return juce::String::fromUTF8(text.toRawUTF8());
}

Vantor::String textOf(const juce::String& text)
{
    return Vantor::String(text.toRawUTF8());
}

// Gives, for a bank named My Bank, "Are you sure to delete 'My Bank'?"; the question has to bring
// its own trailing space.
juce::String quoted(const juce::String& question, const Vantor::String& name)
{
    return question + "'" + textOf(name) + "'?";
}
} // namespace

void OrvoSonorumVxAudioProcessorEditor::buttonClicked(juce::Button* clicked)
{
    // The constructor registers this listener with the bar's buttons alone, which is what makes
    // the cast valid. indexOf() returns -1 for a button that is not in the array, and the position
    // found is the BarButton value.
    const int index = barButtons.indexOf(static_cast<juce::TextButton*>(clicked));
    if (index >= 0)
        runBarCommand(static_cast<BarButton>(index));
}

void OrvoSonorumVxAudioProcessorEditor::runBarCommand(BarButton button)
{
    switch (button)
    {
        case bankAdd:
            return addBank();
        case bankRemove:
            return removeBank();
        case bankRename:
            return renameBank();
        case presetRename:
            return renamePreset();
        case presetAdd:
            return addPreset();
        case presetRemove:
            return removePreset();
        // Stepping goes through presetChosen() like a choice in the box, so it too asks before an
        // unsaved preset is dropped.
        case nextPreset:
            return presetChosen(selection.nextIndex());
        case previousPreset:
            return presetChosen(selection.previousIndex());
        // The handler checks for read-only itself, because the button's enabled state is only as
        // fresh as the last refresh of the bar. The rename and remove commands repeat their
        // conditions for the same reason.
        case save:
            if (!processor.getCurrentProgramObject().isReadOnly())
                report(fileCommands.savePreset());
            return;
        case reset:
            selection.reset();
            return updateBankAndPresetBar();
        case copy:
            return copyPreset();
        case paste:
            return pastePreset();
        case undo:
            // A change that makes the preset modified asks for the bar itself.
            processor.getUndoRedoHandler().undo();
            return;
        case redo:
            processor.getUndoRedoHandler().redo();
            return;
        case help:
            return openUserGuide();
        case numBarButtons:
            return;
    }
}

// With nothing unsaved the step runs before this returns; otherwise it runs later, from the
// dialog's callback, or not at all if the user declines. Callers must therefore put everything
// that depends on the step inside it, as presetChosen() does with its refresh. The step is copied
// into the callback because the parameter is gone by then.
void OrvoSonorumVxAudioProcessorEditor::leaveCurrentPresetThen(std::function<void()> step)
{
    if (!selection.currentIsUnsaved())
        return step();
    ask(BarDialogs::warning("Current preset is not saved and will be discarded, do you wish to continue?"),
        [step](const juce::String&) { step(); });
}

void OrvoSonorumVxAudioProcessorEditor::presetChosen(int index)
{
    // Capturing this is sound although the step may run late: ask() calls it only while the editor
    // still exists. The index is captured by value because the box may show something else by
    // then.
    leaveCurrentPresetThen(
        [this, index]
        {
            selection.choosePreset(index);
            updateBankAndPresetBar();
        });
}

void OrvoSonorumVxAudioProcessorEditor::bankChosen(int index)
{
    leaveCurrentPresetThen(
        [this, index]
        {
            selection.chooseBank(index);
            updateBankAndPresetBar();
        });
}

void OrvoSonorumVxAudioProcessorEditor::ask(const BarDialogs::Form& form,
                                            std::function<void(const juce::String& fieldText)> onOk)
{
    // The editor may close before the answer comes.
    juce::Component::SafePointer<OrvoSonorumVxAudioProcessorEditor> self(this);
    // Result 1 is the accepting answer; any other result ends the command without a trace. The
    // check of self comes first, since onOk usually holds a plain pointer to the editor. Every
    // command that asks through here relies on it and needs no check of its own.
    dialogs->show(form,
                  [self, onOk](int result, const juce::String& fieldText)
                  {
                      if (self != nullptr && result == 1)
                          onOk(fieldText);
                  });
}

void OrvoSonorumVxAudioProcessorEditor::report(const BankCommandOutcome& outcome)
{
    using Kind = BankCommandOutcome::Kind;
    // Three ways out: a finished command refreshes the bar, a stopped one stays silent, and any
    // other kind shows its message. The refresh happens only on success.
    if (outcome.kind == Kind::done)
        updateBankAndPresetBar();
    else if (outcome.kind != Kind::stopped)
        dialogs->show(BarDialogs::error(textOf(outcome.message), outcome.kind == Kind::nameRefused),
                      [](int, const juce::String&) {});
}

void OrvoSonorumVxAudioProcessorEditor::copyPreset()
{
    const Vantor::Program& program = processor.getCurrentProgramObject();
    if (!program.isCopyable())
        return;
    ProgramClipboard::copy(program);
    // The refresh enables Paste, which depends on the clipboard holding a program.
    updateBankAndPresetBar();
}

// With an empty clipboard nothing is pasted and only the bar is refreshed, which then disables
// Paste.
void OrvoSonorumVxAudioProcessorEditor::pastePreset()
{
    if (const Vantor::Program* copied = ProgramClipboard::get())
        selection.paste(*copied);
    updateBankAndPresetBar();
}

void OrvoSonorumVxAudioProcessorEditor::openUserGuide()
{
    // This callback does not go through ask(), so it needs its own guard against an editor that
    // closed in the meantime.
    juce::Component::SafePointer<OrvoSonorumVxAudioProcessorEditor> self(this);
    userGuideViewer.open(UserGuide::find(userGuideFolders),
                         [self]
                         {
                             if (self != nullptr)
                                 self->dialogs->show(
                                     BarDialogs::error("Manual not found, please reinstall the plug-in", true),
                                     [](int, const juce::String&) {});
                         });
}

// The entered name is passed on unchecked; a name that fileCommands turns down comes back as an
// outcome, and report() shows why.
void OrvoSonorumVxAudioProcessorEditor::addBank()
{
    ask(BarDialogs::textEntry("Create new Bank", "Enter the new Bank name:", "BankName", "My Bank"),
        [this](const juce::String& name) { report(fileCommands.addBank(textOf(name))); });
}

void OrvoSonorumVxAudioProcessorEditor::renameBank()
{
    const Vantor::ProgramBank& bank = *processor.getBanks().getCurrentBank();
    if (bank.isReadOnly())
        return;
    // The field starts with the current name, so the user edits it rather than typing it again.
    ask(BarDialogs::textEntry("Edit bank name", "Enter the new bank name:", "BankName", textOf(bank.getName())),
        [this](const juce::String& name) { report(fileCommands.renameBank(textOf(name))); });
}

void OrvoSonorumVxAudioProcessorEditor::removeBank()
{
    if (!fileCommands.canRemoveBank())
        return;
    const Vantor::String name = processor.getBanks().getCurrentBank()->getName();
    // Up to two questions in a row: first whether to delete the bank, then, if the current preset
    // is unsaved, whether to drop it. The file command runs only after both are accepted, and
    // declining either one leaves the bank alone.
    ask(BarDialogs::confirmation("Remove bank", quoted("Are you sure to delete ", name)),
        [this](const juce::String&) { leaveCurrentPresetThen([this] { report(fileCommands.removeBank()); }); });
}

void OrvoSonorumVxAudioProcessorEditor::addPreset()
{
    ask(BarDialogs::textEntry("Create preset", "Enter the new preset name:", "PresetName", "New Preset"),
        [this](const juce::String& name) { report(fileCommands.addPreset(textOf(name))); });
}

void OrvoSonorumVxAudioProcessorEditor::renamePreset()
{
    const Vantor::Program& program = processor.getCurrentProgramObject();
    if (program.isReadOnly())
        return;
    ask(BarDialogs::textEntry("Edit preset name", "Enter the new preset name:", "PresetName",
                              textOf(program.getName())),
        [this](const juce::String& name) { report(fileCommands.renamePreset(textOf(name))); });
}

void OrvoSonorumVxAudioProcessorEditor::removePreset()
{
    const Vantor::Program& program = processor.getCurrentProgramObject();
    // A bank keeps at least one preset: with two presets the command goes ahead, with one it
    // returns before asking. updateBankAndPresetBar() disables the button on the same conditions.
    if (program.isReadOnly() || processor.getBanks().getCurrentBank()->getNumPrograms() < 2)
        return;
    ask(BarDialogs::confirmation("Remove preset", quoted("Are you sure to delete ", program.getName())),
        [this](const juce::String&) { report(fileCommands.removePreset()); });
}
