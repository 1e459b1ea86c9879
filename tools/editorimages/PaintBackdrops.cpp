// The editor's frame, the footer's panel and the pictures of the pedals and cabinet pages. The
// positions below are those of the controls each picture sits under.
#include "foundation/MathConstants.h"
#include "tools/editorimages/EditorImages.h"

#include "tools/editorimages/PageStamps.h"

using namespace ArtKit;

namespace
{
// Draws the four still pictures that stand behind the controls, and addBackdrops registers one
// painter for each. A painter works from back to front: a textured ground over the whole frame,
// then panels and shapes, then most of the lettering, so moving a call changes what covers what.
// Nothing is kept between calls except the state of the Graphics object, where the last colour or
// gradient set serves the fills after it and clips last only as long as their scoped state.
// Coordinates are pixels from the picture's own top left corner, not from the editor's.
void paintEditorFrame(juce::Graphics& g, const Frame& f)
{
    brushed(g, f.bounds(), juce::Colour(0xff17181b), 11u, 0.05f);
    g.setColour(juce::Colours::black);
    g.fillRect(0.0f, 0.0f, static_cast<float>(f.width), 24.0f);
    g.setColour(juce::Colours::white.withAlpha(0.08f));
    g.fillRect(0.0f, 24.0f, static_cast<float>(f.width), 1.0f);

    // Header: the product's name and what it is.
    legend(g, "ORVO SONORUM", { 170.0f, 52.0f }, 30.0f, true, Colours::legend, 0.14f);
    g.setColour(Colours::amber);
    g.fillRect(30.0f, 72.0f, 280.0f, 2.0f);
    text(g, "TAVISH ORRIN", { 560.0f, 34.0f, 390.0f, 22.0f }, 18.0f, true, Colours::amber,
         juce::Justification::centredRight);
    text(g, "VALVE AMPLIFIER SIMULATOR", { 560.0f, 56.0f, 390.0f, 16.0f }, 11.0f, false, Colours::legendDim,
         juce::Justification::centredRight);

    // Recesses under the page and the footer.
    g.setColour(juce::Colours::black.withAlpha(0.8f));
    // The line is drawn inside the rectangle, so 951 by 340 leaves 949 by 338 open, the size that
    // addBackdrops gives both page pictures. The open area starts at (13, 88).
    g.drawRect(juce::Rectangle<float>(12.0f, 87.0f, 951.0f, 340.0f), 1.0f);
    g.drawRect(juce::Rectangle<float>(12.0f, 425.0f, 951.0f, 175.0f), 1.0f);
    // The screws keep 6 pixels from either side of the 975 pixel width: 975 - 6 = 969.
    for (const auto& p : { juce::Point<float>(6.0f, 94.0f), juce::Point<float>(969.0f, 94.0f),
                           juce::Point<float>(6.0f, 592.0f), juce::Point<float>(969.0f, 592.0f) })
        screw(g, p, 3.5f, 0.7f);
}

// Takes the middle of a section as x; the fixed height of 15 keeps the title above the panels,
// which start at y = 26.
void sectionTitle(juce::Graphics& g, const juce::String& title, float x)
{
    legend(g, title, { x, 15.0f }, 10.0f, true, Colours::legendDim, 0.18f);
}

void paintFooter(juce::Graphics& g, const Frame& f)
{
    brushed(g, f.bounds(), juce::Colour(0xff222429), 23u, 0.05f);
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    g.fillRect(0.0f, 0.0f, static_cast<float>(f.width), 1.0f);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.fillRect(0.0f, static_cast<float>(f.height) - 1.0f, static_cast<float>(f.width), 1.0f);

    // Sections, left to right.
    const struct
    {
        float from, to;
        const char* title;
    } sections[] = { { 2, 122, "INPUT" },       { 130, 214, "NOISE GATE" }, { 220, 376, "TUNER" },
                     { 386, 524, "AMPLIFIER" }, { 560, 780, "MODULES" },    { 822, 947, "OUTPUT" } };
    // Panel and title both come from the two ends of a section, so changing an end moves them
    // together. INPUT runs from 2 to 122, which gives a panel 120 wide and a title centred on 62.
    for (const auto& s : sections)
    {
        const juce::Rectangle<float> area(s.from, 26.0f, s.to - s.from, 122.0f);
        g.setColour(juce::Colours::black.withAlpha(0.22f));
        g.fillRoundedRectangle(area, 6.0f);
        g.setColour(juce::Colours::white.withAlpha(0.05f));
        // The faint light outline sits one pixel lower than the dark panel, so it shows as a lit
        // lower edge and the panel looks sunken.
        g.drawRoundedRectangle(area.translated(0.0f, 1.0f), 6.0f, 1.0f);
        sectionTitle(g, s.title, (s.from + s.to) * 0.5f);
    }
    for (const float x : { 9.0f, 931.0f })
    {
        legend(g, "L", { x, 33.0f }, 7.0f, true, Colours::legendDim, 0.0f);
        legend(g, "R", { x + 9.0f, 33.0f }, 7.0f, true, Colours::legendDim, 0.0f);
    }
    scaleDots(g, { 182.0f, 115.0f }, 25.0f, 1.1f, Colours::legendDim);
    legend(g, "THRESHOLD", { 182.0f, 158.0f }, 8.0f, true, Colours::legendDim);
    legend(g, "LEVEL", { 75.0f, 141.0f }, 8.0f, true, Colours::legendDim);
    legend(g, "LEVEL", { 869.0f, 141.0f }, 8.0f, true, Colours::legendDim);
    // A recessed strip under the editor's version label, (803, 580, 120, 16) in the editor.
    const juce::Rectangle<float> versionStrip(788.0f, 153.0f, 124.0f, 18.0f);
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.fillRoundedRectangle(versionStrip, 4.0f);
    g.setColour(juce::Colours::white.withAlpha(0.06f));
    g.drawRoundedRectangle(versionStrip.translated(0.0f, 1.0f), 4.0f, 1.0f);

    // The tuner's display window: needle strip on the left, note name on the right.
    const juce::Rectangle<float> window(280.0f, 48.0f, 62.0f, 86.0f);
    g.setColour(juce::Colours::black);
    g.fillRoundedRectangle(window.expanded(2.0f), 6.0f);
    g.setColour(Colours::lcd);
    g.fillRoundedRectangle(window, 5.0f);
    legend(g, "FLAT", { 358.0f, 126.0f }, 7.0f, true, Colours::legendDim);
    legend(g, "SHARP", { 358.0f, 56.0f }, 7.0f, true, Colours::legendDim);

    // The first entry has to name its pair type, because the element type of the list is deduced
    // from it and the bare braces then convert to it. The labels are spaced unevenly, so their
    // positions are listed rather than computed.
    for (const auto& label :
         { std::pair<float, const char*>(599.0f, "STOMPS"), { 669.0f, "AMP" }, { 723.0f, "CAB" }, { 755.0f, "LINK" } })
        legend(g, label.second, { label.first, 141.0f }, 7.0f, true, Colours::legendDim);

    for (const auto& p : { juce::Point<float>(8.0f, 160.0f), juce::Point<float>(941.0f, 160.0f) })
        screw(g, p, 3.5f, 0.3f);
}

// One pedal's enclosure in its paint colour, with its name at the top and the maker's at the foot.
void pedalEnclosure(juce::Graphics& g, juce::Rectangle<float> box, juce::Colour paint, const juce::String& name,
                    juce::uint32 seed)
{
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.fillRoundedRectangle(box.translated(3.0f, 5.0f), 16.0f);
    {
        // grain fills a plain rectangle, so the rounded corners come from this clip. It must end
        // with the block: the outline below is centred on the edge of the box and would lose its
        // outer half, and the next pedal would be clipped to this one.
        juce::Graphics::ScopedSaveState state(g);
        juce::Path outline;
        outline.addRoundedRectangle(box, 16.0f);
        g.reduceClipRegion(outline);
        grain(g, box, paint, seed, 0.06f, 120);
        g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.16f), box.getX(), box.getY(),
                                               juce::Colours::black.withAlpha(0.25f), box.getX(), box.getBottom(),
                                               false));
        g.fillRect(box);
    }
    g.setColour(juce::Colours::white.withAlpha(0.25f));
    // One pixel further in, the corner radius drops from 16 to 15 so that the light line stays
    // parallel to the dark outline.
    g.drawRoundedRectangle(box.reduced(1.0f), 15.0f, 1.2f);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawRoundedRectangle(box, 16.0f, 1.5f);
    legend(g, name, { box.getCentreX(), box.getY() + 20.0f }, 14.0f, true, Colours::legend, 0.2f);
    legend(g, "ORVO", { box.getCentreX(), box.getBottom() - 14.0f }, 9.0f, true, Colours::legend.withAlpha(0.7f), 0.4f);
    for (const auto& p :
         { box.getTopLeft().translated(11.0f, 11.0f), box.getTopRight().translated(-11.0f, 11.0f),
           box.getBottomLeft().translated(11.0f, -11.0f), box.getBottomRight().translated(-11.0f, -11.0f) })
        screw(g, p, 4.0f, 0.5f);
}

