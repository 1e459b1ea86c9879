#pragma once

#include "framework/ProgramBank.h"
#include "framework/ProgramBankAggregator.h"

#include <functional>

// What the editor's bank and preset commands need of the processor: its banks, the selection that
// applies a program, the upgrade of a bank read back from its file and the edit history.
//
// Threads: message thread only. Host parameter changes may store into the current program from
// any thread meanwhile, so a change that adds, removes or replaces banks or programs runs inside
// changeProgramStructure, which keeps those stores out while it runs (they are dropped, never
// waited for). Selections must run outside it: applying a program sets parameters itself.
class ProgramEditing
{
public:
    virtual ~ProgramEditing() = default;

    virtual Vantor::ProgramBankAggregator& getBanks() = 0;
    virtual void changeProgramStructure(const std::function<void()>& change) = 0;
    // Sets the current bank's current program and applies it, when forced or when it is another
    // one; an index outside the bank changes nothing.
    virtual void selectProgram(int index, bool force) = 0;
    // Makes another bank current and applies its current program.
    virtual void selectBank(int index) = 0;
    // Brings every program to the current parameter layout and stamps the bank's version.
    virtual void upgradeBank(Vantor::ProgramBank& bank) = 0;
    virtual void clearEditHistory() = 0;
};
