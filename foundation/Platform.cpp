/*
 * Finds special folders and wraps the POSIX and Linux calls for files, folders and descriptors. A
 * special folder is looked up by its table row, whose rule selects the helper that resolves it.
 * Failures show in the return value, and the file wrappers leave the cause in errno, so
 * getLastErrorNumber has to be called before anything else changes it. Descriptors from
 * openForReading and openForWriting belong to the caller until closeFile, while DirectoryReader
 * closes its own handle.
 */
#include "foundation/Platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <libgen.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantor::Platform
{
namespace
{
// How a special folder is found on Linux.
enum class Rule
{
    home,             // $HOME, else the account's home folder
    userDirectory,    // the key in ~/.config/user-dirs.dirs, else ~/<fallback> (as JUCE resolves it)
    environment,      // the variable when set to an absolute path, else the fallback
    sharedData,       // the first folder of $XDG_DATA_DIRS holding the product's folder, else its first
    fixed,            // the fallback itself
    executable,       // the running program
    workingDirectory, // the current folder
};

struct SpecialLocation
{
    // The whole text findSpecialLocation matches, or null for a type that can't be found by name.
    const char* variable;
    Rule rule;
    // Read according to the rule: an environment variable, a key in user-dirs.dirs, or a folder to
    // look for inside each shared data folder.
    const char* key;
    const char* fallback; // relative fallbacks are inside the home folder
};

// Indexed by File::SpecialLocationType.
const SpecialLocation specialLocations[numSpecialLocations] = {
    { "${home}", Rule::home, nullptr, nullptr },
    { "${documents}", Rule::userDirectory, "XDG_DOCUMENTS_DIR", "Documents" },
    { "${desktop}", Rule::userDirectory, "XDG_DESKTOP_DIR", "Desktop" },
    { "${music}", Rule::userDirectory, "XDG_MUSIC_DIR", "Music" },
    { "${videos}", Rule::userDirectory, "XDG_VIDEOS_DIR", "Videos" },
    { "${pictures}", Rule::userDirectory, "XDG_PICTURES_DIR", "Pictures" },
    { "${user_application_data}", Rule::environment, "XDG_CONFIG_HOME", ".config" },
    { "${common_application_data}", Rule::sharedData, "Orvo/Sonorum/Tavish Orrin", "/usr/local/share" },
    { nullptr /* public documents */, Rule::userDirectory, "XDG_PUBLICSHARE_DIR", "Public" },
    { "${programs}", Rule::fixed, nullptr, "/usr" },
    { "${temp}", Rule::environment, "TMPDIR", "/tmp" },
    { "${current_executable_file}", Rule::executable, nullptr, nullptr },
    { "${current_application_file}", Rule::executable, nullptr, nullptr },
    { "${current_working_directory}", Rule::workingDirectory, nullptr, nullptr },
    { "${invoked_executable_file}", Rule::executable, nullptr, nullptr },
    { "${host_application_path}", Rule::executable, nullptr, nullptr },
};

// Treats a relative value like an unset one: TMPDIR=tmp gives an empty string, and the caller then
// uses its fallback.
std::string getAbsoluteEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string getHomeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != 0)
        return home;

    // The record lives in storage owned by the C library, so the path is copied into a string at
    // once.
    if (const passwd* account = getpwuid(getuid()); account != nullptr && account->pw_dir != nullptr)
        return account->pw_dir;

    return {};
}

std::string withFallback(const char* fallback)
{
    // "/tmp" stays as it is, while ".config" with home /home/u becomes /home/u/.config.
    return fallback[0] == '/' ? std::string(fallback) : getHomeFolder() + "/" + fallback;
}

