// The six amp faceplates: covering, grille, badge and control panel with the scales of its knobs.
// The knob and switch positions are those of each panel's controls; the bass amp's faceplate also
// carries the legends of its knobs, switches and modes.
#include "tools/editorimages/EditorImages.h"

using namespace ArtKit;

namespace
{
// The pattern paintGrille lays over the grained cloth.
enum class Grille
{
    slats,
    weave,
    mesh,
    sparkle,
    perforated
};

// Everything that sets one faceplate apart, in pixels of the finished picture. The functions below
// fill it by position, so the field order matters: two of the five colours swapped would still
// compile.
struct Skin
{
    juce::Colour covering, grilleColour, panelColour, scaleColour, badgeColour;
    Grille grille;
    juce::Rectangle<float> grilleArea, panelArea;
    // Not owned. The recipes keep copies of the skin until they are painted, so this must point to
    // text that lives as long, such as a literal.
    const char* model;
    // One height for the whole row; each entry of knobX is the centre of a knob on it.
    float knobY;
    std::vector<float> knobX;
    bool brushedPanel;
};

// Paints the cloth, then the pattern, then a shade over both. The saved state drops the clip again
// on return.
void paintGrille(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, Grille style, juce::uint32 seed)
{
    juce::Graphics::ScopedSaveState state(g);
    juce::Path outline;
    outline.addRoundedRectangle(area, 10.0f);
    // The patterns below run past the area's edges and rely on this clip to be cut to the rounded
    // outline.
    g.reduceClipRegion(outline);
    // Sparkle gets its look from density alone: 869 by 128 pixels at 220 flecks per 1000 makes
    // 24471.
    grain(g, area, colour, seed, 0.06f, style == Grille::sparkle ? 220 : 80);
    switch (style)
    {
        case Grille::slats:
            // Slats of 7 pixels with gaps of 7. In an area from y 24 to 174 the eleventh starts at
            // 170 and is cut by the clip.
            for (float y = area.getY() + 6.0f; y < area.getBottom(); y += 14.0f)
            {
                g.setGradientFill(juce::ColourGradient(Colours::chrome.withAlpha(0.55f), 0.0f, y,
                                                       juce::Colours::black.withAlpha(0.6f), 0.0f, y + 7.0f, false));
                g.fillRect(area.getX(), y, area.getWidth(), 7.0f);
            }
            break;
        case Grille::weave:
            // Each line runs as far sideways as the area is high, so it lies at 45 degrees.
            // Starting one height to the left lets the falling lines fill the lower left corner;
            // starting at 0 would leave a bare triangle there.
            for (float d = -area.getHeight(); d < area.getWidth(); d += 6.0f)
            {
                g.setColour(juce::Colours::black.withAlpha(0.22f));
                g.drawLine(area.getX() + d, area.getY(), area.getX() + d + area.getHeight(), area.getBottom(), 1.6f);
                g.setColour(juce::Colours::white.withAlpha(0.10f));
                g.drawLine(area.getX() + d + area.getHeight(), area.getY(), area.getX() + d, area.getBottom(), 1.2f);
            }
            break;
        case Grille::mesh:
            g.setColour(juce::Colours::black.withAlpha(0.55f));
            // Every other row moves by half the 5-pixel spacing. The test uses the absolute y: in
            // an area starting at 24, row 26 gives 6 and is shifted, row 31 gives 1 and is not.
            for (float y = area.getY() + 2.0f; y < area.getBottom(); y += 5.0f)
                for (float x = area.getX() + 2.0f + (static_cast<int>(y) % 10 < 5 ? 0.0f : 2.5f); x < area.getRight();
                     x += 5.0f)
                    g.fillEllipse(x, y, 2.6f, 2.6f);
            break;
        case Grille::sparkle:
            break;
        case Grille::perforated:
            // Rows are counted from the area's top, and odd ones shift by 5, half the spacing of
            // 10, which staggers the holes.
            for (float y = area.getY() + 5.0f; y < area.getBottom(); y += 9.0f)
                for (float x = area.getX() + 5.0f + (static_cast<int>((y - area.getY()) / 9.0f) % 2 == 0 ? 0.0f : 5.0f);
                     x < area.getRight(); x += 10.0f)
                {
                    g.setColour(juce::Colours::black.withAlpha(0.85f));
                    g.fillEllipse(x - 3.0f, y - 3.0f, 6.0f, 6.0f);
                    g.setColour(juce::Colours::white.withAlpha(0.12f));
                    // Half a pixel lower than the hole, so the light rim shows on its lower edge
                    // and gives it depth.
                    g.drawEllipse(x - 3.0f, y - 2.5f, 6.0f, 6.0f, 0.8f);
                }
            break;
    }
    // Comes after the pattern so that cloth and pattern darken together towards the bottom.
    g.setGradientFill(juce::ColourGradient(juce::Colours::transparentBlack, area.getX(), area.getY(),
                                           juce::Colours::black.withAlpha(0.35f), area.getX(), area.getBottom(),
                                           false));
    g.fillRect(area);
}

// The plate has a fixed size, and both lines are placed from its centre, 6 pixels above and 14
// below. A long model name is not shrunk to fit.
void badge(juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, const juce::String& model)
{
    const auto plate = juce::Rectangle<float>(150.0f, 46.0f).withCentre(centre);
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.fillRoundedRectangle(plate.translated(2.0f, 3.0f), 8.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff26282d), plate.getX(), plate.getY(),
                                           juce::Colour(0xff0e0f11), plate.getX(), plate.getBottom(), false));
    g.fillRoundedRectangle(plate, 8.0f);
    g.setColour(colour);
    g.drawRoundedRectangle(plate.reduced(2.0f), 7.0f, 1.5f);
    legend(g, "ORVO", centre.translated(0.0f, -6.0f), 22.0f, true, colour, 0.3f);
    legend(g, model, centre.translated(0.0f, 14.0f), 8.0f, true, colour.withAlpha(0.85f), 0.25f);
}

