#pragma once

#include "editor/EditorPageSwitch.h"
#include "editor/FilmStripControls.h"

#include <juce_audio_processors/juce_audio_processors.h>

class OrvoSonorumVxAudioProcessor;

// The bar under every page: input and output level with their meters, the noise gate and its
// threshold, the tuner display, the six amp buttons, the three page buttons, the pedals', amp's
// and cabinet's on/off switches and the amp-to-cabinet lock. Every control mirrors the processor
// (updateFromParameters, on the editor's timer) and writes back as the host would, one gesture
// per drag or click.
class FooterComponent : public juce::Component, private juce::Slider::Listener, private juce::Button::Listener
{
public:
    FooterComponent(OrvoSonorumVxAudioProcessor& processor, EditorPageSwitch& pages, const juce::String& componentName);

    void paint(juce::Graphics&) override;
    void resized() override;
    void updateFromParameters();

    // The level meters' position, 10 at silence to 0 at full level, for a level limited to 0 to 1.
    static float meterValue(float level);
    // The level knobs' read-out for a knob position 0 to 10: "1.00x" at 5.
    static juce::String gainText(double knobValue);
    // The threshold's read-out for a level in dB: "-54.0 dB".
    static juce::String thresholdText(float decibels);
    // The amp button lit for an "Amp Model" value: the slot it selects, 0 to 5.
    static int ampButtonFor(float ampModel);
    // The tuner's in-tune marks show within 0.025 of 0.5.
    static bool inTune(float tuning);

    // The controls, for the editor's tests.
    const juce::OwnedArray<FilmStripToggleButton>& getAmpButtons() const { return ampButtons; }
    const juce::OwnedArray<FilmStripToggleButton>& getPageButtons() const { return pageButtons; }
    const juce::OwnedArray<FilmStripToggleButton>& getPowerButtons() const { return powerButtons; }
    FilmStripToggleButton& getLockButton() { return lockButton; }
    FilmStripToggleButton& getGateButton() { return gateButton; }
    FilmStripToggleButton& getTunerButton() { return tunerButton; }
    FilmStripKnob& getInputKnob() { return inputKnob; }
    FilmStripKnob& getOutputKnob() { return outputKnob; }
    FilmStripKnob& getThresholdKnob() { return thresholdKnob; }
    FilmStripKnob& getInputMeterLeft() { return inputMeterLeft; }
    FilmStripKnob& getInputMeterRight() { return inputMeterRight; }
    FilmStripKnob& getOutputMeterLeft() { return outputMeterLeft; }
    FilmStripKnob& getOutputMeterRight() { return outputMeterRight; }
    FilmStripKnob& getTunerMeter() { return tunerMeter; }
    juce::ImageComponent& getTunerMarks() { return tunerMarks; }
    juce::ImageComponent& getNoteImage(int noteInOctave) { return noteImages[static_cast<size_t>(noteInOctave)]; }
    juce::Label& getInputLabel() { return inputLabel; }
    juce::Label& getOutputLabel() { return outputLabel; }
    juce::Label& getThresholdLabel() { return thresholdLabel; }

private:
    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;
    void buttonClicked(juce::Button*) override;

    // The host parameter of that index, or null when the processor has none.
    juce::AudioProcessorParameter* parameter(int index) const;
    float parameterValue(int index) const;
    void writeParameter(int index, float value);
    // The knob's parameter and read-out; -1 and null for any other slider.
    int parameterOf(juce::Slider* knob) const;
    juce::Label* labelOf(juce::Slider* knob);
    void showValue(juce::Slider* knob);
    bool ampCabinetLocked() const;
    void selectMatchingCabinet();
    static void lightOne(const juce::OwnedArray<FilmStripToggleButton>& buttons, int lit);

    OrvoSonorumVxAudioProcessor& processor;
    EditorPageSwitch& pages;
    const juce::Image background;

    juce::OwnedArray<FilmStripToggleButton> ampButtons;
    juce::OwnedArray<FilmStripToggleButton> pageButtons;
    juce::OwnedArray<FilmStripToggleButton> powerButtons;
    FilmStripToggleButton lockButton, gateButton, tunerButton;
    FilmStripKnob inputKnob, outputKnob, thresholdKnob;
    FilmStripKnob inputMeterLeft, outputMeterLeft, inputMeterRight, outputMeterRight;
    FilmStripKnob tunerMeter;
    juce::ImageComponent tunerMarks;
    std::array<juce::ImageComponent, 12> noteImages;
    ValueLabel inputLabel, outputLabel, thresholdLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FooterComponent)
};
