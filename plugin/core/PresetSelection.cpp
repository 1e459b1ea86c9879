#include "plugin/core/PresetSelection.h"

PresetSelection::PresetSelection(ProgramEditing& editing) : processor(editing) {}

Vantor::ProgramBank* PresetSelection::currentBank() const
{
    return processor.getBanks().getCurrentBank();
}

bool PresetSelection::currentIsUnsaved() const
{
    const Vantor::ProgramBank* bank = currentBank();
    return bank != nullptr && bank->getCurrentProgram() != nullptr && bank->getCurrentProgram()->isUnsaved();
}

void PresetSelection::revertCurrent()
{
    if (Vantor::Program* program = currentBank()->getCurrentProgram())
        processor.changeProgramStructure([program] { program->revertToSaved(true); });
}

void PresetSelection::choosePreset(int index)
{
    Vantor::ProgramBank* bank = currentBank();
    if (bank == nullptr || index < 0 || index >= bank->getNumPrograms() || index == bank->getCurrentProgramIndex())
        return;
    if (!currentIsUnsaved())
    {
        revertCurrent();
        processor.selectProgram(index, false);
        return;
    }
    const int left = bank->getCurrentProgramIndex();
    processor.selectProgram(index, false);
    // The removal keeps the index on the program just chosen.
    processor.changeProgramStructure([bank, left] { bank->removeProgram(left); });
}

void PresetSelection::chooseBank(int index)
{
    Vantor::ProgramBank* bank = currentBank();
    auto& banks = processor.getBanks();
    if (bank == nullptr || index < 0 || index >= banks.getNumBanks() || index == banks.getCurrentBankIndex())
        return;
    // A bank never loses its last program: selecting it again must find one to apply.
    if (currentIsUnsaved() && bank->getNumPrograms() > 1)
        processor.changeProgramStructure([bank] { bank->removeCurrentProgram(); });
    else
        revertCurrent();
    processor.selectBank(index);
}

int PresetSelection::previousIndex() const
{
    const Vantor::ProgramBank* bank = currentBank();
    const int current = bank->getCurrentProgramIndex();
    return current > 0 ? current - 1 : bank->getNumPrograms() - 1;
}

int PresetSelection::nextIndex() const
{
    const Vantor::ProgramBank* bank = currentBank();
    const int current = bank->getCurrentProgramIndex();
    return current < bank->getNumPrograms() - 1 ? current + 1 : 0;
}

void PresetSelection::reset()
{
    revertCurrent();
    processor.selectProgram(currentBank()->getCurrentProgramIndex(), true);
}

void PresetSelection::paste(const Vantor::Program& source)
{
    if (Vantor::Program* program = currentBank()->getCurrentProgram())
        processor.changeProgramStructure([program, &source] { program->copyValuesFrom(source); });
    processor.selectProgram(currentBank()->getCurrentProgramIndex(), true);
}