// Unlike isspace, this depends on no locale and accepts negative char values.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string trimmed(const std::string& text)
{
    size_t start = 0, end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

std::string unquoted(const std::string& text)
{
    auto isQuote = [](char c) { return c == '"' || c == '\''; };

    if (text.empty() || !isQuote(text.front()))
        return text;

    // Drops the last character only if it is a quote too, so "abc without its closing quote still
    // gives abc. The size test keeps a lone quote from counting as both ends, which would make the
    // length wrap below zero.
    return text.substr(1, text.size() - (text.size() > 1 && isQuote(text.back()) ? 2 : 1));
}

// Reads ~/.config/user-dirs.dirs line by line the way JUCE 7 does, so that both find
// the same folder: the first line starting with the key whose value is a folder wins.
std::string findUserDirectory(const char* key, const char* fallback)
{
    const std::string home = getHomeFolder();
    // When the file can't be opened, the first getline fails and the fallback is returned.
    std::ifstream file(home + "/.config/user-dirs.dirs");
    std::string line;

    while (std::getline(file, line))
    {
        size_t first = 0;
        while (first < line.size() && isBlank(line[first]))
            ++first;

        if (line.compare(first, std::strlen(key), key) != 0)
            continue;

        std::string value = line.substr(first);
        // The search resumes behind the inserted text, so a home path that itself contains $HOME
        // can't make this loop run forever.
        for (size_t at = value.find("$HOME"); at != std::string::npos; at = value.find("$HOME", at + home.size()))
            value.replace(at, 5, home);

        const size_t equals = value.find('=');
        // Blanks go first, since unquoted looks for the quote at the very first character. A line
        // with no '=' gives an empty value and is passed over below.
        value = unquoted(trimmed(equals == std::string::npos ? std::string() : value.substr(equals + 1)));

        // substr(1) keeps the slash, so ~/Music becomes /home/u/Music and a lone ~ becomes the
        // home folder. Other relative values are taken from the current folder.
        if (value.compare(0, 2, "~/") == 0 || value == "~")
            value = home + value.substr(1);
        else if (!value.empty() && value[0] != '/')
            value = getCurrentWorkingDirectory() + "/" + value;

        // A value that names no existing folder doesn't end the search; a later line with the same
        // key can still win. The fallback is returned without this check.
        if (!value.empty() && isDirectory(value.c_str()))
            return value;
    }

    return withFallback(fallback);
}

// Returns the data folder itself, not the product's folder inside it. Earlier entries take
// precedence.
std::string findSharedDataFolder(const char* productFolder, const char* fallback)
{
    const char* variable = std::getenv("XDG_DATA_DIRS");
    const std::string list = variable != nullptr && variable[0] != 0 ? variable : "/usr/local/share:/usr/share";
    std::string first;

    // Each pass moves start past the colon. For "/a:/b" it goes 0, 3, 6, and 6 exceeds the size of
    // 5, which ends the loop.
    for (size_t start = 0; start <= list.size();)
    {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();

        const std::string folder = list.substr(start, end - start);
        start = end + 1;

        if (folder.empty() || folder[0] != '/')
            continue;

        if (isDirectory((folder + "/" + productFolder).c_str()))
            return folder;

        if (first.empty())
            first = folder;
    }

    // The fallback is reached only when the list holds no absolute entry.
    return first.empty() ? std::string(fallback) : first;
}

std::string getExecutablePath()
{
    std::vector<char> buffer(4096);

    for (;;)
    {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());

        if (length < 0)
            return {};

        // readlink adds no terminator and cuts long paths silently, so a completely filled buffer
        // may hold a shortened path and is retried at twice the size.
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));

        buffer.resize(buffer.size() * 2);
    }
}
} // namespace

// Returns the row number, which is also the type getSpecialLocationPath takes, or -1 for an
// unknown name.
int findSpecialLocation(const std::string& variable)
{
    for (int type = 0; type < numSpecialLocations; ++type)
        if (specialLocations[type].variable != nullptr && variable == specialLocations[type].variable)
            return type;

    return -1;
}

