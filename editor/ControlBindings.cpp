/*
 * Carries values both ways between a page's sliders and buttons and the processor's parameters.
 * Each control is stored with its parameter's index; a callback looks its control up in that list
 * and writes to the host, while updateFromParameters goes through the list and sets the controls
 * silently, so the two directions never feed each other. Parameters work in 0 to 1, and a knob's
 * own range is converted on the way in and out.
 */
#include "editor/ControlBindings.h"

ControlBindings::ControlBindings(juce::AudioProcessor& owner) : processor(owner) {}

void ControlBindings::bindKnob(juce::Slider& knob, int index, juce::Label* readOut, TextFormat text)
{
    knobs.push_back({ &knob, index, readOut, text });
    knob.addListener(this);
}

void ControlBindings::bindSwitch(juce::Button& button, int index, float onValue, float offValue, bool radio)
{
    switches.push_back({ &button, index, onValue, offValue, radio });
    button.addListener(this);
}

float ControlBindings::proportionOf(const juce::Slider& knob)
{
    const juce::NormalisableRange<float> range(static_cast<float>(knob.getMinimum()),
                                               static_cast<float>(knob.getMaximum()));
    return range.convertTo0to1(static_cast<float>(knob.getValue()));
}

// The share is limited first, so 1.2 sets the maximum. On a range of 0 to 10, 0.25 sets 2.5.
void ControlBindings::setFromProportion(juce::Slider& knob, float proportion)
{
    const juce::NormalisableRange<float> range(static_cast<float>(knob.getMinimum()),
                                               static_cast<float>(knob.getMaximum()));
    knob.setValue(range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, proportion)), juce::dontSendNotification);
}

void ControlBindings::updateFromParameters()
{
    for (const Knob& knob : knobs)
        if (auto* p = parameter(knob.parameter))
            setFromProportion(*knob.slider, p->getValue());
    for (const Switch& control : switches)
        if (auto* p = parameter(control.parameter))
        {
            // Lit when value and onValue lie on the same side of 0.5. With an onValue of 0, a
            // parameter at 0.2 lights the switch and one at 0.7 does not.
            const bool lit = (p->getValue() >= 0.5f) == (control.onValue >= 0.5f);
            control.button->setToggleState(lit, juce::dontSendNotification);
            if (control.radio)
                control.button->setEnabled(!lit);
        }
}

juce::AudioProcessorParameter* ControlBindings::parameter(int index) const
{
    // JUCE's array gives null for an index out of range, which is why the callers test the result.
    return processor.getParameters()[index];
}

const ControlBindings::Knob* ControlBindings::find(const juce::Slider* slider) const
{
    for (const Knob& knob : knobs)
        if (knob.slider == slider)
            return &knob;
    return nullptr;
}

void ControlBindings::showText(const Knob& knob)
{
    if (knob.readOut != nullptr && knob.text != nullptr)
        knob.readOut->setText(knob.text(knob.slider->getValue()), juce::dontSendNotification);
}

// Opens no gesture of its own: sliderDragStarted and sliderDragEnded enclose the writes of a drag.
// An unbound slider and a missing parameter both end at the null test.
void ControlBindings::sliderValueChanged(juce::Slider* slider)
{
    const Knob* knob = find(slider);
    auto* p = knob != nullptr ? parameter(knob->parameter) : nullptr;
    if (p == nullptr)
        return;
    p->setValueNotifyingHost(proportionOf(*slider));
    showText(*knob);
}

void ControlBindings::sliderDragStarted(juce::Slider* slider)
{
    const Knob* knob = find(slider);
    auto* p = knob != nullptr ? parameter(knob->parameter) : nullptr;
    if (p == nullptr)
        return;
    p->beginChangeGesture();
    showText(*knob);
    if (knob->readOut != nullptr)
        knob->readOut->setVisible(true);
}

void ControlBindings::sliderDragEnded(juce::Slider* slider)
{
    // The same lookup as at the start of the drag, so each gesture begun is ended on the same
    // parameter.
    const Knob* knob = find(slider);
    auto* p = knob != nullptr ? parameter(knob->parameter) : nullptr;
    if (p == nullptr)
        return;
    p->endChangeGesture();
    if (knob->readOut != nullptr)
        knob->readOut->setVisible(false);
}

void ControlBindings::buttonClicked(juce::Button* button)
{
    for (const Switch& control : switches)
        if (control.button == button)
        {
            // A button that toggles on click has already changed when this arrives, so its new
            // state picks the value.
            if (auto* p = parameter(control.parameter))
                writeAsGesture(*p, button->getToggleState() ? control.onValue : control.offValue);
            return;
        }
}

void writeAsGesture(juce::AudioProcessorParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(value);
    parameter.endChangeGesture();
}

juce::String oneDecimalText(double knobValue)
{
    return juce::String(knobValue, 1);
}
