#pragma once

#include <juce_graphics/juce_graphics.h>

// The product's palette, shared by the editor's drawn art (tools/editorimages) and the look of the
// standard widgets it draws itself: its dialogs, alerts and file chooser.
namespace ProductColours
{
const juce::Colour ink{ 0xff121316 };
const juce::Colour legend{ 0xffe9e3d3 };
const juce::Colour legendDim{ 0xff9c978b };
const juce::Colour amber{ 0xffffb23a };
} // namespace ProductColours