// The last argument is the distance from the knob's centre down to its name: LEVEL at y = 114 with
// 35 is written at y = 149.
void knobLegend(juce::Graphics& g, juce::Point<float> knob, const juce::String& name, float below)
{
    scaleDots(g, knob, 28.0f, 1.3f, Colours::legend.withAlpha(0.75f));
    legend(g, name, knob.translated(0.0f, below), 8.5f, true, Colours::legend);
}

void paintPedalsPage(juce::Graphics& g, const Frame& f)
{
    grain(g, f.bounds(), juce::Colour(0xff1a1b1e), 31u, 0.05f, 90);
    // Grooves 2 pixels high, drawn before the pedals so that the enclosures cover them. At a page
    // height of 338 there are 14, at y = 12, 36 and so on to 324.
    for (float y = 12.0f; y < static_cast<float>(f.height); y += 24.0f)
    {
        g.setColour(juce::Colours::black.withAlpha(0.25f));
        g.fillRect(0.0f, y, static_cast<float>(f.width), 2.0f);
    }
    pedalEnclosure(g, { 95.0f, 28.0f, 186.0f, 292.0f }, juce::Colour(0xffb4501e), "OVERDRIVE", 41u);
    pedalEnclosure(g, { 370.0f, 28.0f, 216.0f, 292.0f }, juce::Colour(0xff2d5a82), "DELAY", 42u);
    pedalEnclosure(g, { 658.0f, 28.0f, 216.0f, 292.0f }, juce::Colour(0xff5a2e6c), "REVERB", 43u);

    // These are page coordinates, not offsets within an enclosure. Moving a pedal's box above
    // leaves its three legends behind unless they are moved as well.
    knobLegend(g, { 188.0f, 114.0f }, "LEVEL", 35.0f);
    knobLegend(g, { 135.0f, 182.0f }, "DRIVE", 34.0f);
    knobLegend(g, { 240.0f, 181.0f }, "TONE", 34.0f);
    knobLegend(g, { 479.0f, 114.0f }, "MIX", 35.0f);
    knobLegend(g, { 425.0f, 181.0f }, "TIME", 30.0f);
    knobLegend(g, { 531.0f, 181.0f }, "REPEATS", 34.0f);
    knobLegend(g, { 768.0f, 114.0f }, "DECAY", 35.0f);
    knobLegend(g, { 714.0f, 181.0f }, "MIX", 34.0f);
    knobLegend(g, { 820.0f, 181.0f }, "PRE-DELAY", 34.0f);
}

