// Entry point of every test program that links JUCE: a private home folder, JUCE's GUI
// initialiser, then GoogleTest.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
void useScratchHome()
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
}
}

int main(int argc, char** argv)
{
    useScratchHome();
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
