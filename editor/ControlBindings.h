#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The controls of a page, each bound to one host parameter by its index, written as a host writes
// them. A knob writes its position over its range while it moves, and its drag (a double-click
// reset included) is one gesture, its read-out showing its text while it is held. A switch writes
// its value for on or off after a click, the click one gesture. updateFromParameters moves every
// control to its parameter without notification, so nothing is written back.
//
// The bindings and their controls belong to one page and go with it; the controls keep the
// bindings as their listener to the end and send nothing while they are destroyed.
class ControlBindings : private juce::Slider::Listener, private juce::Button::Listener
{
public:
    using TextFormat = juce::String (*)(double knobValue);

    struct Knob
    {
        juce::Slider* slider;
        int parameter;
        juce::Label* readOut;
        TextFormat text;
    };

    struct Switch
    {
        juce::Button* button;
        int parameter;
        float onValue, offValue;
        // One of a pair that shows one value each: the lit one is disabled, the other moves the value.
        bool radio;
    };

    explicit ControlBindings(juce::AudioProcessor& processor);

    void bindKnob(juce::Slider& knob, int parameter, juce::Label* readOut = nullptr, TextFormat text = nullptr);
    // The switch is lit while the parameter is on the side of 0.5 that onValue is on. A radio
    // switch is disabled while lit.
    void bindSwitch(juce::Button& button, int parameter, float onValue = 1.0f, float offValue = 0.0f,
                    bool radio = false);

    void updateFromParameters();

    const std::vector<Knob>& getKnobs() const { return knobs; }
    const std::vector<Switch>& getSwitches() const { return switches; }

    // The knob's value as a share of its range, 0 to 1.
    static float proportionOf(const juce::Slider& knob);
    // Sets the knob to a share of its range without notification.
    static void setFromProportion(juce::Slider& knob, float proportion);

private:
    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;
    void buttonClicked(juce::Button*) override;

    juce::AudioProcessorParameter* parameter(int index) const;
    const Knob* find(const juce::Slider* slider) const;
    static void showText(const Knob& knob);

    juce::AudioProcessor& processor;
    std::vector<Knob> knobs;
    std::vector<Switch> switches;
};

// Writes a value as one complete gesture: begin, write, end.
void writeAsGesture(juce::AudioProcessorParameter& parameter, float value);

// The read-out of most knobs: the value with one decimal, "7.5" at 7.46.
juce::String oneDecimalText(double knobValue);
