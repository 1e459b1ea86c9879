#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The whole test program runs with HOME, TMPDIR and the XDG folders inside one temporary folder
// (the product's folders are made once per process, so they cannot move between tests). The
// previous environment comes back and the folder is removed at the end.
namespace BanksFolderTestHome
{

// The temporary home; its Documents folder is the user's documents folder.
const std::string& getHome();
std::string getDocuments();

// Removes everything under the documents folder, so each test starts without a bank folder.
void emptyDocuments();

} // namespace BanksFolderTestHome

// A test around one folder of bank files, which it reads and writes as raw bytes.
class BankFilesTest : public ::testing::Test
{
protected:
    std::string path(const std::string& name) const { return folder + "/" + name; }
    static std::string read(const std::string& name);
    static void write(const std::string& name, const std::string& content);
    // The names in the folder, sorted.
    std::vector<std::string> entries() const;

    std::string folder;
};
