#pragma once

#include "foundation/File.h"
#include "foundation/String.h"
#include "framework/ProgramBank.h"
#include "plugin/core/ProgramEditing.h"

#include <optional>

// How a bank or preset command ended.
struct BankCommandOutcome
{
    enum class Kind
    {
        done,
        // Nothing to do and nothing to say.
        stopped,
        // The typed name cannot be used; the message says why.
        nameRefused,
        // The bank file could not be read or written, or another instance took the name first.
        fileFailed
    };

    Kind kind = Kind::done;
    Vantor::String message;
};

// The seven commands of the bank and preset bar that change bank files (message thread): preset
// add, rename, save and remove; bank add, rename and remove.
//
// Several plug-in instances may have one bank open, so the preset commands never write a bank
// from memory: each reads the bank file back, applies its one change to what it read and writes
// that. Every write replaces the whole file at once (writeBankFile), and the banks in memory change
// only after it succeeded. A bank file that cannot be read back, or holds another bank, stops the
// command with its message and stays as it is. Two names whose files would be one file (the file
// name keeps only legal characters) never share it: a new name whose file exists is refused.
class BankFileCommands
{
public:
    BankFileCommands(ProgramEditing& processor, Vantor::File banksFolder);

    // Typed names lose their blanks at both ends (only U+0020: tabs stay).
    static Vantor::String trimTypedName(const Vantor::String& typed);

    // A new preset of the current settings, made current; the preset left goes back to its stored
    // values.
    BankCommandOutcome addPreset(const Vantor::String& typedName);
    BankCommandOutcome renamePreset(const Vantor::String& typedName);
    // The current preset's values into its bank file (appended when the file lacks it).
    BankCommandOutcome savePreset();
    // The current preset out of the file and the bank; the one before it (or the second when it
    // was the first) becomes current. The caller has asked the user.
    BankCommandOutcome removePreset();

    // A new bank holding the current preset, made current. An unsaved current preset moves to it.
    BankCommandOutcome addBank(const Vantor::String& typedName);
    // The bank and its file renamed; the bank is read back from its file, keeping the current
    // preset current with its edits.
    BankCommandOutcome renameBank(const Vantor::String& typedName);
    // The current bank's file deleted and the bank dropped; the one before it (or the second when
    // it was the first) becomes current. The caller has asked the user.
    BankCommandOutcome removeBank();
    // A bank that is not read-only, with another bank to go to.
    bool canRemoveBank() const;

    const Vantor::File& getFolder() const { return folder; }

private:
    Vantor::ProgramBank& currentBank() const;
    Vantor::File fileOf(const Vantor::String& bankName) const;
    // The current bank as its file holds it, its current index 0, upgraded; the current bank
    // itself when it has no file yet; nothing when the file holds no readable bank of this name.
    std::optional<Vantor::ProgramBank> rereadCurrentBank();
    bool write(const Vantor::ProgramBank& bank, const Vantor::File& file) const;
    BankCommandOutcome fileFailed(const char* what) const;
    // A copy of the current program or bank, taken with host changes kept out of it.
    template <typename Value>
    Value copyKeepingHostChangesOut(const Value& value)
    {
        std::optional<Value> copy;
        processor.changeProgramStructure([&copy, &value] { copy.emplace(value); });
        return std::move(*copy);
    }

    ProgramEditing& processor;
    const Vantor::File folder;
};
