/*
 * Creates the amp panels from the slot table and stacks them at the same bounds. A refresh updates
 * all of them, then makes visible the one whose index matches the slot chosen by the amp model
 * parameter.
 */
#include "editor/AmpViewComponent.h"

#include "dsp/amps/AmpSlotTable.h"
#include "editor/BassAmp1Component.h"
#include "editor/GuitarAmpComponents.h"
#include "plugin/core/ProcessorParameters.h"

namespace
{
// The caller takes ownership of the new panel. Each panel named in the slot table needs a case
// here, because the loops below dereference every entry.
BaseAmpComponent* makePanel(AmpSlotControls::Panel panel, juce::AudioProcessor& processor)
{
    using Panel = AmpSlotControls::Panel;
    switch (panel)
    {
        case Panel::rhythmAmp1:
            return new RhythmAmp1Component(processor, "RhythmAmp1");
        case Panel::rhythmAmp2:
            return new RhythmAmp2Component(processor, "RhythmAmp2");
        case Panel::leadAmp1:
            return new LeadAmp1Component(processor, "LeadAmp1");
        case Panel::cleanAmp1:
            return new CleanAmp1Component(processor, "CleanAmp1");
        case Panel::cleanAmp2:
            return new CleanAmp2Component(processor, "CleanAmp2");
        case Panel::bassAmp1:
            return new BassAmp1Component(processor, "Amp6");
    }
    return nullptr;
}
} // namespace

AmpViewComponent::AmpViewComponent(juce::AudioProcessor& owner, const juce::String& componentName)
    : juce::Component(componentName), processor(owner)
{
    for (const AmpSlotTable::Slot& slot : AmpSlotTable::slots)
        panels.add(makePanel(slot.panel, processor));
    // Panels start hidden; the first updateFromParameters reveals one.
    for (auto* panel : panels)
        addChildComponent(panel);
    // Comes last because setting the size calls resized, which lays out the panels already
    // created.
    setSize(949, 338);
}

void AmpViewComponent::resized()
{
    for (auto* panel : panels)
        panel->setBounds(0, 0, 949, 338);
}

int AmpViewComponent::panelFor(float ampModel)
{
    return AmpSlotTable::slotFor(ampModel);
}

void AmpViewComponent::updateFromParameters()
{
    for (auto* panel : panels)
        panel->updateFromParameters();
    const int shown = panelFor(processor.getParameters()[ProcessorParameters::ampModel]->getValue());
    // Hiding the others in the same pass leaves at most one panel visible.
    for (int i = 0; i < panels.size(); ++i)
        panels[i]->setVisible(i == shown);
}
