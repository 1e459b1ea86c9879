/*
 * Builds the pedal page from a table of knobs plus a fixed set of switches, and ties each of them
 * to a processor parameter through the bindings. The constructor creates and binds the controls,
 * resized places them, and updateFromParameters brings them in line with the processor. The
 * delay's time and tempo knobs share one place, and the sync parameter decides which of them is
 * visible. Tapping the button turns the interval between two clicks into a value for the delay
 * time parameter.
 */
#include "editor/PedalsViewComponent.h"

#include "editor/OrvoLookAndFeel.h"
#include "editor/PluginResourceLoader.h"
#include "plugin/PluginProcessor.h"

namespace
{
namespace Index = ProcessorParameters;

// The knobs in member order: parameter, centre, read-out (none without a text), reset value.
const struct
{
    // A row's position is also its knob's index in the knobs array, by which updateFromParameters
    // finds the delay's time and tempo knobs. Moving or inserting a row therefore means checking
    // those indices too.
    int parameter;
    juce::Point<int> centre;
    ControlBindings::TextFormat text;
    juce::Point<int> readOut;
    // On the knob's scale of 0 to 10, not the parameter's 0 to 1. A double-click with the Alt key
    // held restores it.
    double resetValue;
} knobPlaces[] = {
    { Index::od1Drive, { 135, 182 }, oneDecimalText, { 133, 146 }, 0.0 },
    { Index::od1Tone, { 240, 181 }, oneDecimalText, { 239, 145 }, 5.0 },
    { Index::od1Level, { 188, 114 }, oneDecimalText, { 188, 79 }, 5.0 },
    { Index::delayTime, { 425, 181 }, nullptr, {}, 5.0 },
    { Index::delayTempo, { 425, 181 }, nullptr, {}, 5.0 },
    { Index::delayMix, { 479, 114 }, oneDecimalText, { 479, 79 }, 5.0 },
    { Index::delayFeedback, { 531, 181 }, PedalsViewComponent::percentText, { 530, 145 }, 5.0 },
    { Index::reverbWetLevel, { 714, 181 }, PedalsViewComponent::percentText, { 713, 146 }, 5.0 },
    { Index::reverbTime, { 768, 114 }, oneDecimalText, { 768, 79 }, 5.0 },
    { Index::reverbPreDelay, { 820, 181 }, PedalsViewComponent::preDelayText, { 819, 145 }, 0.0 },
};

constexpr int delayTimeParameter = 1; // "Delay Time" of the delay unit, in ms

juce::Image image(const char* name)
{
    return PluginResourceLoader::getImage(name);
}
} // namespace

