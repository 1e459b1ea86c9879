#pragma once

#include "editor/BaseAmpComponent.h"

// The amp page: the six amp panels, in amp-slot order, of which the one "Amp Model" selects is
// shown. All six follow their parameters at each refresh, so a switch of amp shows current values.
class AmpViewComponent : public juce::Component
{
public:
    AmpViewComponent(juce::AudioProcessor& processor, const juce::String& componentName);

    void resized() override;
    void updateFromParameters();

    // The panel an "Amp Model" value selects: min(trunc(6 v), 5).
    static int panelFor(float ampModel);

    BaseAmpComponent& getPanel(int index) { return *panels[index]; }
    int getNumPanels() const { return panels.size(); }

private:
    juce::AudioProcessor& processor;
    juce::OwnedArray<BaseAmpComponent> panels;
};
