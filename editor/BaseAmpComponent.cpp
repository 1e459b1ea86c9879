/*
 * Gives the amp panels their stretched background, parameter refresh, knob setup and scaled
 * placement.
 */
#include "editor/BaseAmpComponent.h"

#include "editor/PluginResourceLoader.h"

// The skin name is kept as a pointer, so it must outlive the panel, as a string literal does.
BaseAmpComponent::BaseAmpComponent(juce::AudioProcessor& processor, const juce::String& componentName, const char* skin)
    : juce::Component(componentName), bindings(processor), skinName(skin)
{
}

void BaseAmpComponent::paint(juce::Graphics& g)
{
    g.drawImage(PluginResourceLoader::getImage(skinName), getLocalBounds().toFloat(),
                juce::RectanglePlacement::stretchToFit, false);
}

void BaseAmpComponent::updateFromParameters()
{
    bindings.updateFromParameters();
}

FilmStripKnob* BaseAmpComponent::makeKnob(const char* stripName)
{
    // The caller owns the knob.
    auto* knob = new FilmStripKnob(PluginResourceLoader::getImage(stripName), 128, false, {});
    knob->setRange(0.0, 10.0, 0.0);
    knob->setDoubleClickReturnValue(true, 5.0, juce::ModifierKeys::altModifier);
    return knob;
}

void BaseAmpComponent::placeScaled(juce::Component& control, juce::Point<int> centre)
{
    // The transform goes first because setCentrePosition converts the centre through its inverse:
    // at half scale, (319, 127) becomes (638, 254).
    control.setTransform(getImageScaleTransform());
    control.setCentrePosition(centre);
}