// Nothing is cached: each call looks again, so a changed environment or current folder shows at
// once. An unknown type gives an empty path.
std::string getSpecialLocationPath(int type)
{
    if (type < 0 || type >= numSpecialLocations)
        return {};

    const SpecialLocation& location = specialLocations[type];

    switch (location.rule)
    {
        case Rule::home:
            return getHomeFolder();
        case Rule::userDirectory:
            return findUserDirectory(location.key, location.fallback);
        case Rule::sharedData:
            return findSharedDataFolder(location.key, location.fallback);
        case Rule::fixed:
            return location.fallback;
        case Rule::executable:
            return getExecutablePath();
        case Rule::workingDirectory:
            return getCurrentWorkingDirectory();
        case Rule::environment:
        {
            const std::string value = getAbsoluteEnvironment(location.key);
            return value.empty() ? withFallback(location.fallback) : value;
        }
    }

    return {};
}

std::string getCurrentWorkingDirectory()
{
    std::vector<char> buffer(4096);

    while (getcwd(buffer.data(), buffer.size()) == nullptr)
    {
        // ERANGE alone means the buffer was too small; other errors, such as a current folder that
        // was deleted, give an empty path.
        if (errno != ERANGE)
            return {};

        buffer.resize(buffer.size() * 2);
    }

    return buffer.data();
}

int getLastErrorNumber()
{
    return errno;
}

std::string getErrorText(int errorNumber)
{
    return std::strerror(errorNumber);
}

// stat follows symbolic links, so a link whose target is gone counts as not existing.
bool pathExists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0;
}

