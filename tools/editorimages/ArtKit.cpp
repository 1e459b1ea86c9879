/*
 * Draws the text, surfaces and small hardware parts that the editor's pictures are composed of.
 * The helpers keep no state between calls except the two typefaces, and paint straight into the
 * given graphics context, so the caller's order decides what covers what. Textures take their
 * randomness from a generator seeded on each call. Round parts share one angle convention,
 * clockwise from straight up, which sweepAngle produces and polar turns into points.
 */
#include "foundation/MathConstants.h"
#include "tools/editorimages/ArtKit.h"

#include "EditorFontData.h"

namespace ArtKit
{
namespace
{
// Both faces are created on the first call, whichever is asked for, and shared by every later
// font.
juce::Typeface::Ptr embeddedFace(bool bold)
{
    static const juce::Typeface::Ptr regular = juce::Typeface::createSystemTypefaceFor(
        EditorFontData::DejaVuSans_ttf, static_cast<size_t>(EditorFontData::DejaVuSans_ttfSize));
    static const juce::Typeface::Ptr boldFace = juce::Typeface::createSystemTypefaceFor(
        EditorFontData::DejaVuSansBold_ttf, static_cast<size_t>(EditorFontData::DejaVuSansBold_ttfSize));
    return bold ? boldFace : regular;
}
} // namespace

juce::Font font(float height, bool bold)
{
    return juce::Font(embeddedFace(bold)).withHeight(height);
}

// The last argument of drawText turns off the ellipsis, so a text too wide for its area is not
// shortened with dots.
void text(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height, bool bold,
          juce::Colour colour, juce::Justification justification)
{
    g.setColour(colour);
    g.setFont(font(height, bold));
    g.drawText(text, area, justification, false);
}

// Lays the line out at the origin, then moves it into place. Horizontally the measured box is
// centred; vertically the font's metrics decide, so legends of one size share a baseline whatever
// letters they hold.
void legend(juce::Graphics& g, const juce::String& text, juce::Point<float> centre, float height, bool bold,
            juce::Colour colour, float tracking)
{
    juce::GlyphArrangement glyphs;
    const juce::Font face = font(height, bold).withExtraKerningFactor(tracking);
    glyphs.addLineOfText(face, text, 0.0f, 0.0f);
    const auto box = glyphs.getBoundingBox(0, -1, true);
    // Capitals are taken as 0.72 of the ascent. With an ascent of 10 the baseline lands 3.6 below
    // the centre.
    const float ascent = face.getAscent(), capHeight = ascent * 0.72f;
    glyphs.moveRangeOfGlyphs(0, -1, centre.x - box.getCentreX(), centre.y + capHeight * 0.5f);
    g.setColour(colour);
    glyphs.draw(g);
}

// Four streaks for each pixel row. The random calls are consumed in a fixed order, so adding or
// moving one changes every later streak for the same seed.
void brushed(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour base, juce::uint32 seed, float strength)
{
    g.setColour(base);
    g.fillRect(area);
    juce::Random random{ static_cast<juce::int64>(seed) };
    for (float y = area.getY(); y < area.getBottom(); y += 1.0f)
        for (int streak = 0; streak < 4; ++streak)
        {
            const float length = area.getWidth() * (0.2f + 0.8f * random.nextFloat());
            // The start is drawn from the room the length leaves, so a streak stays inside the
            // area: width 200 with two draws of 0.5 gives length 120 and x 40.
            const float x = area.getX() + (area.getWidth() - length) * random.nextFloat();
            const bool light = random.nextBool();
            g.setColour((light ? juce::Colours::white : juce::Colours::black)
                            .withAlpha(strength * (0.3f + 0.7f * random.nextFloat())));
            g.fillRect(x, y, length, 1.0f);
        }
}

void grain(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour base, juce::uint32 seed, float strength,
           int flecksPer1000Pixels)
{
    g.setColour(base);
    g.fillRect(area);
    juce::Random random{ static_cast<juce::int64>(seed) };
    // The density is independent of the area's size: 100 by 50 pixels at 60 flecks per 1000 gives
    // 300.
    const int count =
        static_cast<int>(area.getWidth() * area.getHeight() / 1000.0f * static_cast<float>(flecksPer1000Pixels));
    for (int i = 0; i < count; ++i)
    {
        // This is a fleck's top-left corner, so flecks at the right and bottom edges can reach
        // slightly past the area; clip first where that matters.
        const float x = area.getX() + area.getWidth() * random.nextFloat();
        const float y = area.getY() + area.getHeight() * random.nextFloat();
        // About one fleck in five is two pixels wide instead of one.
        const float size = 1.0f + (random.nextFloat() < 0.2f ? 1.0f : 0.0f);
        g.setColour((random.nextBool() ? juce::Colours::white : juce::Colours::black)
                        .withAlpha(strength * (0.5f + random.nextFloat())));
        g.fillRect(x, y, size, size);
    }
}

// With a fully transparent base the fill leaves no trace and only the two outlines are added, so
// it can edge a surface already painted.
void bevel(juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour base, float depth)
{
    g.setGradientFill(juce::ColourGradient(base.brighter(0.12f), area.getX(), area.getY(), base.darker(0.12f),
                                           area.getX(), area.getBottom(), false));
    g.fillRoundedRectangle(area, corner);
    g.setColour(juce::Colours::white.withAlpha(0.18f));
    // The light line is inset and pushed down, then the dark outline is drawn nearer the edge; the
    // light one remains visible mainly along the top.
    g.drawRoundedRectangle(area.reduced(depth * 0.5f).translated(0.0f, depth * 0.5f), corner, depth * 0.6f);
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.drawRoundedRectangle(area.reduced(depth * 0.25f), corner, depth * 0.6f);
}

void screw(juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle)
{
    dropShadow(g, centre, radius, radius * 0.25f);
    g.setGradientFill(juce::ColourGradient(Colours::chrome, centre.x - radius, centre.y - radius,
                                           Colours::chrome.darker(0.9f), centre.x + radius, centre.y + radius, false));
    g.fillEllipse(juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre));
    // A negative start radius lies on the opposite side of the centre, so one line makes the whole
    // slot.
    pointerLine(g, centre, -radius * 0.7f, radius * 0.7f, slotAngle, radius * 0.28f, Colours::ink.withAlpha(0.8f));
}

