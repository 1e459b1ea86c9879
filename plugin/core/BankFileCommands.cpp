/*
 * Carries out the user's commands to add, rename, save and remove presets and banks, keeping files
 * and memory in step. A command first checks the name or the right to change, then writes or
 * deletes the file, and changes the banks in memory only once that has worked. Preset commands
 * reread the bank's file first and edit that copy, so presets stored by another instance survive.
 * The outcome returned carries the message for the user, if there is one.
 */
#include "plugin/core/BankFileCommands.h"

#include "foundation/JSON.h"
#include "plugin/core/BankLoading.h"
#include "plugin/core/BanksFolder.h"

namespace
{
using Kind = BankCommandOutcome::Kind;
using Vantor::String;

// These are opening lines only: fileFailed() adds the advice on permissions and the folder path.
const char* const savingTheBank = "Error while saving the bank.";
const char* const deletingTheBank = "Error while deleting the bank.";
const char* const savingThePreset = "Error while saving the preset.";
const char* const removingThePreset = "Error while removing the preset.";

BankCommandOutcome done()
{
    return { Kind::done, String() };
}

// Ends a command without a message, for cases where nothing may or need be done, such as a
// read-only preset or an unchanged name.
BankCommandOutcome stopped()
{
    return { Kind::stopped, String() };
}

BankCommandOutcome refused(const String& message)
{
    return { Kind::nameRefused, message };
}

BankCommandOutcome duplicateBank(const String& name)
{
    return refused(String("A Bank named '") + name +
                   "' already exists, please remove it and try again or choose another name.");
}

BankCommandOutcome duplicatePreset(const String& name)
{
    return refused(String("A Preset named '") + name +
                   "' already exists, please remove it and try again or choose another name.");
}

// Differs from duplicatePreset() in where the name was found: it is free in memory but taken in
// the file just reread.
BankCommandOutcome takenByAnotherInstance()
{
    return { Kind::fileFailed, String("A preset with the same name has already been stored by another instance, "
                                      "please choose another name.") };
}

String jsonOf(const Vantor::ProgramBank& bank)
{
    Vantor::Variant json(Vantor::Variant::Type::Object);
    bank.toVariant(json);
    return Vantor::JSON::toString(json);
}
} // namespace

BankFileCommands::BankFileCommands(ProgramEditing& editing, Vantor::File banksFolder)
    : processor(editing), folder(std::move(banksFolder))
{
}

// A null string becomes the empty one, so callers have a single case to test with isEmpty().
String BankFileCommands::trimTypedName(const String& typed)
{
    return typed.isNull() ? String::getEmpty() : typed.trim(0x20);
}

// Looks the bank up at each call, so after another bank is selected it returns that one. A current
// bank must exist.
Vantor::ProgramBank& BankFileCommands::currentBank() const
{
    return *processor.getBanks().getCurrentBank();
}

Vantor::File BankFileCommands::fileOf(const String& bankName) const
{
    return getBankFile(folder, bankName);
}

BankCommandOutcome BankFileCommands::fileFailed(const char* what) const
{
    return { Kind::fileFailed,
             String(what) + "\nPlease check your user permissions for the bank folder:\n\n" + folder.getPath() };
}

// The folder is created first, and if that fails no write is tried. False covers both failures.
bool BankFileCommands::write(const Vantor::ProgramBank& bank, const Vantor::File& file) const
{
    return folder.createDirectory().wasOk() && writeBankFile(file, jsonOf(bank));
}

