/*
 * Gives the command tests a ProgramEditing that works on real banks but replaces the processor's
 * side effects with counters. Commands reach the banks through getBanks and change them through
 * changeProgramStructure, which holds the writer side of the guard, while storeFromAnotherThread
 * takes the reader side as a host thread would. The helpers build presets and banks, put them into
 * memory and files, and read them back for comparison. A test has to install a bank before it uses
 * current() or a selection, since SetUp leaves the banks as constructed.
 */
#pragma once

#include "foundation/JSON.h"
#include "plugin/core/BankLoading.h"
#include "plugin/core/BanksFolder.h"
#include "plugin/core/ImpulseResponseCabinetMap.h"
#include "plugin/core/PluginProperties.h"
#include "plugin/core/ProcessorParameters.h"
#include "plugin/core/ProgramEditing.h"
#include "plugin/core/ProgramMigration.h"
#include "plugin/core/ProgramStructureGuard.h"
#include "tests/foundation/FileTestFolder.h"

#include <atomic>
#include <initializer_list>
#include <string>
#include <vector>

// The bank and preset commands on a processor of their own: the banks, the structure guard the
// processor's parameter listener enters (selections change their indices inside it, as the
// processor's do), and counts of what the processor was asked to do. Bank
// files live in the test's folder "banks"; presets are told apart by their "Amp1 Gain".
class BankCommandRig : public FileTestFolder, public ProgramEditing
{
protected:
    static constexpr int gain = ProcessorParameters::ampControl(1, ProcessorParameters::ampGain);

    void SetUp() override
    {
        // The base goes first, because the "banks" folder is made inside the folder it sets up.
        FileTestFolder::SetUp();
        fillImpulseResponseCabinetMap(cabinets);
        makeFolder("banks");
    }

    Vantor::ProgramBankAggregator& getBanks() override { return banks; }

    void changeProgramStructure(const std::function<void()>& change) override
    {
        // Held until change() has returned, so the whole change counts as one structure change to
        // the readers.
        const ProgramStructureGuard::ScopedWriter writer(structure);
        change();
    }

    void selectProgram(int index, bool force) override
    {
        // An index out of range is ignored even with force. Force only lets the preset that is
        // already current be selected again, which otherwise does nothing and counts nothing.
        Vantor::ProgramBank& bank = *banks.getCurrentBank();
        if (index < 0 || index >= bank.getNumPrograms() || (!force && index == bank.getCurrentProgramIndex()))
            return;
        changeProgramStructure([&bank, index] { bank.setCurrentProgramIndex(index); });
        applied();
    }

    void selectBank(int index) override
    {
        // Unlike selectProgram there is no force: choosing the current bank again neither applies
        // nor clears anything.
        if (index < 0 || index >= banks.getNumBanks() || index == banks.getCurrentBankIndex())
            return;
        changeProgramStructure([this, index] { banks.setCurrentBankIndex(index); });
        applied();
    }

    void upgradeBank(Vantor::ProgramBank& bank) override
    {
        ::upgradeBank(bank, cabinets, PluginProperties::getInstance().getVersionNumber());
    }

    void clearEditHistory() override { ++historyClears; }

    // What the processor's parameter listener does with a host change from another thread.
    void storeFromAnotherThread(float value)
    {
        // A store that is not let in is dropped, not retried. The bank and program are looked up
        // only after entry, so no pointer from before a structure change is used.
        const ProgramStructureGuard::ScopedReader reader(structure);
        if (!reader.entered())
            return;
        if (Vantor::ProgramBank* bank = banks.getCurrentBank())
            if (Vantor::Program* program = bank->getCurrentProgram())
                program->setParameterValue(gain, value);
    }

    Vantor::Program preset(const char* name, float gainValue) const
    {
        Vantor::Program program(Vantor::String(name), prototype);
        program.setParameterValue(gain, gainValue);
        // Makes the gain just set the stored value; without it the preset would start out as an
        // edited one.
        program.commit();
        return program;
    }

