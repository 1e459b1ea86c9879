/*
 * Builds the bass amp panel from a table of knob places plus individually placed switches. Its two
 * mode buttons are transparent click areas bound to one parameter, and the lamps are set from that
 * parameter's value at each refresh, so they also follow changes that did not come from a click.
 */
#include "editor/BassAmp1Component.h"

#include "editor/PluginResourceLoader.h"
#include "plugin/core/ProcessorParameters.h"

namespace
{
namespace Index = ProcessorParameters;

// The row index ties together a knob, its read-out and its position: the constructor creates them
// in this order and resized looks them up by it.
const struct
{
    int parameter;
    int x;
} knobPlaces[] = { { Index::amp6Gain, 319 },
                   { Index::amp6Treble, 403 },
                   { Index::amp6Mids, 487 },
                   { Index::amp6Bass, 571 },
                   { Index::amp6Volume, 655 } };
constexpr int knobY = 127, readOutY = 91;

// A switch of three positions drawn from a three-frame strip over a continuous 0 to 10, dragged
// sideways: 80 pixels span the range.
void makeThreeWay(FilmStripKnob& control)
{
    // An interval of 0 keeps the value continuous between the three drawn positions. With the
    // sensitivity below, a drag of 40 pixels moves it by 5.
    control.setRange(0.0, 10.0, 0.0);
    control.setSliderStyle(juce::Slider::RotaryHorizontalDrag);
    control.setMouseDragSensitivity(80);
}

juce::Image image(const char* name)
{
    return PluginResourceLoader::getImage(name);
}
} // namespace

BassAmp1Component::BassAmp1Component(juce::AudioProcessor& owner, const juce::String& componentName)
    : BaseAmpComponent(owner, componentName, "AmpSkin6.png"), processor(owner),
      ultraLow(image("Button3WayAmp6.png"), 3, false, {}), ultraHigh(image("Button2WayAmp6.png"), true, {}),
      midrange(image("Button3WayAmp6.png"), 3, false, {})
{
    // Added first, the lamps lie behind the controls. At half size each picture is about 62 by 236
    // pixels and reaches over part of the mode buttons, so it must not catch clicks.
    for (auto* indicator : { &modeOneIndicator, &modeZeroIndicator })
    {
        indicator->setImage(image("IndicatorAmp6Mode.png"));
        indicator->setSize(123, 471);
        indicator->setInterceptsMouseClicks(false, false);
        addChildComponent(indicator);
    }
    for (const auto& place : knobPlaces)
    {
        addAndMakeVisible(knobs.add(makeKnob("KnobBassAmp.png")));
        readOuts.add(new ValueLabel());
        bindings.bindKnob(*knobs.getLast(), place.parameter, readOuts.getLast(), oneDecimalText);
    }
    for (auto* button : { &modeZeroButton, &modeOneButton })
    {
        // Fully transparent but still visible to JUCE, so the button receives clicks; hiding it
        // would stop them.
        button->setAlpha(0.0f);
        button->setSize(82, 31);
        addAndMakeVisible(button);
    }
    makeThreeWay(ultraLow);
    makeThreeWay(midrange);
    for (juce::Component* control : std::initializer_list<juce::Component*>{ &ultraLow, &ultraHigh, &midrange })
        addAndMakeVisible(control);
    // Added after the knobs and switches so that a read-out appears in front of them, and hidden
    // at first.
    for (auto* readOut : readOuts)
        addChildComponent(readOut);

    bindings.bindSwitch(modeZeroButton, Index::amp6Mode, 0.0f, 0.0f, true);
    bindings.bindSwitch(modeOneButton, Index::amp6Mode, 1.0f, 1.0f, true);
    bindings.bindKnob(ultraLow, Index::amp6UltraLow);
    bindings.bindSwitch(ultraHigh, Index::amp6UltraHigh);
    bindings.bindKnob(midrange, Index::amp6Midrange);
    // Triggers resized, which needs the knobs and read-outs to exist.
    setSize(949, 338);
}

void BassAmp1Component::resized()
{
    for (int i = 0; i < knobs.size(); ++i)
    {
        placeScaled(*knobs[i], { knobPlaces[i].x, knobY });
        readOuts[i]->setCentrePosition(knobPlaces[i].x, readOutY);
    }
    placeScaled(ultraHigh, { 403, 62 });
    placeScaled(midrange, { 487, 62 });
    placeScaled(ultraLow, { 569, 63 });
    modeOneButton.setCentrePosition(218, 114);
    modeZeroButton.setCentrePosition(218, 144);
    // Both lamps use the same picture, so the offset of 28 pixels is what sets them apart.
    placeScaled(modeOneIndicator, { 178, 220 });
    placeScaled(modeZeroIndicator, { 178, 248 });
}

void BassAmp1Component::updateFromParameters()
{
    BaseAmpComponent::updateFromParameters();
    // The split is at half the normalised range: 0.49 lights the mode zero lamp, 0.5 the mode one
    // lamp. After a refresh exactly one is visible.
    const bool modeOne = processor.getParameters()[Index::amp6Mode]->getValue() >= 0.5f;
    modeOneIndicator.setVisible(modeOne);
    modeZeroIndicator.setVisible(!modeOne);
}
