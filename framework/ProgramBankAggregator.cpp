#include "framework/ProgramBankAggregator.h"

namespace Vantor {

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
    if (name.isNull())
        return -1;

    for (int i = 0; i < banks.size(); ++i)
        if (banks[i]->getName().equalsIgnoreCase(name))
            return i;

    return -1;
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

    if (select || currentBankIndex == -1)
        currentBankIndex = banks.size() - 1;
}

void ProgramBankAggregator::removeBank(int index)
{
    if (index < 0 || index >= banks.size())
        return;

    banks.remove(index);

    if (index < currentBankIndex)
        --currentBankIndex;
}

void ProgramBankAggregator::clear()
{
    banks.clear();
}

void ProgramBankAggregator::toVariant(Variant& out) const
{
    if (! out.isObject())
        out = Variant(Variant::Type::Object);

    Array<Variant> bankValues(banks.size());
    for (int i = 0; i < banks.size(); ++i)
    {
        Variant bank;
        banks[i]->toVariant(bank);
        bankValues.add(bank);
    }

    out.getObjectRef().setValue("Program Banks", Variant(bankValues));
    out.getObjectRef().setValue("Default Program Bank", Variant(currentBankIndex));
}

Result ProgramBankAggregator::fromVariant(const Variant& json)
{
    if (! json.isObject())
        return Result::fail("JSON root is not an Object.");

    const Variant& bankValues = json.getObjectRef().getValue("Program Banks");
    if (! bankValues.isArray())
        return Result::fail("Program Banks not found.");

    banks.clear();

    const Array<Variant>& elements = bankValues.getArrayRef();
    for (int i = 0; i < elements.size(); ++i)
    {
        const Variant& element = elements[i];
        if (! element.isObject() || ! element.getObjectRef().hasName("Name"))
            continue;

        ProgramBank bank(String("Default"), *descriptor);
        if (bank.fromVariant(element, nullptr).wasOk() && ! containsBank(bank.getName()))
            banks.add(new ProgramBank(bank));
    }

    const Variant& defaultBank = json.getObjectRef().getValue("Default Program Bank");
    const int storedIndex = defaultBank.isInt() ? defaultBank.getInt() : 0;
    currentBankIndex = banks.isEmpty() ? -1
                       : storedIndex < 0 ? 0
                       : storedIndex >= banks.size() ? banks.size() - 1
                                                     : storedIndex;
    return Result::ok();
}

} // namespace Vantor
