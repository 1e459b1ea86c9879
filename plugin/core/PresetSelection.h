#pragma once

#include "framework/Program.h"
#include "plugin/core/ProgramEditing.h"

// The bank and preset bar's ways of leaving or re-applying the current preset (message thread).
//
// Leaving a preset that exists only in memory (unsaved) drops it from its bank: the caller has
// asked the user first. Leaving any other preset throws its edits away: it goes back to its stored
// values. Every selection applies the chosen program and empties the edit history.
class PresetSelection
{
public:
    explicit PresetSelection(ProgramEditing& processor);

    bool currentIsUnsaved() const;

    // Another preset of the current bank, by index.
    void choosePreset(int index);
    // Another bank, by index; it brings back the preset it had last.
    void chooseBank(int index);
    // The neighbours of the current preset, wrapping around at both ends.
    int previousIndex() const;
    int nextIndex() const;

    // The current preset back to its stored values, applied again.
    void reset();
    // Every value of the source the current preset holds by name, applied; the preset shows as
    // modified when a value changed.
    void paste(const Vantor::Program& source);

private:
    Vantor::ProgramBank* currentBank() const;
    void revertCurrent();

    ProgramEditing& processor;
};