bool isDirectory(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Gives 0 for a missing path and for a folder as well as for an empty file, so 0 alone doesn't
// tell them apart.
std::int64_t getFileSize(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && !S_ISDIR(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : 0;
}

// Fills the stamp for regular files only and leaves it untouched on failure. Device and inode
// identify the file; size and the two times reveal a change to it.
bool getFileStamp(const char* path, FileStamp& stamp)
{
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Widened before multiplying so the product is computed in 64 bits: 2 s and 5 ns give
    // 2000000005.
    const auto nanoseconds = [](const timespec& t)
    { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + static_cast<std::int64_t>(t.tv_nsec); };
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::int64_t>(info.st_size);
    stamp.modified = nanoseconds(info.st_mtim);
    stamp.changed = nanoseconds(info.st_ctim);
    return true;
}

// Makes one level only: the parent must exist, and a folder already there counts as failure. The
// process's umask narrows the mode.
bool makeDirectory(const char* path)
{
    return mkdir(path, 0777) == 0;
}

bool removeFile(const char* path)
{
    return unlink(path) == 0;
}

bool removeDirectory(const char* path)
{
    return rmdir(path) == 0;
}

bool renameWithoutReplacing(const char* source, const char* target)
{
    // The kernel checks for the target and renames in one step, so a file that another process
    // creates in between is not overwritten.
    return renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0;
}

// Syncs the source, renames it over the target, then syncs the folder. Both paths must be on the
// same file system. A false result doesn't prove the target is unchanged, because the folder steps
// can fail after the rename has taken effect.
bool replaceFileAtomically(const char* source, const char* target)
{
    const int fd = open(source, O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return false;

    // The data must reach the disk before the rename; otherwise a crash could leave the target's
    // name on incomplete contents.
    const bool synced = fsync(fd) == 0;
    // Saved because close may overwrite errno.
    const int syncError = errno;
    close(fd);

    if (!synced)
    {
        errno = syncError;
        return false;
    }

    if (rename(source, target) != 0)
        return false;

    // The rename itself lasts only once the folder's entry is on disk.
    std::vector<char> copy(target, target + std::strlen(target) + 1);
    // dirname may modify its argument, hence the copy. A bare file name gives ".", the current
    // folder.
    const int folder = open(dirname(copy.data()), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folder < 0)
        return false;

    const bool folderSynced = fsync(folder) == 0;
    const int folderError = errno;
    close(folder);
    errno = folderError;
    return folderSynced;
}

struct DirectoryReader::Handle
{
    DIR* directory;
};

DirectoryReader::DirectoryReader(const char* folder)
{
    // If the folder can't be opened the handle stays null, and nextName returns false from the
    // first call, as it does at the end of a listing.
    if (DIR* directory = opendir(folder))
        handle.reset(new Handle{ directory });
}

DirectoryReader::~DirectoryReader()
{
    if (handle != nullptr)
        closedir(handle->directory);
}

bool DirectoryReader::nextName(std::string& name)
{
    if (handle == nullptr)
        return false;

    // Names come in the file system's order and include "." and "..". The end and a read error
    // both return false and leave name as it was.
    if (const dirent* entry = readdir(handle->directory))
    {
        name = entry->d_name;
        return true;
    }

    return false;
}

// Opens regular files only. Other kinds are closed again and reported through errno: EISDIR for a
// folder, EINVAL for a pipe or device.
int openForReading(const char* path)
{
    // Without O_NONBLOCK a pipe with no writer would hold the caller here before it
    // can be told apart from a file.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);

    if (fd < 0)
        return -1;

    struct stat info;
    const bool described = fstat(fd, &info) == 0;

    if (!described || !S_ISREG(info.st_mode))
    {
        // errno is picked up before close can change it, and info is looked at only if fstat
        // filled it.
        const int error = !described ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = error;
        return -1;
    }

    // The flag was needed only for the open, so the caller gets an ordinary blocking descriptor.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Existing contents are kept, since there is no O_TRUNC, and writing starts at byte 0. A caller
// that writes less than the old length has to shorten the file with truncateFile.
int openForWriting(const char* path)
{
    int fd;
    do
        fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Keeps reading until count bytes or the end of the file, so a short result is normal near the
// end.
std::int64_t readFile(int fd, void* destination, std::int64_t count)
{
    auto* bytes = static_cast<char*>(destination);
    std::int64_t done = 0;

    while (done < count)
    {
        const ssize_t n = read(fd, bytes + done, static_cast<size_t>(count - done));

        if (n < 0 && errno == EINTR)
            continue;

        // Bytes already read are reported rather than lost; -1 means the error came before the
        // first byte.
        if (n < 0)
            return done > 0 ? done : -1;

        if (n == 0)
            break;

        done += n;
    }

    return done;
}

// Returns how many bytes were accepted, never -1: a result below count is the sign of failure,
// with the cause in errno.
std::int64_t writeFile(int fd, const void* source, std::int64_t count)
{
    const auto* bytes = static_cast<const char*>(source);
    std::int64_t done = 0;

    while (done < count)
    {
        const ssize_t n = write(fd, bytes + done, static_cast<size_t>(count - done));

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
        {
            // A write of zero bytes sets no errno, so a cause is supplied for the caller to
            // report.
            if (n == 0)
                errno = EIO;
            break;
        }

        done += n;
    }

    return done;
}

std::int64_t seekFile(int fd, std::int64_t position)
{
    return lseek(fd, static_cast<off_t>(position), SEEK_SET);
}

std::int64_t seekFileToEnd(int fd)
{
    return lseek(fd, 0, SEEK_END);
}

// Also lengthens: the added part reads as zeros. The descriptor's position stays where it was.
bool truncateFile(int fd, std::int64_t length)
{
    return ftruncate(fd, static_cast<off_t>(length)) == 0;
}

bool syncFile(int fd)
{
    return fsync(fd) == 0;
}

// An flock lock is advisory, so it holds off only those who also ask for it, and it goes away when
// the last descriptor for this open file is closed. Without wait, a lock held elsewhere gives
// false at once.
bool lockFile(int fd, bool wait)
{
    int result;
    do
        result = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// Tells whether the path still names the open file. After another file is renamed over the path,
// the descriptor keeps the old inode and this turns false, as it does when the path is gone.
bool isFileAt(int fd, const char* path)
{
    struct stat open, named;
    return fstat(fd, &open) == 0 && stat(path, &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

bool closeFile(int fd)
{
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    return close(fd) == 0;
}
} // namespace Vantor::Platform
