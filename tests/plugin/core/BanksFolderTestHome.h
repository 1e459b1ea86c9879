#pragma once

#include <string>

// The whole test program runs with HOME, TMPDIR and the XDG folders inside one temporary folder
// (the product's folders are made once per process, so they cannot move between tests). The
// previous environment comes back and the folder is removed at the end.
namespace BanksFolderTestHome {

// The temporary home; its Documents folder is the user's documents folder.
const std::string& getHome();
std::string getDocuments();

// Removes everything under the documents folder, so each test starts without a bank folder.
void emptyDocuments();

} // namespace BanksFolderTestHome
