#pragma once

#include "dsp/amps/AmpSlotControls.h"
#include "editor/BaseAmpComponent.h"

// The faceplate of one of the five guitar amps: its knobs in a row with their names and read-outs,
// and the switch of the amp's mode (none on the first amp, whose mode is its CONTOUR knob).
struct GuitarAmpLayout
{
    struct Knob
    {
        const char* name;
        int control; // ProcessorParameters::AmpControl
        int nameX, knobX;
    };
    struct Caption
    {
        const char* text; // null: no caption
        int y;
    };

    AmpSlotControls::Panel panel; // its knobs are the controls of the slot that shows it
    const char* skin;
    const char* knobStrip;
    std::vector<Knob> knobs;
    int nameY, knobY, readOutY;
    int typefaceStyle; // of the embedded typeface: 1 bold, 0 regular
    bool blackNames;
    bool hasSwitch;
    juce::Point<int> switchCentre;
    // On the switch's upper position is the mode's value 1.
    Caption title, upper, lower;
};

class GuitarAmpComponent : public BaseAmpComponent
{
public:
    GuitarAmpComponent(juce::AudioProcessor& processor, const juce::String& componentName,
                       const GuitarAmpLayout& layout);

    void resized() override;

private:
    const GuitarAmpLayout& layout;
    juce::OwnedArray<FilmStripKnob> knobs;
    // The knobs' names, then the switch's captions.
    juce::OwnedArray<juce::Label> names;
    std::unique_ptr<FilmStripToggleButton> modeSwitch;
    juce::OwnedArray<ValueLabel> readOuts;
};

struct RhythmAmp1Component : GuitarAmpComponent
{
    RhythmAmp1Component(juce::AudioProcessor& processor, const juce::String& componentName);
};

struct RhythmAmp2Component : GuitarAmpComponent
{
    RhythmAmp2Component(juce::AudioProcessor& processor, const juce::String& componentName);
};

struct LeadAmp1Component : GuitarAmpComponent
{
    LeadAmp1Component(juce::AudioProcessor& processor, const juce::String& componentName);
};

struct CleanAmp1Component : GuitarAmpComponent
{
    CleanAmp1Component(juce::AudioProcessor& processor, const juce::String& componentName);
};

struct CleanAmp2Component : GuitarAmpComponent
{
    CleanAmp2Component(juce::AudioProcessor& processor, const juce::String& componentName);
};
