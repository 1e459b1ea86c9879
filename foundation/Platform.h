#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The only place that talks to the operating system (POSIX). Paths are UTF-8 byte strings;
// failures return false or -1 and leave the reason in errno for the caller to report.
namespace Vantor::Platform
{
// Special folders, numbered like File::SpecialLocationType.
constexpr int numSpecialLocations = 16;

// The location whose variable equals the text exactly, or -1.
int findSpecialLocation(const std::string& variable);

// The folder or file of a location; empty when the type is unknown or the folder cannot be found.
std::string getSpecialLocationPath(int type);

std::string getCurrentWorkingDirectory();

// errno as text, for the message of a failure.
int getLastErrorNumber();
std::string getErrorText(int errorNumber);

// File system queries; each asks the file system again.
bool pathExists(const char* path);
bool isDirectory(const char* path);
std::int64_t getFileSize(const char* path); // 0 for folders and on failure

// What tells a file's content from an earlier one without opening it: its device and inode, its
// size, and its modification and change times.
struct FileStamp
{
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0, changed = 0; // nanoseconds

    bool operator==(const FileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size && modified == other.modified &&
               changed == other.changed;
    }
};
// False for anything but a regular file.
bool getFileStamp(const char* path, FileStamp& stamp);

bool makeDirectory(const char* path);
bool removeFile(const char* path);
bool removeDirectory(const char* path); // only an empty folder
// Renames a file or folder; fails (EEXIST) rather than replace anything at the target.
bool renameWithoutReplacing(const char* source, const char* target);

// Makes the finished file at `source` the file at `target` in one step: its data is
// synced to disk, it is renamed over the target and the folder entry is synced, so a
// reader sees either the old or the new content, never a part. Both must be in one folder.
bool replaceFileAtomically(const char* source, const char* target);

// The names of a folder's entries, "." and ".." included, in the file system's order.
class DirectoryReader
{
public:
    explicit DirectoryReader(const char* folder);
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    bool nextName(std::string& name);

private:
    struct Handle;
    std::unique_ptr<Handle> handle;
};

// Open files as descriptors; -1 when they cannot be opened.
int openForReading(const char* path); // regular files only: folders give EISDIR, pipes and devices EINVAL
int openForWriting(const char* path); // creates a missing file, keeps an existing one

// Bytes read (0 at the end), or -1.
std::int64_t readFile(int fd, void* destination, std::int64_t count);

// Bytes written; fewer than count only on failure.
std::int64_t writeFile(int fd, const void* source, std::int64_t count);

// The new position from the file's start, or -1.
std::int64_t seekFile(int fd, std::int64_t position);
std::int64_t seekFileToEnd(int fd);

bool truncateFile(int fd, std::int64_t length);
bool syncFile(int fd);
// An exclusive advisory lock on the open file, held until the descriptor is closed or its process
// ends (a killed process gives it up). Without wait it fails at once (EWOULDBLOCK) while another
// descriptor holds it.
bool lockFile(int fd, bool wait);
// Whether the path names the open file (and not another one, or none, since it was opened).
bool isFileAt(int fd, const char* path);
bool closeFile(int fd);
} // namespace Vantor::Platform
