// The level meters, the tuner's needle strip, its in-tune lamp and the twelve note names.
#include "tools/editorimages/EditorImages.h"

using namespace ArtKit;

namespace
{
// Eleven lamps from the bottom, green to yellow to red; frame k lights k of them. The footer marks
// its meters opaque, so every pixel of a frame is painted.
void paintLevelMeter(juce::Graphics& g, const Frame& f)
{
    const auto area = f.bounds().reduced(1.0f);
    g.fillAll(juce::Colours::black);
    g.setColour(juce::Colour(0xff3a3d44));
    g.drawRoundedRectangle(area, 3.0f, 1.5f);
    constexpr int lamps = 11;
    const float top = 6.0f, bottom = static_cast<float>(f.height) - 9.0f,
                pitch = (bottom - top) / static_cast<float>(lamps);
    for (int i = 0; i < lamps; ++i)
    {
        const juce::Colour colour = i >= 9 ? Colours::ledRed : i >= 7 ? Colours::ledYellow : Colours::ledGreen;
        const bool lit = i < f.index;
        const juce::Rectangle<float> lamp(4.0f, bottom - pitch * static_cast<float>(i + 1) + 1.5f,
                                          static_cast<float>(f.width) - 8.0f, pitch - 3.0f);
        g.setColour(lit ? colour : colour.withMultipliedBrightness(0.22f).withMultipliedSaturation(0.7f));
        g.fillRoundedRectangle(lamp, 1.5f);
        if (lit)
        {
            g.setColour(juce::Colours::white.withAlpha(0.35f));
            g.fillRoundedRectangle(lamp.withHeight(lamp.getHeight() * 0.35f).reduced(1.0f, 0.0f), 1.0f);
        }
    }
}

// A vertical scale: flat at the bottom, sharp at the top, a bar at the tuning. The first frame
// (the tuner off, or no pitch) shows no bar. Opaque like the level meters, in the colour of the
// display window it stands in.
void paintTunerMeter(juce::Graphics& g, const Frame& f)
{
    g.fillAll(Colours::lcd);
    const float top = 10.0f, bottom = static_cast<float>(f.height) - 12.0f;
    for (int i = 0; i <= 10; ++i)
    {
        const float y = bottom - (bottom - top) * static_cast<float>(i) / 10.0f;
        const bool centre = i == 5;
        g.setColour(centre ? Colours::ledGreen.withAlpha(0.8f) : Colours::legendDim.withAlpha(0.45f));
        const float half = centre ? 15.0f : (i % 5 == 0 ? 11.0f : 7.0f);
        g.fillRect(f.centre().x - half, y - 1.0f, half * 2.0f, 2.0f);
    }
    if (f.index == 0)
        return;
    const float t = f.position();
    const float y = bottom - (bottom - top) * t;
    const float off = std::abs(t - 0.5f);
    const juce::Colour colour = off <= 0.03f ? Colours::ledGreen : off <= 0.15f ? Colours::ledYellow : Colours::ledRed;
    const auto bar = juce::Rectangle<float>(30.0f, 6.0f).withCentre({ f.centre().x, y });
    g.setColour(colour.withAlpha(0.25f));
    g.fillRoundedRectangle(bar.expanded(3.0f), 4.0f);
    g.setColour(colour);
    g.fillRoundedRectangle(bar, 2.0f);
}

// The in-tune lamp above the note name (drawn at its own size).
void paintTunerMarks(juce::Graphics& g, const Frame& f)
{
    const auto lamp = f.bounds().reduced(1.5f, 2.5f);
    g.setColour(Colours::ledGreen.withAlpha(0.3f));
    g.fillRoundedRectangle(f.bounds().reduced(0.5f), 4.0f);
    g.setColour(Colours::ledGreen);
    g.fillRoundedRectangle(lamp, 2.5f);
}

ArtKit::Painter noteName(const juce::String& letter, bool sharp)
{
    return [letter, sharp](juce::Graphics& g, const Frame& f)
    {
        const float x = sharp ? f.centre().x - 6.0f : f.centre().x;
        for (int glow = 2; glow >= 1; --glow)
            legend(g, letter, { x, f.centre().y + 1.0f }, 44.0f + 3.0f * static_cast<float>(glow), true,
                   Colours::amber.withAlpha(0.12f), 0.0f);
        legend(g, letter, { x, f.centre().y + 1.0f }, 44.0f, true, Colours::amber, 0.0f);
        if (sharp)
            legend(g, "#", { static_cast<float>(f.width) - 9.0f, 15.0f }, 22.0f, true, Colours::amber, 0.0f);
    };
}
} // namespace

void addDisplays(std::vector<ImageRecipe>& images)
{
    images.push_back({ "MeterIO.png", 16, 200, 12, paintLevelMeter });
    images.push_back({ "MeterTuner.png", 40, 144, 69, paintTunerMeter });
    images.push_back({ "TunerMarks.png", 14, 10, 1, paintTunerMarks });
    const struct
    {
        const char* entry;
        const char* letter;
        bool sharp;
    } notes[] = { { "NoteA.png", "A", false }, { "NoteAs.png", "A", true }, { "NoteB.png", "B", false },
                  { "NoteC.png", "C", false }, { "NoteCs.png", "C", true }, { "NoteD.png", "D", false },
                  { "NoteDs.png", "D", true }, { "NoteE.png", "E", false }, { "NoteF.png", "F", false },
                  { "NoteFs.png", "F", true }, { "NoteG.png", "G", false }, { "NoteGs.png", "G", true } };
    for (const auto& note : notes)
        images.push_back({ note.entry, 48, 56, 1, noteName(note.letter, note.sharp) });
}