// A lit lamp paints well outside its radius: the widest halo reaches 1 + 0.45 * 3 = 2.35 radii.
// Leave that room around it, or the glow is cut off.
void led(juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, bool lit)
{
    const auto body = juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre);
    if (lit)
    {
        // Widest and faintest first, with alphas 0.1, 0.2 and 0.3; the overlap makes the glow
        // build up towards the body.
        for (int ring = 3; ring >= 1; --ring)
        {
            g.setColour(colour.withAlpha(0.10f * static_cast<float>(4 - ring)));
            g.fillEllipse(body.expanded(radius * 0.45f * static_cast<float>(ring)));
        }
        g.setGradientFill(juce::ColourGradient(colour.brighter(0.9f), centre.x, centre.y - radius * 0.3f, colour,
                                               centre.x + radius, centre.y + radius, true));
    }
    else
    {
        g.setGradientFill(juce::ColourGradient(
            colour.withMultipliedBrightness(0.45f).withMultipliedSaturation(0.6f), centre.x, centre.y - radius * 0.4f,
            colour.withMultipliedBrightness(0.18f), centre.x + radius, centre.y + radius, true));
    }
    g.fillEllipse(body);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawEllipse(body, juce::jmax(1.0f, radius * 0.15f));
    g.setColour(juce::Colours::white.withAlpha(lit ? 0.7f : 0.25f));
    g.fillEllipse(juce::Rectangle<float>(radius * 0.7f, radius * 0.45f)
                      .withCentre(centre.translated(-radius * 0.25f, -radius * 0.45f)));
}

