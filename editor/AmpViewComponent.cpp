#include "editor/AmpViewComponent.h"

#include "editor/BassAmp1Component.h"
#include "editor/GuitarAmpComponents.h"
#include "plugin/core/ProcessorParameters.h"

AmpViewComponent::AmpViewComponent(juce::AudioProcessor& owner, const juce::String& componentName)
    : juce::Component(componentName), processor(owner)
{
    panels.add(new RhythmAmp1Component(processor, "RhythmAmp1"));
    panels.add(new RhythmAmp2Component(processor, "RhythmAmp2"));
    panels.add(new LeadAmp1Component(processor, "LeadAmp1"));
    panels.add(new CleanAmp1Component(processor, "CleanAmp1"));
    panels.add(new CleanAmp2Component(processor, "CleanAmp2"));
    panels.add(new BassAmp1Component(processor, "Amp6"));
    for (auto* panel : panels)
        addChildComponent(panel);
    setSize(949, 338);
}

void AmpViewComponent::resized()
{
    for (auto* panel : panels)
        panel->setBounds(0, 0, 949, 338);
}

int AmpViewComponent::panelFor(float ampModel)
{
    const int k = int(ampModel * 6.0f);
    return k > 5 ? k - 1 : k;
}

void AmpViewComponent::updateFromParameters()
{
    for (auto* panel : panels)
        panel->updateFromParameters();
    const int shown = panelFor(processor.getParameters()[ProcessorParameters::ampModel]->getValue());
    for (int i = 0; i < panels.size(); ++i)
        panels[i]->setVisible(i == shown);
}
