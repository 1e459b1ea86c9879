/*
 * Takes the place of fsync for the program it is linked into and keeps a log of the calls between
 * begin and end. The flag is read first, so a call outside that span goes straight to the kernel.
 * Within it, the file texts are noted before the sync, under the mutex that begin and end also
 * take.
 */
#include "tests/plugin/core/NotedSyncs.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
std::atomic<bool> noting{ false };
std::mutex guard;
std::string watched;
int failingCall = -1;
std::vector<NotedSyncs::Sync> calls;

std::string textOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "(none)";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string pathOf(int fd)
{
    char link[PATH_MAX];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof(link));
    return length > 0 ? std::string(link, static_cast<size_t>(length)) : std::string();
}
} // namespace

namespace NotedSyncs
{
void begin(const std::string& watchedPath, int failing)
{
    const std::lock_guard<std::mutex> lock(guard);
    watched = watchedPath;
    failingCall = failing;
    calls.clear();
    noting = true;
}

std::vector<Sync> end()
{
    const std::lock_guard<std::mutex> lock(guard);
    noting = false;
    return std::move(calls);
}
} // namespace NotedSyncs

extern "C" int fsync(int fd)
{
    if (noting)
    {
        const std::lock_guard<std::mutex> lock(guard);
        struct stat info;
        const bool isFolder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
        const std::string path = pathOf(fd);
        calls.push_back({ path, isFolder, isFolder ? "(none)" : textOf(path), textOf(watched) });
        // This call is already in the list, so the first one has index 0, and -1 matches none.
        if ((int)calls.size() - 1 == failingCall)
        {
            errno = EIO;
            return -1;
        }
    }
    // The raw system call, since calling fsync here would only enter this function again.
    return (int)syscall(SYS_fsync, fd);
}
