#pragma once

#include "foundation/File.h"
#include "foundation/String.h"
#include "foundation/Uncopyable.h"

#include <mutex>

// The folder every bank file lives in: the user's documents folder followed by
// "/Orvo/Sonorum/Tavish Orrin/Banks". Made on the first call (thread-safe), never changed, and
// nothing on disk is created by asking for it.
const Vantor::File& getBanksFolder();

// The bank folder paired with the lock that keeps the installation of the factory banks to one
// processor at a time. Only that installation takes the lock; listing and reading bank files do
// not need it.
class BanksFolder : public Vantor::Uncopyable
{
public:
    explicit BanksFolder(Vantor::File folder);

    // The process-wide record on the bank folder, made on the first call (thread-safe).
    static BanksFolder& getInstance();

    std::mutex& getLock() { return lock; }
    const Vantor::File& getFolder() const { return folder; }

private:
    std::mutex lock;
    const Vantor::File folder;
};

// The name a bank's file gets inside the bank folder: separators, control characters and the
// characters other systems refuse in file names become '_', as do leading dots and runs of dots
// (so neither "." nor ".." nor a hidden name can come out) and an empty name. Names read from files or typed by
// a user can therefore never reach outside the folder.
Vantor::String makeLegalBankFileName(const Vantor::String& bankName);

// The child of folder named by the bank's legal file name followed by ".bank".
Vantor::File getBankFile(const Vantor::File& folder, const Vantor::String& bankName);
Vantor::File getBankFile(const Vantor::String& bankName);

// Replaces the file's content by the text's bytes as they are (no byte-order mark, no line-end
// change) without ever leaving it half written: the text goes to a temporary file in the same
// folder, which is flushed, synced and renamed over the file. Any failure returns false and
// leaves the old file as it was and no temporary file behind. The temporary file is locked while it
// is written (the lock dies with the writer).
bool writeBankFile(const Vantor::File& file, const Vantor::String& text);

// Deletes the temporary files that writers killed mid-save left in the folder (those no writer
// holds locked any more) and nothing else; answers how many.
int removeAbandonedTemporaryFiles(const Vantor::File& folder);
