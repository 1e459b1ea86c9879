#pragma once

#include "editor/BaseAmpComponent.h"

// The bass amp's faceplate, whose legends are printed on it: five knobs, the Ultra High switch,
// the Midrange and Ultra Low three-way switches, and the two voicing modes, chosen by clicking
// beside their lamps; the lamp of the mode in use is lit.
class BassAmp1Component : public BaseAmpComponent
{
public:
    BassAmp1Component(juce::AudioProcessor& processor, const juce::String& componentName);

    void resized() override;
    void updateFromParameters() override;

    juce::Button& getModeButton(int mode) { return mode == 0 ? modeZeroButton : modeOneButton; }
    juce::ImageComponent& getModeIndicator(int mode) { return mode == 0 ? modeZeroIndicator : modeOneIndicator; }

private:
    juce::AudioProcessor& processor;
    juce::ImageComponent modeOneIndicator, modeZeroIndicator;
    juce::OwnedArray<FilmStripKnob> knobs;
    juce::TextButton modeZeroButton, modeOneButton;
    FilmStripKnob ultraLow;
    FilmStripToggleButton ultraHigh;
    FilmStripKnob midrange;
    juce::OwnedArray<ValueLabel> readOuts;
};