    // A bank of presets named as given, their gains 0.1, 0.2, 0.3, ...
    Vantor::ProgramBank bank(const char* name, std::initializer_list<const char*> presets) const
    {
        Vantor::ProgramBank made(Vantor::String(name), prototype, PluginProperties::getInstance());
        // A new bank comes with a program of its own, which would otherwise stand before the named
        // presets.
        made.removeProgram(0);
        float value = 0.0f;
        for (const char* presetName : presets)
            made.storeProgram(preset(presetName, value += 0.1f), false);
        made.setCurrentProgramIndex(0);
        return made;
    }

    // Into memory, and with its file unless told otherwise; the first bank installed is current.
    void install(const Vantor::ProgramBank& made, bool withFile = true)
    {
        // Memory and file are written separately, so a test can leave the file out. The bank "a:b"
        // goes to "banks/a_b.bank".
        banks.storeBank(made, false);
        if (withFile)
            writeFile("banks/" + makeLegalBankFileName(made.getName()).toStdString() + ".bank", jsonOf(made));
    }

    static std::string jsonOf(const Vantor::ProgramBank& made)
    {
        Vantor::Variant json(Vantor::Variant::Type::Object);
        made.toVariant(json);
        return Vantor::JSON::toString(json).toStdString();
    }

    Vantor::File folderFile() const { return Vantor::File(Vantor::String(path("banks").c_str())); }
    std::string bankPath(const char* bankName) const
    {
        // Takes the path from the same function the code under test uses, so two names that share
        // a file also share it here.
        return getBankFile(folderFile(), Vantor::String(bankName)).getPath().toStdString();
    }
    std::string fileText(const char* bankName) const { return readFile(bankPath(bankName)); }
    bool hasFile(const char* bankName) const { return std::filesystem::exists(bankPath(bankName)); }

    // The bank its file holds now.
    Vantor::ProgramBank stored(const char* bankName) const
    {
        // The name "?" is only there until the file is read. A failed read is reported without
        // ending the test, since a function that returns a value cannot use the ASSERT macros.
        Vantor::ProgramBank read(Vantor::String("?"), prototype, PluginProperties::getInstance());
        EXPECT_EQ(readBankFile(getBankFile(folderFile(), Vantor::String(bankName)), read), BankFileReading::read)
            << bankName;
        return read;
    }

    static std::vector<std::string> names(const Vantor::ProgramBank& of)
    {
        std::vector<std::string> result;
        for (int i = 0; i < of.getNumPrograms(); ++i)
            result.push_back(of.getProgram(i)->getName().toStdString());
        return result;
    }

    static float gainOf(const Vantor::ProgramBank& of, const char* presetName)
    {
        const int index = of.indexOfProgram(Vantor::String(presetName));
        // A missing preset gives -1, which none of the test gains equals, so a comparison fails
        // instead of reading a wrong preset.
        return index >= 0 ? of.getProgram(index)->getParameterValue(gain) : -1.0f;
    }

    // Both references need a current bank and preset, and should be fetched again after a command,
    // which may have replaced what they refer to.
    Vantor::ProgramBank& current() { return *banks.getCurrentBank(); }
    Vantor::Program& currentPreset() { return *current().getCurrentProgram(); }
    void select(const char* bankName)
    {
        // Goes past selectBank and applied(), so tests can set the scene without moving the two
        // counters.
        changeProgramStructure([this, bankName]
                               { banks.setCurrentBankIndex(banks.indexOfBank(Vantor::String(bankName))); });
    }

    void applied()
    {
        // A selection raises both counters. A command that only clears the history raises
        // historyClears alone, which lets tests tell the two apart.
        ++applications;
        clearEditHistory();
    }

    const Vantor::Program prototype = ProcessorParameters::createPrototypeProgram();
    ImpulseResponseCabinetMap cabinets{ 16, 0.75f };
    Vantor::ProgramBankAggregator banks{ PluginProperties::getInstance() };
    ProgramStructureGuard structure;
    int applications = 0;
    int historyClears = 0;
};
