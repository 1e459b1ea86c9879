#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// In the tests' build of the image archive every frame of the editor's images carries a number in
// a small dark square at its bottom-left corner: the frame's index in a film strip, a page
// picture's own code. Tests read it back from the pixels on screen to tell which frame is drawn.
// The square is large enough that its centre keeps its colour when the editor draws the image at a
// third of its size. The archive the product ships is drawn without it.
namespace FrameStamp
{
constexpr int cellSize = 6; // image pixels
constexpr int maximum = 255;

inline juce::Colour colourFor(int number)
{
    return juce::Colour(static_cast<juce::uint8>(16 + 4 * (number % 16)),
                        static_cast<juce::uint8>(16 + 4 * (number / 16)), static_cast<juce::uint8>(64));
}

// The number a pixel carries, or -1 when it is no stamp's colour.
inline int read(juce::Colour colour)
{
    auto step = [](int channel, int& value)
    {
        value = juce::roundToInt((channel - 16) / 4.0);
        return value >= 0 && value < 16 && std::abs(channel - (16 + 4 * value)) <= 1;
    };
    int low = 0, high = 0;
    if (colour.getAlpha() != 255 || std::abs(colour.getBlue() - 64) > 1 || !step(colour.getRed(), low) ||
        !step(colour.getGreen(), high))
        return -1;
    return 16 * high + low;
}

// Stamps the frame whose bounds are given, in the coordinates of g.
inline void paint(juce::Graphics& g, juce::Rectangle<int> frame, int number)
{
    g.setColour(colourFor(number));
    g.fillRect(frame.getX(), frame.getBottom() - cellSize, cellSize, cellSize);
}

// Reads the stamp of a frame drawn at the given scale with its bounds on screen given.
inline int readDrawn(const juce::Image& screen, juce::Rectangle<int> drawnFrame, float scale)
{
    const int inset = juce::jmax(0, juce::roundToInt(cellSize * scale * 0.5f - 0.5f));
    const int x = drawnFrame.getX() + inset, y = drawnFrame.getBottom() - 1 - inset;
    if (!screen.getBounds().contains(x, y))
        return -1;
    return read(screen.getPixelAt(x, y));
}
} // namespace FrameStamp
