#include "plugin/core/FactoryBankInstaller.h"

#include "plugin/core/FactoryBankTexts.h"

#include <mutex>

bool installFactoryBanks(BanksFolder& banksFolder)
{
    const std::lock_guard<std::mutex> holder(banksFolder.getLock());
    const Vantor::File& folder = banksFolder.getFolder();

    // Another process may make the folder between the test and the creation; only a folder that
    // still is not there is a failure.
    if (!folder.exists() && folder.createDirectory().failed() && !folder.isDirectory())
        return false;

    struct FactoryBank
    {
        const char* fileName;
        const char* text;
    };
    const FactoryBank banks[] = {
        { "Tavish Orrin.bank", artistBankText },
        { "Orvo Duvaz.bank", vendorBankText },
        { "Rowan Kestell.bank", secondArtistBankText },
    };

    for (const FactoryBank& bank : banks)
        if (!writeBankFileIfMissing(folder.getChildFile(Vantor::String(bank.fileName)), Vantor::String(bank.text)))
            return false;

    return true;
}

bool writeBankFileIfMissing(const Vantor::File& file, const Vantor::String& text)
{
    return file.exists() || writeBankFile(file, text);
}
