#pragma once

#include <string>

// Keeps one copy of the program per user: an advisory lock on a file in the user's own settings
// folder, held for the life of the object. A second copy finds the file locked. The kernel drops
// the lock when the process ends, however it ends, so a crash never leaves a stale lock behind.
class SingleInstanceLock
{
public:
    // Creates the file's folder when needed; false when another process holds the lock (or the
    // file cannot be opened, which also means this copy cannot claim to be the only one).
    bool acquire(const std::string& lockFilePath);
    bool isHeld() const noexcept { return descriptor >= 0; }

    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

private:
    int descriptor = -1;
};
