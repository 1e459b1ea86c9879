/*
 * Builds a gtest fixture around a TemporaryUserFolders object, which supplies the root that path()
 * puts before relative names. The helpers work only after SetUp, since root is empty until then. A
 * derived fixture that overrides SetUp has to call this one first.
 */
#pragma once

#include "tests/foundation/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
        folders.emplace("vantor-io");
        root = folders->getRoot();
        // A failed assertion leaves SetUp before the working folder is saved, and TearDown then
        // finds that path empty and skips the restore.
        ASSERT_FALSE(root.empty());
        previousWorkingFolder = std::filesystem::current_path();

        makeFolder("home");
        makeFolder("tmp");
        makeFolder("share");
        setenv("HOME", path("home").c_str(), 1);
        setenv("TMPDIR", path("tmp").c_str(), 1);
        setenv("XDG_CONFIG_HOME", path("home/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", path("home/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", path("home/.cache").c_str(), 1);
        setenv("XDG_DATA_DIRS", path("share").c_str(), 1);
    }

    void TearDown() override
    {
        if (!previousWorkingFolder.empty())
            std::filesystem::current_path(previousWorkingFolder);
        folders.reset();
    }

    std::string path(const std::string& relative) const { return root + "/" + relative; }

    void makeFolder(const std::string& relative) const { std::filesystem::create_directories(path(relative)); }

    void writeFile(const std::string& relative, const std::string& content) const
    {
        // The temporary stream closes at the end of the statement, so the next call already sees
        // the content.
        std::ofstream(path(relative), std::ios::binary) << content;
    }

    // Takes an absolute path, unlike writeFile; a file that cannot be opened reads as empty text.
    std::string readFile(const std::string& absolute) const
    {
        std::ifstream in(absolute, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string root;

private:
    std::optional<TemporaryUserFolders> folders;
    std::filesystem::path previousWorkingFolder;
};
