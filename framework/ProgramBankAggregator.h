#pragma once

#include "foundation/JSON.h"
#include "foundation/OwnedPointersArray.h"
#include "framework/ApplicationDescriptor.h"
#include "framework/ProgramBank.h"

namespace Vantor
{

// Every bank of an application, in insertion order, with a current bank. Never holds two banks
// whose names differ only in letter case. Not synchronised.
class ProgramBankAggregator : public JSON::Convertible
{
public:
    explicit ProgramBankAggregator(const ApplicationDescriptor& descriptor);
    ProgramBankAggregator(const ProgramBankAggregator&) = delete;
    ProgramBankAggregator& operator=(const ProgramBankAggregator&) = delete;
    ~ProgramBankAggregator() override;

    int getNumBanks() const { return banks.size(); }
    // Null for an index outside the banks.
    ProgramBank* getBank(int index) const;
    // -1 until a bank is stored or an index set.
    int getCurrentBankIndex() const { return currentBankIndex; }
    // Stored as given; getCurrentBank checks it.
    void setCurrentBankIndex(int index) { currentBankIndex = index; }
    // Null while the current index lies outside the banks.
    ProgramBank* getCurrentBank() const;

    // Ignoring case; -1 for a null name or none.
    int indexOfBank(const String& name) const;
    bool containsBank(const String& name) const;

    // Adds a copy unless a bank of that name (ignoring case) is held, which then stays as it is.
    // With select, or when there was no current bank, the stored or found bank becomes current.
    void storeBank(const ProgramBank& bank, bool select);
    // Destroys one bank; the current index keeps pointing at the same bank. The current bank
    // itself should be deselected first. An index outside the banks changes nothing.
    void removeBank(int index);
    // Destroys every bank; the current index stays as it was.
    void clear();

    // "Program Banks" (each in bank file form) and "Default Program Bank".
    void toVariant(Variant& out) const override;
    // Replaces every bank by those read (each made from the descriptor, without listener); the
    // first of banks with the same name wins and unreadable ones are skipped. The current index
    // is brought into the banks read (-1 when none was read).
    Result fromVariant(const Variant& json) override;

private:
    OwnedPointersArray<ProgramBank> banks{ 16 };
    int currentBankIndex = -1;
    const ApplicationDescriptor* descriptor;
};

} // namespace Vantor
