#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

// Gives each test its own folder and points HOME, XDG_* and TMPDIR into it (XDG_DOCUMENTS_DIR
// and XDG_RUNTIME_DIR are unset), so nothing touches the real home; the previous environment
// and working folder come back afterwards.
class FileTestFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* outer = std::getenv ("TMPDIR");
        std::string pattern = std::string (outer != nullptr && outer[0] == '/' ? outer : "/tmp") + "/vantor-io-XXXXXX";
        ASSERT_NE (mkdtemp (pattern.data()), nullptr);
        root = std::filesystem::canonical (pattern).string();
        previousWorkingFolder = std::filesystem::current_path();

        for (const char* name : { "HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CACHE_HOME",
                                  "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR" })
        {
            const char* value = std::getenv (name);
            saved[name] = value != nullptr ? std::optional<std::string> (value) : std::nullopt;
            unsetenv (name);
        }

        makeFolder ("home");
        makeFolder ("tmp");
        makeFolder ("share");
        setenv ("HOME", path ("home").c_str(), 1);
        setenv ("TMPDIR", path ("tmp").c_str(), 1);
        setenv ("XDG_CONFIG_HOME", path ("home/.config").c_str(), 1);
        setenv ("XDG_DATA_HOME", path ("home/.local/share").c_str(), 1);
        setenv ("XDG_CACHE_HOME", path ("home/.cache").c_str(), 1);
        setenv ("XDG_DATA_DIRS", path ("share").c_str(), 1);
    }

    void TearDown() override
    {
        std::filesystem::current_path (previousWorkingFolder);

        for (const auto& [name, value] : saved)
            value ? setenv (name.c_str(), value->c_str(), 1) : unsetenv (name.c_str());

        std::error_code ignored;
        std::filesystem::remove_all (root, ignored);
    }

    std::string path (const std::string& relative) const { return root + "/" + relative; }

    void makeFolder (const std::string& relative) const { std::filesystem::create_directories (path (relative)); }

    void writeFile (const std::string& relative, const std::string& content) const
    {
        std::ofstream (path (relative), std::ios::binary) << content;
    }

    std::string readFile (const std::string& absolute) const
    {
        std::ifstream in (absolute, std::ios::binary);
        return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
    }

    std::string root;

private:
    std::filesystem::path previousWorkingFolder;
    std::map<std::string, std::optional<std::string>> saved;
};
