/*
 * Points the process's home, temporary and XDG folders into a temporary folder before the first
 * test runs, and supplies the raw file helpers of BankFilesTest. Registration happens during
 * static initialisation, but the folder and the environment variables are only set when GoogleTest
 * calls SetUp().
 */
#include "tests/plugin/core/BanksFolderTestHome.h"

#include "tests/foundation/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace BanksFolderTestHome
{

namespace
{

// Empty until SetUp() has run, so the paths built from it are of use only inside running tests,
// not in static initialisers.
std::string home;

class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        folders = std::make_unique<TemporaryUserFolders>("vantor-banks");
        home = folders->getRoot();
        // Returns before the environment is touched; GoogleTest then runs no tests.
        ASSERT_FALSE(home.empty());

        std::filesystem::create_directories(home + "/tmp");
        std::filesystem::create_directories(home + "/share");
        setenv("HOME", home.c_str(), 1);
        setenv("TMPDIR", (home + "/tmp").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        setenv("XDG_DATA_DIRS", (home + "/share").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", getDocuments().c_str(), 1);
    }

    void TearDown() override { folders.reset(); }

private:
    std::unique_ptr<TemporaryUserFolders> folders;
};

// GoogleTest owns and deletes the environment; the variable exists so that the call runs before
// main().
const ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace

const std::string& getHome()
{
    return home;
}

std::string getDocuments()
{
    return home + "/Documents";
}

void emptyDocuments()
{
    std::error_code ignored;
    std::filesystem::remove_all(getDocuments(), ignored);
}

} // namespace BanksFolderTestHome

std::string BankFilesTest::read(const std::string& name)
{
    // Binary mode keeps "\r\n" as it is. A file that can't be opened reads as an empty string.
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BankFilesTest::write(const std::string& name, const std::string& content)
{
    std::ofstream(name, std::ios::binary) << content;
}

std::vector<std::string> BankFilesTest::entries() const
{
    std::vector<std::string> names;
    // The iteration order is unspecified, hence the sort. Hidden files count too, so leftover
    // temporary files show up in comparisons.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
