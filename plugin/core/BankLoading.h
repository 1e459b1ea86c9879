#pragma once

#include "foundation/File.h"
#include "framework/ApplicationDescriptor.h"
#include "framework/Program.h"
#include "framework/ProgramBankAggregator.h"

// What reading one bank file gave: a bank; nothing, because the file could not be opened (it
// vanished, or is not ours to read); or nothing, because the entry is no bank: a folder, more bytes
// than any bank holds, not UTF-8, not JSON, or refused by the bank reader.
enum class BankFileReading
{
    read,
    unreadable,
    damaged
};

BankFileReading readBankFile(const Vantor::File& file, Vantor::ProgramBank& bank);

// No bank file comes near this size; a larger one is taken for damaged rather than read.
constexpr int64_t maximumBankFileBytes = 16LL * 1024 * 1024;

// The product's own bank, current after loading when it is there.
const Vantor::String& getProductBankName();

// Loads every readable ".bank" file of folder (case-insensitive name order, folders
// first) into the aggregator, each bank built from the prototype; a file that cannot
// be read, is not UTF-8 or JSON, or is refused by the bank reader is passed over, and
// a bank whose name is already held is dropped. Makes the product's bank current, or
// adds a bank "Default" (one program from the prototype) and makes it current when
// the product's bank or the folder is missing.
void loadBankFiles(Vantor::ProgramBankAggregator& aggregator, const Vantor::File& folder,
                   const Vantor::Program& prototype, const Vantor::ApplicationDescriptor& descriptor);
