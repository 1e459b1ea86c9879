#pragma once

#include "editor/BaseAmpComponent.h"

// The amp page: a panel for each amp slot, the faceplate its row of the slot table names, in slot
// order, of which the one "Amp Model" selects is shown. All follow their parameters at each
// refresh, so a switch of amp shows current values.
class AmpViewComponent : public juce::Component
{
public:
    AmpViewComponent(juce::AudioProcessor& processor, const juce::String& componentName);

    void resized() override;
    void updateFromParameters();

    // The panel an "Amp Model" value selects: its slot's.
    static int panelFor(float ampModel);

    BaseAmpComponent& getPanel(int index) { return *panels[index]; }
    int getNumPanels() const { return panels.size(); }

private:
    juce::AudioProcessor& processor;
    juce::OwnedArray<BaseAmpComponent> panels;
};