// Gives a separate copy of the bank for the caller to edit and write, upgraded and with its first
// program current. The file's content wins over memory when there is a file. The result is empty
// when the file cannot be read or holds a bank of another name, and the caller must then write
// nothing.
std::optional<Vantor::ProgramBank> BankFileCommands::rereadCurrentBank()
{
    Vantor::ProgramBank& current = currentBank();
    const Vantor::File file = fileOf(current.getName());
    Vantor::ProgramBank stored = copyKeepingHostChangesOut(current);
    if (file.exists())
    {
        // What another instance stored meanwhile is kept; a file that is not this bank is left alone.
        if (readBankFile(file, stored) != BankFileReading::read || !stored.hasSameName(current))
            return std::nullopt;
    }
    else
    {
        // With no file, memory is the only source. The upgrade changes programs that host threads
        // read, so it runs with those readers kept out.
        processor.changeProgramStructure(
            [this, &current, &stored]
            {
                processor.upgradeBank(current);
                stored = current;
            });
    }
    stored.setCurrentProgramIndex(0);
    processor.upgradeBank(stored);
    return stored;
}

BankCommandOutcome BankFileCommands::addPreset(const String& typedName)
{
    const String name = trimTypedName(typedName);
    if (name.isEmpty())
        return refused(String("Preset name cannot be empty."));
    Vantor::ProgramBank& bank = currentBank();
    if (bank.containsProgram(name))
        return duplicatePreset(name);

    // Taken once, before the reread that may upgrade the bank in memory. File and memory then get
    // the same values, even if the host moves a parameter in between.
    const Vantor::Program edited = copyKeepingHostChangesOut(*bank.getCurrentProgram());
    std::optional<Vantor::ProgramBank> stored = rereadCurrentBank();
    if (!stored)
        return fileFailed(savingThePreset);
    const Vantor::Program added(name, edited);
    if (stored->containsProgram(name))
        return takenByAnotherInstance();
    // False here and true for the bank in memory, where the new preset must become the current
    // one.
    stored->storeProgram(added, false);
    if (!write(*stored, fileOf(bank.getName())))
        return fileFailed(savingThePreset);

    // The edits move to the new preset; the one left keeps what it had stored.
    processor.changeProgramStructure(
        [&bank, &added]
        {
            // Must come before the new preset is stored: after that, getCurrentProgram() would
            // return the new preset and its edits would be the ones lost.
            bank.getCurrentProgram()->revertToSaved(true);
            bank.storeProgram(added, true);
        });
    // The recorded steps belong to the preset just left.
    processor.clearEditHistory();
    return done();
}

BankCommandOutcome BankFileCommands::renamePreset(const String& typedName)
{
    Vantor::ProgramBank& bank = currentBank();
    Vantor::Program& program = *bank.getCurrentProgram();
    const String name = trimTypedName(typedName);
    // Case is ignored, so renaming "lead" to "Lead" counts as no change and stops here.
    if (program.isReadOnly() || name.isEmpty() || name.equalsIgnoreCase(program.getName()))
        return stopped();
    if (bank.containsProgram(name))
        return duplicatePreset(name);

    const Vantor::Program edited = copyKeepingHostChangesOut(program);
    std::optional<Vantor::ProgramBank> stored = rereadCurrentBank();
    if (!stored)
        return fileFailed(savingThePreset);
    // Any program of the new name in the file is another one: renaming onto it would leave two.
    if (stored->containsProgram(name))
        return takenByAnotherInstance();
    // If the file has the preset, only its name changes there and unsaved edits stay out of the
    // file. If not, the whole program is written under the new name, edits included.
    const bool wasStored = stored->containsProgram(edited.getName());
    if (wasStored)
        stored->getProgram(stored->indexOfProgram(edited.getName()))->setName(name);
    else
        stored->storeProgram(Vantor::Program(name, edited), false);
    if (!write(*stored, fileOf(bank.getName())))
        return fileFailed(savingThePreset);

    // Left until the write has succeeded, so a failure keeps the old name in memory as well as in
    // the file.
    program.setName(name);
    // Stored under its new name, it is no longer only in memory.
    if (!wasStored)
        program.setUnsaved(false);
    return done();
}

