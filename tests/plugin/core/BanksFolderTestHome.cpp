#include "tests/plugin/core/BanksFolderTestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

namespace BanksFolderTestHome {

namespace {

const char* const variables[] = { "HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                                  "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR" };

std::string home;

class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* outer = std::getenv("TMPDIR");
        std::string pattern = std::string(outer != nullptr && outer[0] == '/' ? outer : "/tmp") + "/vantor-banks-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home = std::filesystem::canonical(pattern).string();

        for (const char* name : variables)
        {
            const char* value = std::getenv(name);
            saved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }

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

    void TearDown() override
    {
        for (const auto& [name, value] : saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());

        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

private:
    std::map<std::string, std::optional<std::string>> saved;
};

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