// A speaker seen from the front, centred on the microphone pad's disc.
void speakerFront(juce::Graphics& g, juce::Point<float> c, float r)
{
    // Every circle of the speaker shares the centre c, so only the radius is passed.
    const auto disc = [c](float radius) { return juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(c); };
    g.setColour(juce::Colour(0xff0d0e10));
    g.fillEllipse(disc(r + 6.0f));
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0xff4a4d54), c.x, c.y - r, juce::Colour(0xff15161a), c.x, c.y + r, false));
    g.fillEllipse(disc(r));
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0xff2b2c30), c.x, c.y, juce::Colour(0xff121315), c.x, c.y - r, true));
    g.fillEllipse(disc(r - 20.0f));
    // Rings start outside the centre cap of radius 46 and stop short of the cone's edge at r - 20.
    // With r = 180 the limit is 158, which is itself excluded, so seven are drawn, from 60 to 144.
    for (float ring = 60.0f; ring < r - 22.0f; ring += 14.0f)
    {
        g.setColour(juce::Colours::white.withAlpha(0.05f));
        g.drawEllipse(disc(ring), 1.5f);
    }
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff5b5e66), c.x - 20.0f, c.y - 30.0f, juce::Colour(0xff17181b),
                                           c.x + 30.0f, c.y + 40.0f, false));
    g.fillEllipse(disc(46.0f));
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawEllipse(disc(46.0f), 2.0f);
    // The half step turns the eight screws to 22.5 degrees and then every 45, so that they fall
    // between the vertical and horizontal axes.
    for (int i = 0; i < 8; ++i)
        screw(g, polar(c, r + 14.0f, Vantor::twoPi<float> * (static_cast<float>(i) + 0.5f) / 8.0f), 4.0f, 0.4f);
}