// Needs a count of at least 2, because positions are divided by count - 1.
void scaleDots(juce::Graphics& g, juce::Point<float> centre, float radius, float dotRadius, juce::Colour colour,
               int count)
{
    g.setColour(colour);
    for (int i = 0; i < count; ++i)
    {
        // The ends and the middle are larger. With 11 dots, index 5 is at position 0.5, straight
        // up; an even count has no dot there, and the larger one falls just clockwise of it.
        const float size = (i == 0 || i == count - 1 || i == count / 2) ? dotRadius * 1.5f : dotRadius;
        g.fillEllipse(
            juce::Rectangle<float>(size * 2.0f, size * 2.0f)
                .withCentre(polar(centre, radius, sweepAngle(static_cast<float>(i) / static_cast<float>(count - 1)))));
    }
}

// Position 0 gives -135 degrees, 0.25 gives -67.5 and 1 gives 135, returned in radians. Values
// outside 0 to 1 are not clamped.
float sweepAngle(float position)
{
    return juce::degreesToRadians(-135.0f + 270.0f * position);
}

// Sine goes to x and negated cosine to y, since y grows downwards. Radius 10 around (50, 50) gives
// (50, 40) at angle 0 and (60, 50) at 90 degrees.
juce::Point<float> polar(juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle) };
}

void knurledRim(juce::Graphics& g, juce::Point<float> centre, float radius, int ridges, float angle, juce::Colour base)
{
    const auto disc = juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre);
    g.setGradientFill(juce::ColourGradient(base.brighter(0.35f), disc.getX(), disc.getY(), base.darker(0.6f),
                                           disc.getRight(), disc.getBottom(), false));
    g.fillEllipse(disc);
    for (int i = 0; i < ridges; ++i)
    {
        // The knob's angle is included before the shade is worked out, so the ridges turn while
        // the light stays put. At -45 degrees light is 1 and the line's alpha 0.35; on the
        // opposite side it is 0.60.
        const float a = angle + Vantor::twoPi<float> * static_cast<float>(i) / static_cast<float>(ridges);
        // Ridges facing the light (upper left) are brighter.
        const float light = 0.5f + 0.5f * std::cos(a + Vantor::pi<float> * 0.25f);
        pointerLine(g, centre, radius * 0.86f, radius * 0.99f, a, radius * 0.045f,
                    juce::Colours::black.withAlpha(0.35f + 0.25f * (1.0f - light)));
    }
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawEllipse(disc, juce::jmax(1.0f, radius * 0.03f));
}

void metalCap(juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour base)
{
    const auto disc = juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre);
    g.setGradientFill(juce::ColourGradient(base.brighter(0.5f), disc.getX(), disc.getY(), base.darker(0.45f),
                                           disc.getRight(), disc.getBottom(), false));
    g.fillEllipse(disc);
    // The minimum step keeps rings apart on small caps: at radius 14 they start at 2.1 and advance
    // by 1.5, not 0.98, which makes eight.
    for (float r = radius * 0.15f; r < radius; r += juce::jmax(1.5f, radius * 0.07f))
    {
        g.setColour(juce::Colours::white.withAlpha(0.06f));
        g.drawEllipse(juce::Rectangle<float>(r * 2.0f, r * 2.0f).withCentre(centre), 0.7f);
    }
    g.setColour(juce::Colours::white.withAlpha(0.35f));
    g.drawEllipse(disc.reduced(0.8f), 1.0f);
}

// The rounded ends add half the width beyond both radii.
void pointerLine(juce::Graphics& g, juce::Point<float> centre, float from, float to, float angle, float width,
                 juce::Colour colour)
{
    juce::Path line;
    line.startNewSubPath(polar(centre, from, angle));
    line.lineTo(polar(centre, to, angle));
    g.setColour(colour);
    g.strokePath(line, juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Call it before drawing the object, which has to cover its middle. Three discs shrink towards the
// object's size; where all overlap, the darkness is 1 - 0.88^3, about 0.32, fading in steps
// outwards.
void dropShadow(juce::Graphics& g, juce::Point<float> centre, float radius, float offset)
{
    for (int i = 3; i >= 1; --i)
    {
        g.setColour(juce::Colours::black.withAlpha(0.12f));
        g.fillEllipse(juce::Rectangle<float>((radius + offset * 0.5f * static_cast<float>(i)) * 2.0f,
                                             (radius + offset * 0.5f * static_cast<float>(i)) * 2.0f)
                          .withCentre(centre.translated(offset * 0.6f, offset)));
    }
}
} // namespace ArtKit
