#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

// A fresh temporary folder with every variable that names a user folder (HOME, TMPDIR, XDG_*)
// saved and unset, so a test points them where it wants and nothing reaches the real home. The
// variables come back and the folder is removed on destruction.
class TemporaryUserFolders
{
public:
    // The folder is made in the outer TMPDIR (or /tmp) as <prefix>-XXXXXX.
    explicit TemporaryUserFolders(const char* prefix)
    {
        const char* outer = std::getenv("TMPDIR");
        std::string pattern =
            std::string(outer != nullptr && outer[0] == '/' ? outer : "/tmp") + "/" + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            root = std::filesystem::canonical(pattern).string();

        for (const char* name : { "HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                                  "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR" })
        {
            const char* value = std::getenv(name);
            saved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
    }

    TemporaryUserFolders(const TemporaryUserFolders&) = delete;
    TemporaryUserFolders& operator=(const TemporaryUserFolders&) = delete;

    ~TemporaryUserFolders()
    {
        for (const auto& [name, value] : saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());

        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // The canonical path of the folder; empty when it could not be made.
    const std::string& getRoot() const { return root; }

private:
    std::string root;
    std::map<std::string, std::optional<std::string>> saved;
};
