/*
 * Takes a non-blocking exclusive flock on the file; the open descriptor carries the lock until the
 * destructor closes it.
 */
#include "standalone/SingleInstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void createParentFolders(const std::string& path)
{
    // "/a/b/lock" creates "/a", then "/a/b"; mkdir simply fails for existing folders.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
}
} // namespace

bool SingleInstanceLock::acquire(const std::string& lockFilePath)
{
    if (isHeld())
        return true;
    createParentFolders(lockFilePath);
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor and prolonging the
    // lock.
    const int fd = ::open(lockFilePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        ::close(fd);
        return false;
    }
    descriptor = fd;
    return true;
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (isHeld())
        ::close(descriptor);
}