void corners(juce::Graphics& g, juce::Rectangle<float> area)
{
    const float s = 26.0f;
    // The lowest bit of i picks left or right and i < 2 picks the top: i = 1 on a picture 949 wide
    // gives the top right corner at x 923.
    for (int i = 0; i < 4; ++i)
    {
        const float x = (i % 2 == 0) ? area.getX() : area.getRight() - s;
        const float y = (i < 2) ? area.getY() : area.getBottom() - s;
        const juce::Rectangle<float> corner(x, y, s, s);
        g.setGradientFill(
            juce::ColourGradient(Colours::chrome, x, y, Colours::chrome.darker(1.2f), x + s, y + s, false));
        g.fillRoundedRectangle(corner, 5.0f);
        screw(g, corner.getCentre(), 3.0f, 0.8f);
    }
}

// Paints from back to front, each layer covering the one before. The covering, grille and panel
// take seed, seed + 1 and seed + 2 so that their noise differs.
void paintSkin(juce::Graphics& g, const Frame& f, const Skin& skin, juce::uint32 seed)
{
    grain(g, f.bounds(), skin.covering, seed, 0.08f, 160);
    corners(g, f.bounds());
    paintGrille(g, skin.grilleArea, skin.grilleColour, skin.grille, seed + 1u);
    // Drawn outside the grille's clip, since the frame lies 3 pixels beyond the area.
    g.setColour(skin.badgeColour.withAlpha(0.7f));
    g.drawRoundedRectangle(skin.grilleArea.expanded(3.0f), 12.0f, 2.0f);

    const auto panel = skin.panelArea;
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRoundedRectangle(panel.translated(0.0f, 3.0f), 6.0f);
    if (skin.brushedPanel)
        brushed(g, panel, skin.panelColour, seed + 2u, 0.07f);
    else
        grain(g, panel, skin.panelColour, seed + 2u, 0.04f, 60);
    // The transparent base leaves the panel's texture visible and adds only the edge lines.
    bevel(g, panel, 6.0f, juce::Colours::transparentBlack, 2.0f);
    for (const auto& p :
         { panel.getTopLeft().translated(10.0f, 10.0f), panel.getTopRight().translated(-10.0f, 10.0f),
           panel.getBottomLeft().translated(10.0f, -10.0f), panel.getBottomRight().translated(-10.0f, -10.0f) })
        screw(g, p, 3.5f, 0.6f);
    // Each knob gets the default 11 dots, 27 degrees apart. Only the scales are painted here, not
    // the knobs.
    for (const float x : skin.knobX)
        scaleDots(g, { x, skin.knobY }, 30.0f, 1.4f, skin.scaleColour);
}

