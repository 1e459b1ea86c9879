#pragma once

#include "editor/ProductColours.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// Shared palette and drawing helpers of the editor's art. Everything is drawn with JUCE's software
// renderer and seeded noise, so the same program draws the same pixels on every run.
namespace ArtKit
{
namespace Colours
{
using ProductColours::amber;
using ProductColours::ink;
using ProductColours::legend;
using ProductColours::legendDim;
const juce::Colour ledGreen{ 0xff47e07e };
const juce::Colour ledYellow{ 0xffffd84a };
const juce::Colour ledRed{ 0xffff4a3d };
const juce::Colour chrome{ 0xffd7dadf };
const juce::Colour lcd{ 0xff0c1210 };
} // namespace Colours

// One frame of an image: its bounds start at (0, 0); index counts from 0 to count - 1.
struct Frame
{
    int width = 0, height = 0, index = 0, count = 1;

    juce::Rectangle<float> bounds() const
    {
        return { 0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height) };
    }
    juce::Point<float> centre() const { return bounds().getCentre(); }
    // The position along a strip: 0 at the first frame, 1 at the last.
    float position() const { return count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 0.0f; }
};

using Painter = std::function<void(juce::Graphics&, const Frame&)>;

struct ImageRecipe
{
    juce::String name;
    int frameWidth, frameHeight, frames;
    Painter paint;
    int stamp = -1; // a single picture's number, when it carries one; strips stamp each frame's index
};

// The embedded DejaVu faces the editor uses as well.
juce::Font font(float height, bool bold = false);

void text(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height, bool bold,
          juce::Colour colour, juce::Justification justification = juce::Justification::centred);
// Text centred on a point, with letter spacing for legends.
void legend(juce::Graphics& g, const juce::String& text, juce::Point<float> centre, float height, bool bold,
            juce::Colour colour, float tracking = 0.08f);

// Fills with a base colour and fine horizontal streaks.
void brushed(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour base, juce::uint32 seed,
             float strength = 0.06f);
// Fills with a base colour and a grain of small light and dark flecks, as vinyl covering or paint.
void grain(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour base, juce::uint32 seed, float strength = 0.05f,
           int flecksPer1000Pixels = 60);
// A plate with a light upper and a dark lower edge.
void bevel(juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour base, float depth = 1.5f);
void screw(juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle);
void led(juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, bool lit);
// Dots around a knob at the given radius over the knobs' sweep.
void scaleDots(juce::Graphics& g, juce::Point<float> centre, float radius, float dotRadius, juce::Colour colour,
               int count = 11);

// The knobs' sweep: -135 to +135 degrees from straight up, clockwise.
float sweepAngle(float position);
juce::Point<float> polar(juce::Point<float> centre, float radius, float angle);
// A round knurled skirt with its ridges turned with the knob.
void knurledRim(juce::Graphics& g, juce::Point<float> centre, float radius, int ridges, float angle, juce::Colour base);
// A brushed metal cap with concentric rings.
void metalCap(juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour base);
void pointerLine(juce::Graphics& g, juce::Point<float> centre, float from, float to, float angle, float width,
                 juce::Colour colour);
void dropShadow(juce::Graphics& g, juce::Point<float> centre, float radius, float offset);
} // namespace ArtKit
