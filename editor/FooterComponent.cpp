/*
 * Keeps the footer's controls and the processor in step, in both directions. Knob and button
 * callbacks find the parameter that belongs to the control and set it through the host, while the
 * page buttons drive the page switch and the lock button writes program metadata.
 * updateFromParameters goes the other way: it copies parameters, metadata and meter levels into
 * the controls without notification, so a refresh never comes back as an edit. Buttons are handled
 * by their position in a group, so each group's images, centres and parameters must keep the same
 * order.
 */
#include "editor/FooterComponent.h"

#include "dsp/amps/AmpSlotTable.h"
#include "editor/PluginResourceLoader.h"
#include "editor/TunerReadout.h"
#include "plugin/PluginProcessor.h"

#include <iterator>

namespace
{
namespace Index = ProcessorParameters;
// Indexed like powerButtons and powerButtonCentres: entry k is the parameter that button k
// switches.
constexpr int powerParameters[] = { Index::stompsStatus, Index::ampStatus, Index::cabStatus };

// Indexed by the tuner's noteInOctave, which counts from A: 3 shows "NoteC.png". The order must
// not change.
const char* const noteImageNames[] = {
    "NoteA.png",  "NoteAs.png", "NoteB.png", "NoteC.png",  "NoteCs.png", "NoteD.png",
    "NoteDs.png", "NoteE.png",  "NoteF.png", "NoteFs.png", "NoteG.png",  "NoteGs.png"
};

// Where the button stands in its group, or -1.
int indexIn(const juce::OwnedArray<FilmStripToggleButton>& group, const juce::Button* button)
{
    for (int k = 0; k < group.size(); ++k)
        if (group[k] == button)
            return k;
    return -1;
}

juce::Image image(const char* name)
{
    return PluginResourceLoader::getImage(name);
}

// Centres of the image controls as drawn, in the footer's pixels.
const juce::Point<int> ampButtonCentres[] = { { 410, 68 },  { 455, 68 },  { 500, 68 },
                                              { 410, 115 }, { 455, 115 }, { 500, 115 } };
// resized reads this table once per slot, so a shorter one would be read past its end.
static_assert(std::size(ampButtonCentres) == AmpSlotTable::numSlots, "one amp button per slot");
const juce::Point<int> pageButtonCentres[] = { { 599, 74 }, { 669, 74 }, { 739, 74 } };
const juce::Point<int> powerButtonCentres[] = { { 599, 118 }, { 669, 118 }, { 723, 118 } };
} // namespace

