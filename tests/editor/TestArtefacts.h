#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

// Saves what a test saw as a PNG file in the test artefacts folder (VANTOR_TEST_ARTEFACTS), when
// one is set.
inline void saveArtefact(const juce::Image& image, const juce::String& name)
{
    const char* folder = std::getenv("VANTOR_TEST_ARTEFACTS");
    if (folder == nullptr)
        return;
    const juce::File file = juce::File(folder).getChildFile(name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}
