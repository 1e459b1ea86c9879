#pragma once

#include "editor/ControlBindings.h"
#include "editor/FilmStripControls.h"

// An amp panel: the faceplate of one amp slot with its knobs and switches, each bound to one
// parameter of the slot. The panels know nothing of the amps; they write and read parameters.
class BaseAmpComponent : public juce::Component
{
public:
    BaseAmpComponent(juce::AudioProcessor& processor, const juce::String& componentName, const char* skinName);

    void paint(juce::Graphics&) override;
    virtual void updateFromParameters();

    const ControlBindings& getBindings() const { return bindings; }

protected:
    // A knob of the panel's strip (128 frames): 0 to 10, back to 5 on a double-click or Alt-click.
    static FilmStripKnob* makeKnob(const char* stripName);
    // Centres a control as drawn at half the size of its image.
    static void placeScaled(juce::Component& control, juce::Point<int> centre);

    ControlBindings bindings;

private:
    const char* const skinName;
};