FooterComponent::FooterComponent(OrvoSonorumVxAudioProcessor& owner, EditorPageSwitch& pageSwitch,
                                 const juce::String& componentName)
    : juce::Component(componentName), processor(owner), pages(pageSwitch), background(image("Footer.png")),
      lockButton(image("ButtonLock.png"), true, {}), gateButton(image("ButtonNoiseGate.png"), true, {}),
      tunerButton(image("ButtonTuner.png"), true, {}), inputKnob(image("KnobSilverYellowLeds.png"), 129, false, {}),
      outputKnob(image("KnobSilverYellowLeds.png"), 129, false, {}),
      thresholdKnob(image("KnobSilver.png"), 129, false, {}), inputMeterLeft(image("MeterIO.png"), 12, true, {}),
      outputMeterLeft(image("MeterIO.png"), 12, true, {}), inputMeterRight(image("MeterIO.png"), 12, true, {}),
      outputMeterRight(image("MeterIO.png"), 12, true, {}), tunerMeter(image("MeterTuner.png"), 69, false, {})
{
    // The arrays own the buttons; adding one as a child component does not pass ownership on. Slot
    // 0 loads "ButtonAmp1.png".
    for (int i = 0; i < AmpSlotTable::numSlots; ++i)
        ampButtons.add(
            new FilmStripToggleButton(image(("ButtonAmp" + juce::String(i + 1) + ".png").toRawUTF8()), true, {}));
    for (const char* name : { "ButtonStompModule.png", "ButtonAmpModule.png", "ButtonCabModule.png" })
        pageButtons.add(new FilmStripToggleButton(image(name), true, {}));
    for (const char* name : { "ButtonOnOffLarge.png", "ButtonOnOffLarge.png", "ButtonOnOffSmall.png" })
        powerButtons.add(new FilmStripToggleButton(image(name), true, {}));
    for (auto* group : { &ampButtons, &pageButtons, &powerButtons })
        for (auto* button : *group)
        {
            addAndMakeVisible(button);
            button->addListener(this);
        }

    for (size_t k = 0; k < noteImages.size(); ++k)
    {
        noteImages[k].setImage(image(noteImageNames[k]));
        addChildComponent(noteImages[k]);
    }

    for (juce::Component* control : std::initializer_list<juce::Component*>{ &lockButton, &gateButton, &tunerButton,
                                                                             &inputKnob, &outputKnob, &thresholdKnob })
        addAndMakeVisible(control);
    // Replaces the 0 to 1 range a SliderMidiAware starts with; an interval of 0 leaves the
    // movement continuous.
    for (auto* knob : { &inputKnob, &outputKnob, &thresholdKnob })
        knob->setRange(0.0, 10.0, 0.0);

    for (auto* meter : { &inputMeterLeft, &outputMeterLeft, &inputMeterRight, &outputMeterRight, &tunerMeter })
        addAndMakeVisible(meter);

    for (juce::Component* hidden :
         std::initializer_list<juce::Component*>{ &inputLabel, &outputLabel, &thresholdLabel, &tunerMarks })
        addChildComponent(hidden);
    tunerMarks.setImage(image("TunerMarks.png"));

    for (auto* button : { &lockButton, &gateButton, &tunerButton })
        button->addListener(this);
    for (auto* knob : { &inputKnob, &outputKnob, &thresholdKnob })
        knob->addListener(this);

    // Values snap to the interval: 1/12 makes 120 steps over the range, ten for each of the 12
    // frames. The tuner's 1/69 likewise makes ten for each of its 69 frames.
    for (auto* meter : { &inputMeterLeft, &outputMeterLeft, &inputMeterRight, &outputMeterRight })
        meter->setRange(0.0, 10.0, 1.0 / 12.0);
    tunerMeter.setRange(0.0, 10.0, 1.0 / 69.0);
    for (auto* meter : { &inputMeterLeft, &outputMeterLeft, &inputMeterRight, &outputMeterRight, &tunerMeter })
    {
        meter->setEnabled(false);
        meter->setOpaque(true);
    }

    // Replaces the reset to 0.5, which suits a 0 to 1 range only. Position 5 is a gain of "1.00x";
    // the threshold goes back to its minimum.
    inputKnob.setDoubleClickReturnValue(true, 5.0, juce::ModifierKeys::altModifier);
    outputKnob.setDoubleClickReturnValue(true, 5.0, juce::ModifierKeys::altModifier);
    thresholdKnob.setDoubleClickReturnValue(true, 0.0, juce::ModifierKeys::altModifier);

    const char* const tips[] = { "Stomp boxes", "Amplifiers", "Cabinets" };
    for (int i = 0; i < 3; ++i)
        pageButtons[i]->setTooltip(tips[i]);
    // Must stay last: the change of size calls resized at once, which uses every button and the
    // note images' sizes.
    setSize(949, 174);
}