PedalsViewComponent::PedalsViewComponent(OrvoSonorumVxAudioProcessor& owner, const juce::String& componentName,
                                         Clock tapClock)
    : juce::Component(componentName), processor(owner), clock(std::move(tapClock)),
      tempoSyncSwitch(image("ButtonLed.png"), true, {}), delayPreSwitch(image("ButtonPre.png"), true, {}),
      delayPostSwitch(image("ButtonPost.png"), true, {}), reverbPreSwitch(image("ButtonPre.png"), true, {}),
      reverbPostSwitch(image("ButtonPost.png"), true, {}), overdriveSwitch(image("ButtonFootswitch.png"), false, {}),
      delaySwitch(image("ButtonFootswitch.png"), false, {}), reverbSwitch(image("ButtonFootswitch.png"), false, {}),
      bindings(owner)
{
    for (size_t i = 0; i < std::size(knobPlaces); ++i)
        addAndMakeVisible(knobs.add(new FilmStripKnob(image("KnobHeptagon.png"), 128, false, {})));
    // All knobs run from 0 to 10, and the text functions in the table rely on that scale. The
    // interval of 0 leaves the movement without steps.
    for (auto* knob : knobs)
        knob->setRange(0.0, 10.0, 0.0);
    for (juce::Component* control : std::initializer_list<juce::Component*>{
             &tempoSyncSwitch, &tapButton, &delayPreSwitch, &delayPostSwitch, &reverbPreSwitch, &reverbPostSwitch,
             &overdriveSwitch, &delaySwitch, &reverbSwitch, &syncCaption, &delayTimeReadOut, &tempoDivisionReadOut })
        addAndMakeVisible(control);

    for (size_t i = 0; i < std::size(knobPlaces); ++i)
    {
        const auto& place = knobPlaces[i];
        ValueLabel* readOut = nullptr;
        if (place.text != nullptr)
        {
            readOut = readOuts.add(new ValueLabel());
            // Added without being made visible, so a read-out starts hidden. The array owns the
            // label and the binding receives a plain pointer to it.
            addChildComponent(readOut);
        }
        bindings.bindKnob(*knobs[static_cast<int>(i)], place.parameter, readOut, place.text);
        knobs[static_cast<int>(i)]->setDoubleClickReturnValue(true, place.resetValue, juce::ModifierKeys::altModifier);
    }
    bindings.bindSwitch(tempoSyncSwitch, Index::delayBpmSync);
    // Each pre and post pair shares one position parameter. The two values are swapped between the
    // partners, with 0 standing for pre and 1 for post.
    bindings.bindSwitch(delayPreSwitch, Index::delayPosition, 0.0f, 1.0f, true);
    bindings.bindSwitch(delayPostSwitch, Index::delayPosition, 1.0f, 0.0f, true);
    bindings.bindSwitch(reverbPreSwitch, Index::reverbPosition, 0.0f, 1.0f, true);
    bindings.bindSwitch(reverbPostSwitch, Index::reverbPosition, 1.0f, 0.0f, true);
    bindings.bindSwitch(overdriveSwitch, Index::odStatus);
    bindings.bindSwitch(delaySwitch, Index::delayStatus);
    bindings.bindSwitch(reverbSwitch, Index::reverbStatus);
    tapButton.onClick = [this] { tap(); };
    setSize(949, 338);
}

