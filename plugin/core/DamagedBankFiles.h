#pragma once

#include "foundation/File.h"
#include "foundation/String.h"
#include "framework/ApplicationDescriptor.h"
#include "framework/Program.h"
#include "plugin/core/BanksFolder.h"

#include <vector>

// A bank file that could not be read as a bank, and the name it was given beside it.
struct SetAsideBankFile
{
    Vantor::File original;
    Vantor::File setAside;
};

// Moves every ".bank" entry of the bank folder that is damaged (see readBankFile) aside in the
// same folder, as "<name>.<timeStamp>.damaged" ("-2", "-3", ... added when that is taken): nothing
// is deleted or overwritten, and the user can still open what was there. Files that merely cannot
// be opened stay. Holds the folder's lock, like the factory bank installation that follows it, so
// that a factory bank set aside here comes back fresh and a fresh one is never taken for damaged.
std::vector<SetAsideBankFile> setAsideDamagedBankFiles(BanksFolder& banksFolder, const Vantor::Program& prototype,
                                                       const Vantor::ApplicationDescriptor& descriptor,
                                                       const Vantor::String& timeStamp);