BankCommandOutcome BankFileCommands::savePreset()
{
    Vantor::ProgramBank& bank = currentBank();
    Vantor::Program& program = *bank.getCurrentProgram();
    if (program.isReadOnly())
        return stopped();

    const Vantor::Program edited = copyKeepingHostChangesOut(program);
    std::optional<Vantor::ProgramBank> stored = rereadCurrentBank();
    if (!stored)
        return fileFailed(savingThePreset);
    // The preset is found by name, as its position in the file may differ from that in memory. One
    // that is missing from the file is added.
    const int index = stored->indexOfProgram(edited.getName());
    if (index >= 0)
        stored->getProgram(index)->copyValuesFrom(edited);
    else
        stored->storeProgram(edited, false);
    if (!write(*stored, fileOf(bank.getName())))
        return fileFailed(savingThePreset);

    // The marks change only after the write, so a failed save still shows the preset as modified
    // or unsaved.
    processor.changeProgramStructure(
        [&program]
        {
            program.markAsSaved();
            program.setUnsaved(false);
        });
    return done();
}

BankCommandOutcome BankFileCommands::removePreset()
{
    Vantor::ProgramBank& bank = currentBank();
    const Vantor::Program& program = *bank.getCurrentProgram();
    // A bank keeps at least one preset, because the code elsewhere relies on a current program.
    if (program.isReadOnly() || bank.getNumPrograms() < 2)
        return stopped();
    const int removed = bank.getCurrentProgramIndex();
    // The preset before the removed one takes over: removing 2 selects 1. Removing 0 selects 1,
    // which slides down to 0 once the first is gone.
    const int next = removed > 0 ? removed - 1 : 1;

    std::optional<Vantor::ProgramBank> stored = rereadCurrentBank();
    if (!stored)
        return fileFailed(removingThePreset);
    // A preset that was never stored leaves the file alone.
    const int index = stored->indexOfProgram(program.getName());
    if (index >= 0)
    {
        // The same choice made with the file's own index, so that the current program is not the
        // one removed.
        stored->setCurrentProgramIndex(index > 0 ? index - 1 : 1);
        stored->removeProgram(index);
        if (!write(*stored, fileOf(bank.getName())))
            return fileFailed(removingThePreset);
    }

    // Moves off the preset before it is removed, so the current program stays valid. Selecting
    // also applies the neighbour to the units and clears the edit history.
    processor.selectProgram(next, false);
    processor.changeProgramStructure([&bank, removed] { bank.removeProgram(removed); });
    return done();
}

BankCommandOutcome BankFileCommands::addBank(const String& typedName)
{
    const String name = trimTypedName(typedName);
    if (name.isEmpty())
        return refused(String("Bank name cannot be empty."));
    auto& banks = processor.getBanks();
    // A file of that name belongs to another bank, loaded under a name of the same file or stored
    // by another instance.
    const Vantor::File file = fileOf(name);
    if (banks.containsBank(name) || file.exists())
        return duplicateBank(name);

    Vantor::ProgramBank& bank = currentBank();
    const Vantor::Program current = copyKeepingHostChangesOut(*bank.getCurrentProgram());
    // The new bank starts with one program, a copy of the current one under the same name, and
    // takes over the current bank's descriptor.
    const Vantor::ProgramBank added(name, Vantor::Program(current.getName(), current), bank.getDescriptor());
    if (!write(added, file))
        return fileFailed(savingTheBank);

    // Its one program holds the values in effect: nothing to apply.
    const bool moveUnsaved = current.isUnsaved();
    processor.changeProgramStructure(
        [&banks, &bank, &added, moveUnsaved]
        {
            // A preset that was never stored moves to the new bank; a stored one stays in the old
            // bank too.
            if (moveUnsaved)
                bank.removeCurrentProgram();
            banks.storeBank(added, true);
        });
    processor.clearEditHistory();
    return done();
}

