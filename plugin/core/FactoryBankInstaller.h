#pragma once

#include "foundation/File.h"
#include "foundation/String.h"
#include "plugin/core/BanksFolder.h"

// Writes every missing factory bank into the bank folder while holding the folder's lock, so two
// processors constructed at once never write them together: "Tavish Orrin.bank", then
// "Orvo Duvaz.bank", then "Rowan Kestell.bank". Creates the folder (with its parents) when it is
// missing. A file already there, whatever it holds, counts as written and is never replaced.
// True when the folder is there and every file exists or was written; the first failure ends the
// installation and the files after it are not written.
bool installFactoryBanks(BanksFolder& banksFolder);

// True at once, writing nothing, when the file exists; otherwise writes the text byte for byte
// in one step (writeBankFile) and reports whether every byte arrived.
bool writeBankFileIfMissing(const Vantor::File& file, const Vantor::String& text);