// The one skin with seven knobs, and so the widest of the panels that sit below a grille apart
// from the clean ones. Its knob row at y 268 leaves the 30-pixel scales inside the panel, which
// spans 196 to 320.
Skin rhythmModern()
{
    return { juce::Colour(0xff141416),
             juce::Colour(0xff26272b),
             juce::Colour(0xffb9bdc4),
             juce::Colour(0xff2b2d31),
             Colours::chrome,
             Grille::slats,
             { 40.0f, 24.0f, 869.0f, 150.0f },
             { 150.0f, 196.0f, 650.0f, 124.0f },
             "MODERN RHYTHM",
             268.0f,
             { 230, 308, 387, 470, 554, 635, 718 },
             true };
}

Skin rhythmClassic()
{
    return { juce::Colour(0xff1f3a2c),
             juce::Colour(0xffa89a80),
             juce::Colour(0xff3a2a20),
             juce::Colour(0xffe0d4b8),
             juce::Colour(0xffe0d4b8),
             Grille::weave,
             { 40.0f, 24.0f, 869.0f, 154.0f },
             { 200.0f, 200.0f, 600.0f, 120.0f },
             "CLASSIC RHYTHM",
             268.0f,
             { 276, 352, 433, 517, 595, 672 },
             false };
}

// Shares the grille and panel rectangles of rhythmClassic, but its knob row is 4 pixels higher and
// its panel is brushed.
Skin lead()
{
    return { juce::Colour(0xff1b2236),
             juce::Colour(0xff131418),
             juce::Colour(0xffd9ceb2),
             juce::Colour(0xff2a2620),
             Colours::chrome,
             Grille::mesh,
             { 40.0f, 24.0f, 869.0f, 154.0f },
             { 200.0f, 200.0f, 600.0f, 120.0f },
             "LEAD",
             264.0f,
             { 276, 352, 433, 517, 596, 671 },
             true };
}

// Both clean skins share this layout, so a change to a position moves both; only the colours and
// the model name differ.
Skin clean(juce::Colour covering, juce::Colour grille, juce::Colour panel, const char* model)
{
    return { covering,
             grille,
             panel,
             juce::Colour(0xffe8e4da),
             juce::Colour(0xffe8e4da),
             Grille::sparkle,
             { 40.0f, 18.0f, 869.0f, 128.0f },
             { 190.0f, 158.0f, 660.0f, 128.0f },
             model,
             222.0f,
             { 254, 338, 424, 512, 598, 682 },
             false };
}

