#pragma once

#include "foundation/Result.h"
#include "foundation/Sort.h"
#include "foundation/String.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Vantor
{
namespace Platform
{
class DirectoryReader;
}

class DirectoryIterator;

// An absolute file-system path with '/' separators and no trailing separator (except the
// root "/"), made from text that may begin with a path variable such as "${documents}".
// Every query asks the file system again; nothing is cached. A default File holds the
// null path; a File made from null, empty or unresolvable text holds the empty path.
class File
{
public:
    enum SpecialLocationType
    {
        userHomeDirectory = 0,
        userDocumentsDirectory,
        userDesktopDirectory,
        userMusicDirectory,
        userMoviesDirectory,
        userPicturesDirectory,
        userApplicationDataDirectory,
        commonApplicationDataDirectory,
        commonDocumentsDirectory,
        globalApplicationsDirectory,
        tempDirectory,
        currentExecutableFile,
        currentApplicationFile,
        currentWorkingDirectory,
        invokedExecutableFile,
        hostApplicationPath
    };

    File() = default;

    // Expands a path variable at the start, then makes the path absolute (relative paths
    // are children of the current folder) and drops trailing separators.
    explicit File(const String& path);

    const String& getPath() const noexcept { return path; }

    // The folder or file of the location; the null File for an unknown type or a folder
    // that cannot be found.
    static File getSpecialLocation(int type);

    // The type whose variable ("${temp}") equals the text exactly, or -1.
    static int getSpecialLocationType(const String& variable);

    static File getCurrentWorkingDirectory();

    bool exists() const;
    bool isFile() const;
    bool isDirectory() const;
    bool existsAsFile() const { return exists() && isFile(); }
    bool existsAsDirectory() const { return exists() && isDirectory(); }

    // Bytes of a file; 0 for folders, missing paths and the null or empty path.
    int64_t getSize() const;

    // The text after the last separator; without the extension it ends before the last
    // '.' unless that '.' starts the name. "<null>" for the null path.
    String getFileName(bool withExtension) const;

    // From the last '.' of the name on (with or without the dot), or the empty String.
    String getFileExtension(bool withDot) const;

    // The path up to the last separator; the root is its own parent.
    File getParentDirectory() const;

    // An absolute argument as it is; otherwise this path followed by the relative one,
    // with "./" and "../" segments at its start resolved against this path.
    File getChildFile(const String& relativePath) const;

    bool isAbsolutePath() const;

    // Both paths non-null and equal ignoring case.
    bool operator==(const File& other) const;
    bool operator!=(const File& other) const { return !operator==(other); }

    // Creates the file empty, with its missing parent folders.
    Result create() const;

    // Creates the folder with its missing parents.
    Result createDirectory() const;

    // Deletes the file, or the folder when it is an empty one; ok "OK" when nothing is there.
    Result deleteFile() const;

    // Gives the file or folder the target's path; fails, changing nothing, when the target exists.
    Result moveWithoutReplacing(const File& target) const;

    // The entries of this folder (of the parent folder when this is not a folder).
    DirectoryIterator iterateChildren() const;

    // Folders before files, each group by name ignoring case.
    class CaseInsensitiveTypeAndNameComparator : public AbstractComparator<File>
    {
    public:
        static const CaseInsensitiveTypeAndNameComparator& getInstance();

        int compare(const File& first, const File& second) const override;
        bool equals(const File& first, const File& second) const override;
    };

private:
    String path;
};

// Lists a folder's entries, "." and ".." included, in the file system's order.
class DirectoryIterator
{
public:
    explicit DirectoryIterator(const File& folder);
    DirectoryIterator(DirectoryIterator&&) noexcept;
    DirectoryIterator& operator=(DirectoryIterator&&) noexcept;
    ~DirectoryIterator();

    bool hasNext() const noexcept { return pending.has_value(); }

    // The next entry, or the null File when nothing is left.
    File next();

private:
    void advance();

    File folder;
    std::unique_ptr<Platform::DirectoryReader> reader;
    std::optional<String> pending;
};

// The calling thread's last system error (errno): not ok, code 0, the system's text;
// ok "OK" when there is none.
Result getLastErrorResult();
} // namespace Vantor
