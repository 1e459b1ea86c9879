#pragma once

#include <string>
#include <vector>

// The test program's own fsync, in place of the C library's: it syncs as the library does, and between begin and
// end it also notes each call (what the descriptor names and holds at that moment, and what a watched file then
// holds) and may fail one of them, as a disk that cannot write would.
namespace NotedSyncs
{
struct Sync
{
    std::string path;
    bool isFolder;
    // The synced file's text, and the watched file's; "(none)" for a folder or a file that does not exist.
    std::string text, watchedText;
};

// From now on notes every call, watching the file at watchedPath; the call with index failing (counted from 0)
// fails with EIO instead of syncing. -1: none fails.
void begin(const std::string& watchedPath, int failing = -1);
// Stops noting; the calls since begin.
std::vector<Sync> end();
} // namespace NotedSyncs
