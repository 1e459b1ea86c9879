// Entry point of every test program that links JUCE: a private home folder, JUCE's GUI
// initialiser, then GoogleTest.
#include "tests/ScratchHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    useScratchHome();
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
