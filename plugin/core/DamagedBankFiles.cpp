/*
 * Finds the damaged bank files of a folder and renames them out of the way, reporting each old and
 * new name. It runs in two passes under the folder's lock: readBankFile judges the entries first,
 * then setAside moves the damaged ones.
 */
#include "plugin/core/DamagedBankFiles.h"

#include "framework/ProgramBank.h"
#include "plugin/core/BankLoading.h"

#include <mutex>

namespace
{
constexpr int maximumNameAttempts = 100;

bool setAside(const Vantor::File& file, const Vantor::String& timeStamp, Vantor::File& target)
{
    const Vantor::String stem = file.getFileName(true) + "." + timeStamp;
    // Tries "<stem>.damaged", then "<stem>-2.damaged" and so on up to "<stem>-100.damaged".
    for (int attempt = 1; attempt <= maximumNameAttempts; ++attempt)
    {
        const Vantor::String suffix =
            attempt == 1 ? Vantor::String(".damaged") : Vantor::String("-") + attempt + ".damaged";
        target = file.getParentDirectory().getChildFile(stem + suffix);
        // The move itself refuses a taken name, so no other process can slip a file in between a
        // check and the move.
        if (file.moveWithoutReplacing(target).wasOk())
            return true;
        if (!target.exists())
            return false; // the move failed for another reason than a taken name
    }
    return false;
}
} // namespace

std::vector<SetAsideBankFile> setAsideDamagedBankFiles(BanksFolder& banksFolder, const Vantor::Program& prototype,
                                                       const Vantor::ApplicationDescriptor& descriptor,
                                                       const Vantor::String& timeStamp)
{
    // The mutex is not recursive, so the caller must not already hold it.
    const std::lock_guard<std::mutex> holder(banksFolder.getLock());
    std::vector<SetAsideBankFile> moved;
    const Vantor::File& folder = banksFolder.getFolder();
    if (!folder.isDirectory())
        return moved;

    const Vantor::String bankExtension(".bank");
    // Collected first and moved later, so that the renames do not change the folder while it is
    // being iterated.
    std::vector<Vantor::File> damaged;
    for (Vantor::DirectoryIterator children = folder.iterateChildren(); children.hasNext();)
    {
        const Vantor::File entry = children.next();
        // Only a scratch bank for the reader to fill; the verdict is what counts.
        Vantor::ProgramBank bank("", prototype, descriptor);
        if (entry.getFileExtension(true) == bankExtension && readBankFile(entry, bank) == BankFileReading::damaged)
            damaged.push_back(entry);
    }

    for (const Vantor::File& file : damaged)
    {
        Vantor::File target;
        // A file that could not be moved stays in place and is missing from the result.
        if (setAside(file, timeStamp, target))
            moved.push_back({ file, target });
    }
    return moved;
}
