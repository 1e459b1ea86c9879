#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// The geometry of the cabinet page's microphone pad, in page pixels. The speaker seen from the
// front is a disc inscribed in a square; a microphone position (x, y), each 0 to 1, is a point of
// that square, and positions outside the disc are shown on its rim. The microphone seen from the
// side moves across the speaker with x and away from it with the distance z.
namespace MicrophonePad
{
constexpr int left = 292, top = 70, side = 360;
// The pointer's drag ends at this page row, above the bottom of the pad.
constexpr int lowestPointerRow = 312;
// Pixels of drag that span a whole range when the microphone picture is dragged.
constexpr int dragSpan = 80;
// The microphone picture as its image is drawn (twice its size on screen): its place on the page
// when the picture is missing.
constexpr int pictureWidth = 96, pictureHeight = 140;

// The position itself inside the disc, else the point of the rim in its direction.
juce::Point<float> projectOntoDisc(juce::Point<float> position);
bool isInsideDisc(juce::Point<float> position);

juce::Point<int> pointerCentre(juce::Point<float> shownPosition);
juce::Point<int> microphoneCentre(float shownX, float distance);

// The position a pointer dragged to a page point gives: the row limited to 0 to 312, the point
// mapped into the pad and onto the disc.
juce::Point<float> pointerDragPosition(juce::Point<int> point);
// A microphone picture dragged by (dx, dy) pixels from its press at (x, y, z): the new distance,
// and the new x when it keeps the position inside the disc.
float microphoneDragDistance(float startZ, int dy);
std::optional<float> microphoneDragX(float startX, float startY, int dx);
// A right-button drag up by -dy pixels raises the angle w.
float angleDrag(float startW, int dy);
} // namespace MicrophonePad
