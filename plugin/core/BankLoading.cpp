/*
 * Turns the bank files of a folder into banks held by the aggregator and chooses the current one.
 * loadBankFiles lists and sorts the folder, then hands each ".bank" entry to readBankFile together
 * with a bank already built from the prototype, and stores that bank only when the answer is read.
 * The choice comes last, because the product's bank can only be looked up once the files are in.
 */
#include "plugin/core/BankLoading.h"

#include "foundation/Array.h"
#include "foundation/FileInputStream.h"
#include "foundation/JSON.h"

namespace
{
const char* const defaultBankName = "Default";

void storeDefaultBank(Vantor::ProgramBankAggregator& aggregator, const Vantor::Program& prototype,
                      const Vantor::ApplicationDescriptor& descriptor)
{
    aggregator.storeBank(Vantor::ProgramBank(defaultBankName, prototype, descriptor), true);
}
} // namespace

BankFileReading readBankFile(const Vantor::File& file, Vantor::ProgramBank& bank)
{
    // Only regular files are opened: a folder or a device named like a bank is not one.
    if (!file.existsAsFile())
        return file.isDirectory() ? BankFileReading::damaged : BankFileReading::unreadable;
    // Checked before the file is opened, so an oversized file costs no memory. Exactly 16 MiB
    // still passes.
    if (file.getSize() > maximumBankFileBytes)
        return BankFileReading::damaged;
    Vantor::FileInputStream stream(file);
    if (stream.getStatus().failed())
        return BankFileReading::unreadable;
    if (!stream.isValidUTF8())
        return BankFileReading::damaged;
    Vantor::Variant json(Vantor::Variant::Type::Object);
    if (Vantor::JSON::parse(stream.readEntireStreamAsString(), json).failed())
        return BankFileReading::damaged;
    // The bank is first touched here, so after an earlier return it is still as the caller built
    // it.
    return bank.fromVariant(json, nullptr).wasOk() ? BankFileReading::read : BankFileReading::damaged;
}

const Vantor::String& getProductBankName()
{
    static const Vantor::String name("Tavish Orrin");
    return name;
}

void loadBankFiles(Vantor::ProgramBankAggregator& aggregator, const Vantor::File& folder,
                   const Vantor::Program& prototype, const Vantor::ApplicationDescriptor& descriptor)
{
    if (!folder.exists())
    {
        storeDefaultBank(aggregator, prototype, descriptor);
        return;
    }

    Vantor::Array<Vantor::File> entries(16);
    for (Vantor::DirectoryIterator children = folder.iterateChildren(); children.hasNext();)
        entries.add(children.next());
    // The upper bound is the last index, which would be -1 for an empty folder.
    if (entries.size() >= 2)
        entries.quickSort(Vantor::File::CaseInsensitiveTypeAndNameComparator::getInstance(), 0, entries.size() - 1,
                          true);

    const Vantor::String bankExtension(".bank");
    for (int i = 0; i < entries.size(); ++i)
    {
        if (entries[i].getFileExtension(true) != bankExtension)
            continue;
        // Built anew for each file, so nothing of one file carries over into the next.
        Vantor::ProgramBank bank(defaultBankName, prototype, descriptor);
        if (readBankFile(entries[i], bank) == BankFileReading::read)
            aggregator.storeBank(bank, false);
    }

    const int productBank = aggregator.indexOfBank(getProductBankName());
    if (productBank >= 0)
        aggregator.setCurrentBankIndex(productBank);
    else
        storeDefaultBank(aggregator, prototype, descriptor);
}