BankCommandOutcome BankFileCommands::renameBank(const String& typedName)
{
    Vantor::ProgramBank& bank = currentBank();
    const String name = trimTypedName(typedName);
    if (bank.isReadOnly() || name.isEmpty() || name.equalsIgnoreCase(bank.getName()))
        return stopped();
    if (processor.getBanks().containsBank(name))
        return duplicateBank(name);

    // Both paths are worked out now, while the bank still has its old name.
    const Vantor::File oldFile = fileOf(bank.getName());
    const Vantor::File newFile = fileOf(name);
    // Two names may give one file; then it is rewritten in place and never deleted.
    const bool sameFile = oldFile.getPath() == newFile.getPath();
    if (!sameFile && newFile.exists())
        return duplicateBank(name);

    // Kept aside because the bank in memory is later overwritten with the stored one, which lacks
    // the unsaved edits.
    const Vantor::Program edited = copyKeepingHostChangesOut(*bank.getCurrentProgram());
    Vantor::ProgramBank reloaded = copyKeepingHostChangesOut(bank);
    if (oldFile.exists())
    {
        // An unreadable file, or one that holds another bank, ends the rename here, before
        // anything is written or deleted.
        if (readBankFile(oldFile, reloaded) != BankFileReading::read || !reloaded.hasSameName(bank))
            return fileFailed(savingTheBank);
    }
    else
    {
        processor.changeProgramStructure([this, &bank] { processor.upgradeBank(bank); });
        reloaded = bank;
    }

    // Two copies are needed: this one goes to the file with its first program current, while
    // reloaded later replaces the bank in memory.
    Vantor::ProgramBank renamed(reloaded);
    renamed.setName(name);
    processor.upgradeBank(renamed);
    renamed.setCurrentProgramIndex(0);
    if (!write(renamed, newFile))
        return fileFailed(savingTheBank);
    // The old file goes only after the new one is written, so the bank is on disk throughout. If
    // it cannot be deleted, the new file is taken away again, or the bank would be there twice.
    if (!sameFile && oldFile.deleteFile().failed())
    {
        newFile.deleteFile();
        return fileFailed(savingTheBank);
    }

    // The bank as stored under its new name, with the current preset still current and edited.
    processor.changeProgramStructure(
        [&bank, &reloaded, &edited, &name]
        {
            // Assigned in place and finished within one structure change, so host threads do not
            // meet the bank with the wrong preset current.
            bank = reloaded;
            bank.setName(name);
            const int index = bank.indexOfProgram(edited.getName());
            // The current preset is not in the stored bank, for instance because it was never
            // saved. It is added as the current one and marked modified again if it was.
            if (index < 0)
            {
                bank.storeProgram(edited, true);
                if (edited.isModified())
                    bank.getCurrentProgram()->setModified();
                return;
            }
            bank.setCurrentProgramIndex(index);
            // Lays the unsaved edits over the stored preset, so the rename does not lose them.
            bank.getProgram(index)->copyValuesFrom(edited);
        });
    return done();
}

bool BankFileCommands::canRemoveBank() const
{
    // The last bank must stay, since the processor uses the current bank without checking for
    // null.
    return !currentBank().isReadOnly() && processor.getBanks().getNumBanks() > 1;
}

BankCommandOutcome BankFileCommands::removeBank()
{
    if (!canRemoveBank())
        return stopped();
    auto& banks = processor.getBanks();
    // Deleted before memory changes, so on failure the bank stays loaded and selected.
    if (fileOf(currentBank().getName()).deleteFile().failed())
        return fileFailed(deletingTheBank);

    const int removed = banks.getCurrentBankIndex();
    // Another bank is selected and applied before the removal, so the current one is never the
    // bank that goes: removing 2 selects 1, and removing 0 also selects 1.
    processor.selectBank(removed > 0 ? removed - 1 : 1);
    processor.changeProgramStructure([&banks, removed] { banks.removeBank(removed); });
    return done();
}