// The same speaker seen from above behind its baffle, with the microphone's travel under it.
void speakerSide(juce::Graphics& g)
{
    // The outline is symmetrical about x = 785: 60 pixels to either side at the wide end, 17 at
    // the narrow one. The magnet, the baffle and the travel line below share that axis, so they
    // have to move together.
    juce::Path cone;
    cone.startNewSubPath(725.0f, 132.0f);
    cone.quadraticTo(760.0f, 118.0f, 768.0f, 104.0f);
    cone.lineTo(802.0f, 104.0f);
    cone.quadraticTo(810.0f, 118.0f, 845.0f, 132.0f);
    cone.closeSubPath();
    g.setColour(juce::Colour(0xff2a2b30));
    g.fillPath(cone);
    g.setColour(juce::Colours::white.withAlpha(0.15f));
    g.strokePath(cone, juce::PathStrokeType(1.2f));
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0xff6a6e76), 770.0f, 84.0f, juce::Colour(0xff202125), 800.0f, 104.0f, false));
    g.fillRoundedRectangle(766.0f, 80.0f, 38.0f, 24.0f, 4.0f);
    grain(g, { 700.0f, 132.0f, 170.0f, 10.0f }, juce::Colour(0xff5a4330), 57u, 0.1f, 200);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawRect(700.0f, 132.0f, 170.0f, 10.0f, 1.0f);
    // The microphone's travel: across the speaker and away from it.
    g.setColour(Colours::legendDim.withAlpha(0.4f));
    // The end is included, giving 16 dashes whose starts run from 725 to 845, the same span as the
    // wide end of the cone and the two EDGE labels.
    for (float x = 725.0f; x <= 845.0f; x += 8.0f)
        g.fillRect(x, 300.0f, 4.0f, 1.5f);
    legend(g, "EDGE", { 725.0f, 312.0f }, 7.0f, true, Colours::legendDim);
    legend(g, "EDGE", { 845.0f, 312.0f }, 7.0f, true, Colours::legendDim);
    legend(g, "CENTRE", { 785.0f, 312.0f }, 7.0f, true, Colours::legendDim);
}

void paintCabinetPage(juce::Graphics& g, const Frame& f)
{
    grain(g, f.bounds(), juce::Colour(0xff1b1c1f), 51u, 0.05f, 90);
    {
        // The scope must close before the selector's bar is drawn. The bar lies between y = 10 and
        // 46, wholly above the clip's top at 48, and would not appear if the clip still held.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(0, 48, f.width, f.height - 48);
        // The dark rim has a radius of 186, so it spans y = 64 to 436 and the foot of the speaker
        // is cut off by the page's lower edge at 338.
        speakerFront(g, { 472.0f, 250.0f }, 180.0f);
    }
    // The selector's bar.
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.fillRoundedRectangle(318.0f, 10.0f, 312.0f, 36.0f, 8.0f);
    g.setColour(juce::Colours::white.withAlpha(0.08f));
    g.drawRoundedRectangle(318.0f, 10.0f, 312.0f, 36.0f, 8.0f, 1.0f);

    const juce::Rectangle<float> column(14.0f, 58.0f, 182.0f, 218.0f);
    bevel(g, column, 8.0f, juce::Colour(0xff25272d), 1.5f);
    // The heights follow a pitch of 41.5 rounded up to whole pixels, so the steps alternate
    // between 42 and 41: 86, 127.5 as 128, 169, 210.5 as 211, 252.
    const struct
    {
        float y;
        const char* name;
    } knobs[] = { { 86, "DISTANCE" }, { 128, "ANGLE" }, { 169, "RESONANCE" }, { 211, "LOW CUT" }, { 252, "HIGH CUT" } };
    for (const auto& knob : knobs)
    {
        scaleDots(g, { 106.0f, knob.y }, 18.5f, 0.9f, Colours::legendDim);
        // The box is 12 high and starts 6 above the knob's centre, which puts the name level with
        // it. Names end at x = 82, short of the dots around x = 106.
        text(g, knob.name, { 18.0f, knob.y - 6.0f, 64.0f, 12.0f }, 8.5f, true, Colours::legend,
             juce::Justification::centredRight);
    }
    legend(g, "FRONT", { 292.0f, 62.0f }, 8.0f, true, Colours::legendDim, 0.2f);
    legend(g, "SIDE", { 785.0f, 62.0f }, 8.0f, true, Colours::legendDim, 0.2f);
    speakerSide(g);
}
} // namespace

// Appends to the list without clearing it. The painters stretch only grounds and some lines to the
// frame's size and place the rest at fixed pixels, so a new width or height here needs new
// coordinates there too.
void addBackdrops(std::vector<ImageRecipe>& images)
{
    images.push_back({ "Background.png", 975, 600, 1, paintEditorFrame });
    images.push_back({ "Footer.png", 949, 174, 1, paintFooter });
    images.push_back({ "PedalsView.png", 949, 338, 1, paintPedalsPage, PageStamps::pedals });
    images.push_back({ "CabView.png", 949, 338, 1, paintCabinetPage, PageStamps::cabinet });
}
