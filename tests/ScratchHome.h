#pragma once

#include <cstdlib>
#include <string>

// Points HOME, the XDG folders and TMPDIR into a fresh folder, so that a test program's
// settings, banks and caches never touch the real home.
inline void useScratchHome()
{
    char pattern[] = "/tmp/vantor-test-home-XXXXXX";
    const char* home = mkdtemp(pattern);
    if (home == nullptr)
        return;

    const std::string root(home);
    setenv("HOME", home, 1);
    setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/.cache").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root + "/Documents").c_str(), 1);
    setenv("TMPDIR", root.c_str(), 1);
}
