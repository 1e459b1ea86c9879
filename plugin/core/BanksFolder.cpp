#include "plugin/core/BanksFolder.h"

#include "foundation/FileOutputStream.h"
#include "foundation/Platform.h"

#include <atomic>
#include <cstdio>
#include <random>
#include <string>

namespace
{

bool isRefusedInFileNames(char32_t c)
{
    switch (c)
    {
        case U'/':
        case U'\\':
        case U':':
        case U'*':
        case U'?':
        case U'"':
        case U'<':
        case U'>':
        case U'|':
            return true;
        default:
            return c < 0x20 || c == 0x7f;
    }
}

// A name no other writer in this or another process picks at the same moment.
Vantor::String makeTemporaryName()
{
    static std::atomic<unsigned> counter{ 0 };
    static const unsigned long long processToken = std::random_device{}();
    char name[64];
    std::snprintf(name, sizeof(name), ".bank-%016llx-%08x.tmp", processToken, counter.fetch_add(1));
    return Vantor::String(name);
}

bool writeWholeFile(const Vantor::File& file, const Vantor::String& text)
{
    Vantor::FileOutputStream out(file, 16384);
    const int64_t numBytes = text.isNull() ? 0 : text.getNumBytes(false);
    bool written = out.getStatus().wasOk() && out.clear().wasOk();
    written = written && (numBytes == 0 || out.write(text.toRawUTF8(), numBytes));
    written = out.flush() && written;
    return out.close() && written;
}

} // namespace

const Vantor::File& getBanksFolder()
{
    static const Vantor::File folder(Vantor::File::getSpecialLocation(Vantor::File::userDocumentsDirectory).getPath() +
                                     "/Orvo/Sonorum/Tavish Orrin/Banks");
    return folder;
}

BanksFolder::BanksFolder(Vantor::File folderOfBanks) : folder(folderOfBanks) {}

BanksFolder& BanksFolder::getInstance()
{
    static BanksFolder instance(getBanksFolder());
    return instance;
}

Vantor::String makeLegalBankFileName(const Vantor::String& bankName)
{
    std::u32string name = bankName.isNull() ? std::u32string() : Vantor::String::decodeUTF8(bankName.toRawUTF8());

    const std::u32string original = name;
    bool leading = true;
    for (size_t i = 0; i < name.size(); ++i)
    {
        const bool dot = original[i] == U'.';
        const bool inDotRun =
            dot && ((i > 0 && original[i - 1] == U'.') || (i + 1 < name.size() && original[i + 1] == U'.'));
        leading = leading && dot;
        if (leading || inDotRun || isRefusedInFileNames(original[i]))
            name[i] = U'_';
    }

    if (name.empty())
        name.push_back(U'_');

    return Vantor::String::fromStdString(Vantor::String::encodeUTF8(name));
}

Vantor::File getBankFile(const Vantor::File& folder, const Vantor::String& bankName)
{
    return folder.getChildFile(makeLegalBankFileName(bankName) + ".bank");
}

Vantor::File getBankFile(const Vantor::String& bankName)
{
    return getBankFile(getBanksFolder(), bankName);
}

bool writeBankFile(const Vantor::File& file, const Vantor::String& text)
{
    if (file.getPath().isNullOrEmpty())
        return false;

    const Vantor::File temporary = file.getParentDirectory().getChildFile(makeTemporaryName());

    if (!writeWholeFile(temporary, text) ||
        !Vantor::Platform::replaceFileAtomically(temporary.getPath().toRawUTF8(), file.getPath().toRawUTF8()))
    {
        temporary.deleteFile();
        return false;
    }

    return true;
}
