/*
 * Names the bank files, replaces them on disk and clears up after interrupted saves. A save claims
 * a uniquely named, locked temporary file beside the target, fills it and moves it over the
 * target, letting go of the lock only after that. removeAbandonedTemporaryFiles depends on the
 * same lock to tell a dead writer's file from one in use, and on makeTemporaryName and
 * isTemporaryName sharing one prefix and suffix.
 */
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
            // Control characters and DEL are refused; other characters, non-ASCII letters
            // included, stay as they are.
            return c < 0x20 || c == 0x7f;
    }
}

constexpr char temporaryPrefix[] = ".bank-";
constexpr char temporarySuffix[] = ".tmp";

// A name no other writer in this or another process picks at the same moment.
Vantor::String makeTemporaryName()
{
    static std::atomic<unsigned> counter{ 0 };
    // Drawn once per process to tell processes apart; the counter tells apart the saves within one
    // process, whatever their thread.
    static const unsigned long long processToken = std::random_device{}();
    // The name takes 6 + 16 + 1 + 8 + 4 = 35 characters and a terminator, so a longer prefix or
    // suffix still has some room here.
    char name[64];
    std::snprintf(name, sizeof(name), "%s%016llx-%08x%s", temporaryPrefix, processToken, counter.fetch_add(1),
                  temporarySuffix);
    return Vantor::String(name);
}

bool isTemporaryName(const std::string& name)
{
    const std::string prefix(temporaryPrefix), suffix(temporarySuffix);
    // The length test comes first: it keeps the suffix position from wrapping below zero and turns
    // away a bare ".bank-.tmp" with nothing between.
    return name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Creates the temporary file and locks it for as long as it is written, so that a start-up
// meanwhile does not take it for abandoned; one removed by a start-up before the lock was taken
// gives way to a fresh name.
int claimTemporaryFile(const Vantor::File& folder, Vantor::File& temporary)
{
    constexpr int attempts = 8;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        temporary = folder.getChildFile(makeTemporaryName());
        const char* const path = temporary.getPath().toRawUTF8();
        const int fd = Vantor::Platform::openForWriting(path);
        if (fd < 0)
            return -1;
        // A clean-up can remove the file between opening and locking it. The descriptor would then
        // lead to a file that no longer has this path, and the later rename would find nothing, so
        // the path is checked once the lock is held.
        if (Vantor::Platform::lockFile(fd, true) && Vantor::Platform::isFileAt(fd, path))
            return fd;
        Vantor::Platform::closeFile(fd);
    }
    return -1;
}

bool writeWholeFile(const Vantor::File& file, const Vantor::String& text)
{
    Vantor::FileOutputStream out(file, 16384);
    // A null text counts as empty and gives an empty file.
    const int64_t numBytes = text.isNull() ? 0 : text.getNumBytes(false);
    bool written = out.getStatus().wasOk() && out.clear().wasOk();
    written = written && (numBytes == 0 || out.write(text.toRawUTF8(), numBytes));
    // Flush and close stand before the && so that they run even after a failed write; a failure in
    // either makes the whole write fail.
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

    // Neighbours are looked up in this untouched copy. In "a..b" the first dot becomes '_' at
    // once, and the second would then no longer look like part of a run; with the copy the result
    // is "a__b". A single inner dot, as in "v1.2", stays.
    const std::u32string original = name;
    bool leading = true;
    for (size_t i = 0; i < name.size(); ++i)
    {
        const bool dot = original[i] == U'.';
        const bool inDotRun =
            dot && ((i > 0 && original[i - 1] == U'.') || (i + 1 < name.size() && original[i + 1] == U'.'));
        // Stays true only while every character so far has been a dot, so ".x" becomes "_x".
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

    Vantor::File temporary;
    // The temporary file goes into the target's own folder because a rename is atomic only within
    // one file system.
    const int claim = claimTemporaryFile(file.getParentDirectory(), temporary);
    const char* const temporaryPath = temporary.getPath().toRawUTF8();
    const bool replaced = claim >= 0 && writeWholeFile(temporary, text) &&
                          Vantor::Platform::replaceFileAtomically(temporaryPath, file.getPath().toRawUTF8());
    if (!replaced)
        temporary.deleteFile();
    // Closing gives up the lock, so it comes after the rename or the deletion; earlier, a clean-up
    // could take the finished file for abandoned and delete it before it was moved.
    if (claim >= 0)
        Vantor::Platform::closeFile(claim);
    return replaced;
}

int removeAbandonedTemporaryFiles(const Vantor::File& folder)
{
    int removed = 0;
    std::string name;
    for (Vantor::Platform::DirectoryReader reader(folder.getPath().toRawUTF8()); reader.nextName(name);)
    {
        if (!isTemporaryName(name))
            continue;
        const std::string path = std::string(folder.getPath().toRawUTF8()) + "/" + name;
        const int fd = Vantor::Platform::openForReading(path.c_str());
        if (fd < 0)
            continue;
        // A file whose lock cannot be had still has a writer and stays. The removal happens with
        // the lock held, so a writer that has just opened the file notices the loss in
        // claimTemporaryFile and picks another name.
        if (Vantor::Platform::lockFile(fd, false) && Vantor::Platform::removeFile(path.c_str()))
            ++removed;
        Vantor::Platform::closeFile(fd);
    }
    return removed;
}
