/*
 * Owns copies of banks and keeps their names unique ignoring case, with a plain index marking the
 * current bank. Storing a bank and reading the JSON form both look the name up before adding, and
 * the bank already held under that name stays. The index may lie outside the list, so it is
 * checked on use.
 */
#include "framework/ProgramBankAggregator.h"

#include "framework/NamedCollections.h"

namespace Vantor
{

ProgramBankAggregator::ProgramBankAggregator(const ApplicationDescriptor& applicationDescriptor)
    : descriptor(&applicationDescriptor)
{
}

ProgramBankAggregator::~ProgramBankAggregator() = default;

ProgramBank* ProgramBankAggregator::getBank(int index) const
{
    return index >= 0 && index < banks.size() ? banks[index] : nullptr;
}

ProgramBank* ProgramBankAggregator::getCurrentBank() const
{
    return getBank(currentBankIndex);
}

int ProgramBankAggregator::indexOfBank(const String& name) const
{
    return NamedCollections::indexOfName(banks, name);
}

bool ProgramBankAggregator::containsBank(const String& name) const
{
    return indexOfBank(name) >= 0;
}

void ProgramBankAggregator::storeBank(const ProgramBank& bank, bool select)
{
    const int index = indexOfBank(bank.getName());

    if (index >= 0)
    {
        if (select)
            currentBankIndex = index;
        return;
    }

    banks.add(new ProgramBank(bank));

    // The first bank stored becomes current even without select, as the index starts at -1.
    if (select || currentBankIndex == -1)
        currentBankIndex = banks.size() - 1;
}

void ProgramBankAggregator::removeBank(int index)
{
    if (index < 0 || index >= banks.size())
        return;

    banks.remove(index);

    // With bank 2 current, removing 0 gives 1, still the same bank, while removing 3 leaves 2.
    if (index < currentBankIndex)
        --currentBankIndex;
}

void ProgramBankAggregator::clear()
{
    banks.clear();
}

void ProgramBankAggregator::toVariant(Variant& out) const
{
    NamedVariantArray& members = NamedCollections::objectMembers(out);
    members.setValue("Program Banks", NamedCollections::formsOf(banks));
    members.setValue("Default Program Bank", Variant(currentBankIndex));
}

Result ProgramBankAggregator::fromVariant(const Variant& json)
{
    if (!json.isObject())
        return Result::fail("JSON root is not an Object.");

    const Variant& bankValues = json.getObjectRef().getValue("Program Banks");
    if (!bankValues.isArray())
        return Result::fail("Program Banks not found.");

    // Cleared only once the form has passed both checks, so a refused form keeps the old banks,
    // and before the loop, so containsBank compares only with banks just read.
    banks.clear();

    NamedCollections::forEachNamedForm(bankValues.getArrayRef(),
                                       [&](const Variant& element)
                                       {
                                           // The name is a passing one that a successful
                                           // fromVariant replaces. A bank of another application
                                           // fails there on the application name and is skipped.
                                           ProgramBank bank(String("Default"), *descriptor);
                                           if (bank.fromVariant(element, nullptr).wasOk() &&
                                               !containsBank(bank.getName()))
                                               banks.add(new ProgramBank(bank));
                                       });

    const Variant& defaultBank = json.getObjectRef().getValue("Default Program Bank");
    currentBankIndex = NamedCollections::storedIndexWithin(defaultBank, banks.size());
    return Result::ok();
}

} // namespace Vantor