// Uses fixed picture coordinates and must run after paintSkin, whose panel would otherwise cover
// it.
void paintBassLegends(juce::Graphics& g)
{
    // The x values repeat knobX in bass(); change both together or the names no longer sit under
    // their scales. At y 167 they are 40 below the knob row, clear of the dots at 30.
    const struct
    {
        float x;
        const char* name;
    } knobs[] = { { 319, "GAIN" }, { 403, "TREBLE" }, { 487, "MIDS" }, { 571, "BASS" }, { 655, "VOLUME" } };
    for (const auto& knob : knobs)
        legend(g, knob.name, { knob.x, 167.0f }, 9.0f, true, Colours::amber);
    // Each switch has a title above and its two positions on either side, here 28 pixels left and
    // right of x 403.
    legend(g, "ULTRA HIGH", { 403.0f, 34.0f }, 8.0f, true, Colours::amber);
    legend(g, "OFF", { 375.0f, 64.0f }, 7.0f, true, Colours::legend);
    legend(g, "ON", { 431.0f, 64.0f }, 7.0f, true, Colours::legend);
    legend(g, "MID SHIFT", { 487.0f, 34.0f }, 8.0f, true, Colours::amber);
    legend(g, "LOW", { 459.0f, 64.0f }, 7.0f, true, Colours::legend);
    legend(g, "HIGH", { 517.0f, 64.0f }, 7.0f, true, Colours::legend);
    legend(g, "ULTRA LOW", { 569.0f, 34.0f }, 8.0f, true, Colours::amber);
    legend(g, "CUT", { 541.0f, 65.0f }, 7.0f, true, Colours::legend);
    legend(g, "BOOST", { 601.0f, 65.0f }, 7.0f, true, Colours::legend);
    // The modes: a lamp socket beside each, lit by the panel's indicator.
    legend(g, "VOICE", { 205.0f, 92.0f }, 8.0f, true, Colours::amber);
    legend(g, "MODERN", { 222.0f, 115.0f }, 9.0f, true, Colours::legend);
    legend(g, "VINTAGE", { 222.0f, 144.0f }, 9.0f, true, Colours::legend);
    // Drawn unlit, so the picture holds just the dark sockets.
    for (const float y : { 115.25f, 143.25f })
        led(g, { 165.25f, y }, 5.0f, juce::Colour(0xffff6a2a), false);
    // The input jack.
    const juce::Point<float> jack(72.0f, 118.0f);
    legend(g, "INPUT", jack.translated(0.0f, -26.0f), 8.0f, true, Colours::amber);
    // The cap goes first and the black hole, 6 pixels in radius, on top of it.
    metalCap(g, jack, 14.0f, Colours::chrome.darker(0.3f));
    g.setColour(juce::Colours::black);
    g.fillEllipse(juce::Rectangle<float>(12.0f, 12.0f).withCentre(jack));
}

// The layout is turned over: the panel spans y 14 to 190 and the grille lies below it, from 204 to
// 320.
Skin bass()
{
    return { juce::Colour(0xff1a1a1c),
             juce::Colour(0xff2a2b2f),
             juce::Colour(0xff202124),
             Colours::amber,
             Colours::amber,
             Grille::perforated,
             { 40.0f, 204.0f, 869.0f, 116.0f },
             { 24.0f, 14.0f, 901.0f, 176.0f },
             "BASS",
             127.0f,
             { 319, 403, 487, 571, 655 },
             true };
}
} // namespace

// The place in the list sets the file name, the stamp and the noise seed, so reordering the skins
// renames and redraws them.
void addAmpSkins(std::vector<ImageRecipe>& images)
{
    // Each skin is paired with its badge's centre. For the first five that is the middle of the
    // grille, as 24 + 150 / 2 = 99 for the first; the bass badge sits at the right of its panel.
    const std::vector<std::pair<Skin, juce::Point<float>>> skins = {
        { rhythmModern(), { 474.0f, 99.0f } },
        { rhythmClassic(), { 474.0f, 101.0f } },
        { lead(), { 474.0f, 101.0f } },
        { clean(juce::Colour(0xffd8d2c2), juce::Colour(0xff3d4a52), juce::Colour(0xff1f4b54), "CLEAN ONE"),
          { 474.0f, 82.0f } },
        { clean(juce::Colour(0xff4a1a22), juce::Colour(0xffb7a88c), juce::Colour(0xff231d1f), "CLEAN TWO"),
          { 474.0f, 82.0f } },
        { bass(), { 820.0f, 100.0f } },
    };
    for (size_t i = 0; i < skins.size(); ++i)
    {
        const Skin skin = skins[i].first;
        const auto badgeAt = skins[i].second;
        // Tied to the bass skin being sixth; if it moves, the legends land on another faceplate.
        const bool isBass = i == 5;
        // The painter runs after this function has returned, so it captures copies; a reference
        // into the local list would dangle.
        images.push_back({ "AmpSkin" + juce::String(static_cast<int>(i) + 1) + ".png", 949, 338, 1,
                           [skin, badgeAt, isBass, i](juce::Graphics& g, const Frame& f)
                           {
                               // Seeds step by 10 from 60 to 110, which keeps the three that each
                               // skin uses apart from the next skin's.
                               paintSkin(g, f, skin, static_cast<juce::uint32>(60 + 10 * i));
                               badge(g, badgeAt, skin.badgeColour, skin.model);
                               if (isBass)
                                   paintBassLegends(g);
                           },
                           static_cast<int>(i) + 1 });
    }
}
