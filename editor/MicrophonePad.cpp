/*
 * Converts between pad positions in 0 to 1 and page pixels, both for showing the microphone and
 * for dragging it. A pointer drag becomes a share of the pad on each axis and is then projected
 * onto the disc, whereas a drag of the picture adds a limited share to the value held at the
 * press. Nothing is stored here, so the caller keeps the start values.
 */
#include "editor/MicrophonePad.h"
#include "foundation/MathConstants.h"

namespace MicrophonePad
{
namespace
{
juce::Point<float> fromCentre(juce::Point<float> position)
{
    return { 2.0f * (position.x - 0.5f), 2.0f * (position.y - 0.5f) };
}

float dragShare(int pixels)
{
    return static_cast<float>(juce::jlimit(-dragSpan, dragSpan, pixels)) / static_cast<float>(dragSpan);
}
} // namespace

bool isInsideDisc(juce::Point<float> position)
{
    return fromCentre(position).getDistanceFromOrigin() <= 1.0f;
}

juce::Point<float> projectOntoDisc(juce::Point<float> position)
{
    if (isInsideDisc(position))
        return position;
    const juce::Point<float> d = fromCentre(position);
    float angle = std::atan2(d.y, d.x);
    if (angle < 0.0f)
        angle += Vantor::twoPi<float>;
    // Maps the unit circle back to 0 to 1: the corner (1, 1) has angle pi/4 and lands near (0.854,
    // 0.854).
    return { (std::cos(angle) + 1.0f) / 2.0f, (std::sin(angle) + 1.0f) / 2.0f };
}

juce::Point<int> pointerCentre(juce::Point<float> shownPosition)
{
    return { static_cast<int>(static_cast<float>(side) * shownPosition.x + static_cast<float>(left)),
             static_cast<int>(static_cast<float>(side) * shownPosition.y + static_cast<float>(top)) };
}

juce::Point<int> microphoneCentre(float shownX, float distance)
{
    return { static_cast<int>(120.0f * shownX + 725.0f), static_cast<int>(40.0f * distance + 180.0f) };
}

juce::Point<float> pointerDragPosition(juce::Point<int> point)
{
    const int row = juce::jlimit(0, lowestPointerRow, point.y);
    auto share = [](int pixel, int start)
    {
        if (pixel > start + side)
            return 1.0f;
        if (pixel < start)
            return 0.0f;
        return static_cast<float>(pixel - start) / static_cast<float>(side);
    };
    return projectOntoDisc({ share(point.x, left), share(row, top) });
}

float microphoneDragDistance(float startZ, int dy)
{
    return juce::jlimit(0.0f, 1.0f, startZ + dragShare(dy));
}

std::optional<float> microphoneDragX(float startX, float startY, int dx)
{
    const float x = juce::jlimit(0.0f, 1.0f, startX + dragShare(dx));
    // With startY 0.1 the disc spans x from 0.2 to 0.8, so an x of 0.85 gives no value rather than
    // a point on the rim.
    if (!isInsideDisc({ x, startY }))
        return std::nullopt;
    return x;
}

float angleDrag(float startW, int dy)
{
    // Page rows grow downwards, hence the minus: dy -40 from 0.3 gives 0.8.
    return juce::jlimit(0.0f, 1.0f, startW - dragShare(dy));
}
} // namespace MicrophonePad