void FooterComponent::paint(juce::Graphics& g)
{
    g.drawImage(background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void FooterComponent::resized()
{
    auto place = [](juce::Component& control, juce::Point<int> centre)
    {
        // The scale has to be set before the centre, because setCentrePosition maps the point back
        // through the current transform: at 0.5, { 410, 68 } becomes { 820, 136 } in unscaled
        // coordinates. On a first layout in the other order the control would be drawn around {
        // 205, 34 }.
        control.setTransform(getImageScaleTransform());
        control.setCentrePosition(centre);
    };
    for (int i = 0; i < AmpSlotTable::numSlots; ++i)
        place(*ampButtons[i], ampButtonCentres[i]);
    for (int i = 0; i < 3; ++i)
    {
        place(*pageButtons[i], pageButtonCentres[i]);
        place(*powerButtons[i], powerButtonCentres[i]);
    }
    for (auto& note : noteImages)
    {
        const juce::Image& picture = note.getImage();
        // An ImageComponent does not take its picture's size by itself, and centring needs the
        // size. All twelve notes share one spot.
        note.setSize(picture.getWidth(), picture.getHeight());
        place(note, { 320, 91 });
    }
    place(lockButton, { 755, 118 });
    place(gateButton, { 182, 68 });
    place(tunerButton, { 251, 68 });
    place(inputKnob, { 75, 88 });
    place(outputKnob, { 869, 88 });
    place(thresholdKnob, { 182, 115 });
    place(inputMeterLeft, { 9, 88 });
    place(inputMeterRight, { 18, 88 });
    place(outputMeterLeft, { 931, 88 });
    place(outputMeterRight, { 940, 88 });
    place(tunerMeter, { 296, 91 });

    // Placed by its top left corner and without the half scale, so the marks show at their
    // picture's full size.
    tunerMarks.setBounds(313, 53, tunerMarks.getImage().getWidth(), tunerMarks.getImage().getHeight());
    inputLabel.setCentrePosition(75, 132);
    outputLabel.setCentrePosition(869, 132);
    thresholdLabel.setCentrePosition(182, 144);
}

float FooterComponent::meterValue(float level)
{
    // The curve spreads out low levels: 0 gives 10, 0.1 gives 5, 0.5 gives 1 and 1 gives 0. The
    // meters' strips are inverted, so 10 shows the first frame and 0 the last.
    const float p = juce::jlimit(0.0f, 1.0f, level);
    return 10.0f - 10.0f * 9.0f * p / (8.0f * p + 1.0f);
}

juce::String FooterComponent::gainText(double knobValue)
{
    return juce::String(knobValue * 2.0 / 10.0, 2) + "x";
}

juce::String FooterComponent::thresholdText(float decibels)
{
    return juce::String(decibels, 1) + " dB";
}

int FooterComponent::ampButtonFor(float ampModel)
{
    return AmpSlotTable::slotFor(ampModel);
}

bool FooterComponent::inTune(float tuning)
{
    return std::abs(tuning - 0.5f) <= 0.025f;
}

juce::AudioProcessorParameter* FooterComponent::parameter(int index) const
{
    const auto& parameters = processor.getParameters();
    // The -1 that parameterOf gives for an unknown slider fails this test, so the slider callbacks
    // only have to check for null.
    return index >= 0 && index < parameters.size() ? parameters[index] : nullptr;
}

float FooterComponent::parameterValue(int index) const
{
    auto* p = parameter(index);
    // A missing parameter reads as 0, which the status checks take as off.
    return p != nullptr ? p->getValue() : 0.0f;
}

void FooterComponent::writeParameter(int index, float value)
{
    if (auto* p = parameter(index))
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost(value);
        p->endChangeGesture();
    }
}

int FooterComponent::parameterOf(juce::Slider* knob) const
{
    if (knob == &inputKnob)
        return Index::inputLevel;
    if (knob == &outputKnob)
        return Index::outputLevel;
    if (knob == &thresholdKnob)
        return Index::noiseGateThreshold;
    return -1;
}

// Must know the same knobs as parameterOf: the drag callbacks use this label unchecked once the
// parameter is found.
juce::Label* FooterComponent::labelOf(juce::Slider* knob)
{
    if (knob == &inputKnob)
        return &inputLabel;
    if (knob == &outputKnob)
        return &outputLabel;
    if (knob == &thresholdKnob)
        return &thresholdLabel;
    return nullptr;
}

void FooterComponent::showValue(juce::Slider* knob)
{
    juce::Label* label = labelOf(knob);
    if (label == nullptr)
        return;
    if (knob == &thresholdKnob)
    {
        // The gate's own parameter range turns the knob's proportion, 0.5 at position 5, into
        // decibels, so the text follows the range the gate unit holds.
        const float e =
            static_cast<float>(juce::jlimit(0.0, 1.0, thresholdKnob.valueToProportionOfLength(knob->getValue())));
        label->setText(thresholdText(processor.getUnits().noiseGateLeft.getParameterRange(1).toPlain(e)),
                       juce::dontSendNotification);
    }
    else
        label->setText(gainText(knob->getValue()), juce::dontSendNotification);
}

void FooterComponent::sliderValueChanged(juce::Slider* knob)
{
    auto* p = parameter(parameterOf(knob));
    if (p == nullptr)
        return;
    // Scales the position to the host's 0 to 1: 7.5 on a 0 to 10 knob gives 0.75. No gesture is
    // opened here; the drag callbacks put one around the changes.
    const double range = knob->getMaximum() - knob->getMinimum();
    p->setValueNotifyingHost(
        static_cast<float>(juce::jlimit(0.0, 1.0, (knob->getValue() - knob->getMinimum()) / range)));
    showValue(knob);
}

void FooterComponent::sliderDragStarted(juce::Slider* knob)
{
    auto* p = parameter(parameterOf(knob));
    if (p == nullptr)
        return;
    p->beginChangeGesture();
    // Fills in the text before the label appears, so it does not open with the value of an earlier
    // drag.
    showValue(knob);
    labelOf(knob)->setVisible(true);
}

void FooterComponent::sliderDragEnded(juce::Slider* knob)
{
    auto* p = parameter(parameterOf(knob));
    if (p == nullptr)
        return;
    p->endChangeGesture();
    labelOf(knob)->setVisible(false);
}

bool FooterComponent::ampCabinetLocked() const
{
    const Vantor::Variant& locked = processor.getProgramMetadata(ProcessorMetadataKeys::ampCabinetLocked());
    // Metadata that is not a boolean counts as unlocked.
    return locked.isBool() && locked.getBool();
}

void FooterComponent::selectMatchingCabinet()
{
    // The model comes from the current program, not from a button, so buttonClicked writes the
    // parameter before it calls this.
    const float ampModel = processor.getCurrentProgramObject().getParameterValue(Index::ampModel);
    processor.setProgramMetadata(ProcessorMetadataKeys::internalCabinet(),
                                 Vantor::String("Cab ") + ParameterApplier::cabinetForAmpModel(ampModel));
}

void FooterComponent::lightOne(const juce::OwnedArray<FilmStripToggleButton>& buttons, int lit)
{
    for (int k = 0; k < buttons.size(); ++k)
    {
        // Without notification, as this would otherwise call buttonClicked again. The lit button
        // is disabled so that a second click cannot switch it off and leave the group dark. An
        // index outside the group turns all its buttons off and enables them.
        buttons[k]->setToggleState(k == lit, juce::dontSendNotification);
        buttons[k]->setEnabled(k != lit);
    }
}

void FooterComponent::buttonClicked(juce::Button* button)
{
    if (const int amp = indexIn(ampButtons, button); amp >= 0)
    {
        // Writes the middle of the amp's sixth of the range, well away from the borders between
        // slots: amp 2 gives about 0.4167.
        writeParameter(Index::ampModel, static_cast<float>(amp) * 0.16666667f + 0.083333336f);
        if (ampCabinetLocked())
            selectMatchingCabinet();
        lightOne(ampButtons, amp);
    }
    else if (const int page = indexIn(pageButtons, button); page >= 0)
    {
        lightOne(pageButtons, page);
        pages.setCurrentView(page);
    }
    else if (const int power = indexIn(powerButtons, button); power >= 0)
        writeParameter(powerParameters[power], button->getToggleState() ? 1.0f : 0.0f);
    else if (button == &lockButton)
    {
        // The button has already toggled when this runs, so its state is the new one. Locking
        // picks the cabinet for the present amp at once; unlocking leaves the cabinet as it is.
        processor.setProgramMetadata(ProcessorMetadataKeys::ampCabinetLocked(),
                                     Vantor::Variant(button->getToggleState()));
        if (button->getToggleState())
            selectMatchingCabinet();
    }
    else if (button == &gateButton)
        writeParameter(Index::noiseGateStatus, button->getToggleState() ? 1.0f : 0.0f);
    else if (button == &tunerButton)
        writeParameter(Index::tunerStatus, button->getToggleState() ? 1.0f : 0.0f);
}

void FooterComponent::updateFromParameters()
{
    lightOne(ampButtons, ampButtonFor(parameterValue(Index::ampModel)));
    // Asks the page switch rather than the buttons, so a view changed elsewhere also moves the
    // light.
    const int page = pages.getCurrentView();
    lightOne(pageButtons, page);
    pages.setCurrentView(page);

    // A power button whose parameter is missing keeps its state instead of falling to off.
    for (int i = 0; i < 3; ++i)
        if (parameter(powerParameters[i]) != nullptr)
            powerButtons[i]->setToggleState(parameterValue(powerParameters[i]) >= 0.5f, juce::dontSendNotification);
    lockButton.setToggleState(ampCabinetLocked(), juce::dontSendNotification);
    gateButton.setToggleState(parameterValue(Index::noiseGateStatus) >= 0.5f, juce::dontSendNotification);
    tunerButton.setToggleState(parameterValue(Index::tunerStatus) >= 0.5f, juce::dontSendNotification);

    for (auto* knob : { &inputKnob, &outputKnob, &thresholdKnob })
        if (parameter(parameterOf(knob)) != nullptr)
            knob->setValue(knob->getMinimum() +
                               (knob->getMaximum() - knob->getMinimum()) * parameterValue(parameterOf(knob)),
                           juce::dontSendNotification);

    // The meters' states are atomic: the audio thread writes them while this reads.
    ProcessorUnits& units = processor.getUnits();
    // The input state is halved, so it takes 2.0 to reach the end of the meter where the output
    // needs 1.0. An input state of 1.0 gives position 1.
    inputMeterLeft.setValue(meterValue(units.inputMeterLeft.getState() * 0.5f), juce::dontSendNotification);
    outputMeterLeft.setValue(meterValue(units.outputMeterLeft.getState()), juce::dontSendNotification);
    inputMeterRight.setValue(meterValue(units.inputMeterRight.getState() * 0.5f), juce::dontSendNotification);
    outputMeterRight.setValue(meterValue(units.outputMeterRight.getState()), juce::dontSendNotification);

    if (parameterValue(Index::tunerStatus) >= 0.5f)
    {
        const TunerReadout reading = readTuner(processor);
        // A tuning of 0.5 gives 5, which is frame 34, the middle of the 69. A note outside 0 to 11
        // would hide all the note images.
        tunerMeter.setValue(reading.tuning * 10.0f, juce::dontSendNotification);
        for (int k = 0; k < 12; ++k)
            noteImages[static_cast<size_t>(k)].setVisible(k == reading.noteInOctave);
        tunerMarks.setVisible(inTune(reading.tuning));
    }
    else if (tunerMeter.getValue() != 0.0)
    {
        // Reached only while the meter is off zero, so once it is reset, later refreshes skip this
        // branch.
        tunerMeter.setValue(0.0, juce::dontSendNotification);
        for (int k = 0; k < 12; ++k)
            noteImages[static_cast<size_t>(k)].setVisible(k == 0);
        tunerMarks.setVisible(false);
    }
}