void PedalsViewComponent::paint(juce::Graphics& g)
{
    g.drawImage(image("PedalsView.png"), getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void PedalsViewComponent::resized()
{
    auto placeScaled = [](juce::Component& control, juce::Point<int> centre)
    {
        // The transform has to be set first: JUCE's setCentrePosition converts the given centre
        // through the transform in force. In the reverse order the control's centre would itself
        // be scaled and land elsewhere on the page.
        control.setTransform(getImageScaleTransform());
        control.setCentrePosition(centre);
    };
    // Counts separately because only rows with a text function have a read-out. The two delay
    // knobs at rows 3 and 4 have none, so the mix knob at row 5 uses read-out 3. This relies on
    // the constructor having added the labels in row order.
    int readOut = 0;
    for (size_t i = 0; i < std::size(knobPlaces); ++i)
    {
        placeScaled(*knobs[static_cast<int>(i)], knobPlaces[i].centre);
        if (knobPlaces[i].text != nullptr)
            readOuts[readOut++]->setCentrePosition(knobPlaces[i].readOut);
    }
    placeScaled(tempoSyncSwitch, { 498, 72 });
    placeScaled(delayPreSwitch, { 478, 171 });
    placeScaled(delayPostSwitch, { 478, 194 });
    placeScaled(reverbPreSwitch, { 766, 171 });
    placeScaled(reverbPostSwitch, { 766, 194 });
    placeScaled(overdriveSwitch, { 186, 244 });
    placeScaled(delaySwitch, { 478, 244 });
    placeScaled(reverbSwitch, { 766, 244 });

    tapButton.setSize(32, 16);
    tapButton.setCentrePosition(424, 228);
    tapButton.setButtonText("TAP");
    tapButton.setTooltip("Click to set time");

    syncCaption.setSize(48, 12);
    syncCaption.setCentrePosition(471, 73);
    syncCaption.setFont(juce::Font(OrvoLookAndFeel::getEmbeddedTypeface(0)).withHeight(8.0f));
    syncCaption.setJustificationType(juce::Justification::centred);
    syncCaption.setText("BPM SYNC", juce::dontSendNotification);
    // Both labels take the same spot above the shared knob place, as only one of them is visible
    // at a time.
    for (auto* readOutLabel : { &delayTimeReadOut, &tempoDivisionReadOut })
    {
        readOutLabel->setSize(48, 16);
        readOutLabel->setCentrePosition(425, 146);
        readOutLabel->setFont(juce::Font("Arial", 12.0f, juce::Font::plain));
        readOutLabel->setJustificationType(juce::Justification::centred);
        readOutLabel->setColour(juce::Label::backgroundColourId, juce::Colour(0xff000000));
    }
}

void PedalsViewComponent::updateFromParameters()
{
    bindings.updateFromParameters();

    ProcessorUnits& units = processor.getUnits();
    // Shows the delay unit's own value in milliseconds rather than the knob's position. The cast
    // drops the fraction, so 349.9 reads "349 ms".
    delayTimeReadOut.setText(
        juce::String(static_cast<int>(units.delays[0].getParameterPlainValue(delayTimeParameter))) + " ms",
        juce::dontSendNotification);
    // The parameter's value lies in 0 to 1, so the middle separates off from on. Both groups are
    // set on each refresh, which keeps exactly one knob and one read-out showing at the shared
    // place.
    const bool synchronised = parameterValue(Index::delayBpmSync) >= 0.5f;
    for (juce::Component* free :
         std::initializer_list<juce::Component*>{ knobs[delayTimeKnob], &delayTimeReadOut, &tapButton })
        free->setVisible(!synchronised);
    for (juce::Component* synced :
         std::initializer_list<juce::Component*>{ knobs[delayTempoKnob], &tempoDivisionReadOut })
        synced->setVisible(synchronised);
    tempoDivisionReadOut.setText(getTempoDivisionNames()[tempoDivisionFor(parameterValue(Index::delayTempo))],
                                 juce::dontSendNotification);
}

const juce::StringArray& PedalsViewComponent::getTempoDivisionNames()
{
    static const juce::StringArray names = { "1/32 T", "1/32",  "1/32 D", "1/16 T", "1/16",  "1/16 D", "1/8 T",
                                             "1/8",    "1/8 D", "1/4 T",  "1/4",    "1/4 D", "1/2 T",  "1/2",
                                             "1/2 D",  "1 T",   "1",      "1 D",    "2 T",   "2",      "2 D" };
    return names;
}

int PedalsViewComponent::tempoDivisionFor(float delayTempo)
{
    // Splits 0 to 1 into 21 equal steps, one for each name: 0.5 gives 10.5, cut to 10, which is
    // "1/4". Only a full 1.0 reaches 21, one past the last name, so it is brought back to 20, "2
    // D".
    const int division = static_cast<int>(delayTempo * 21.0f);
    return division == 21 ? 20 : division;
}

// Places the interval within the range as a value from 0 to 1: with a range of 100 to 1100, an
// interval of 600 gives 0.5. The early returns limit the result and also prevent a division by
// zero when both ends of the range are equal.
float PedalsViewComponent::tapTempoValue(float intervalMs, float minimumMs, float maximumMs)
{
    if (intervalMs >= maximumMs)
        return 1.0f;
    if (intervalMs <= minimumMs)
        return 0.0f;
    return (intervalMs - minimumMs) / (maximumMs - minimumMs);
}

juce::String PedalsViewComponent::percentText(double knobValue)
{
    // The knob's 0 to 10 becomes 0 to 100 with the fraction cut off, so 5.55 reads "55%".
    return juce::String(static_cast<int>(knobValue * 10.0)) + "%";
}

juce::String PedalsViewComponent::preDelayText(double knobValue)
{
    // A full turn to 10 reads "200 ms", and 2.5 reads "50 ms".
    return juce::String(static_cast<int>(knobValue * 20.0)) + " ms";
}

float PedalsViewComponent::parameterValue(int index) const
{
    return processor.getParameters()[index]->getValue();
}

void PedalsViewComponent::tap()
{
    const juce::int64 now = clock();
    // Each click is measured against the one before it, however long ago that was. A click after a
    // long pause therefore writes 1, the longest time, and the following click sets the intended
    // one.
    const auto interval = static_cast<float>(now - lastTapTime);
    const Vantor::ParameterRange range = processor.getUnits().delays[0].getParameterRange(delayTimeParameter);
    writeAsGesture(processor.getHostParameter(Index::delayTime), tapTempoValue(interval, range.min, range.max));
    // Stored only after the interval has been taken, so that this click becomes the start of the
    // next interval.
    lastTapTime = now;
}
