#pragma once

#include "editor/ControlBindings.h"
#include "editor/FilmStripControls.h"

#include <functional>

class OrvoSonorumVxAudioProcessor;

// The pedals page: the overdrive (drive, tone, level), the delay (time or tempo division, mix,
// feedback, tempo sync, tap tempo, before or after the amp) and the reverb (wet level, time,
// pre-delay, before or after the amp), each with its footswitch. The knobs run 0 to 10.
class PedalsViewComponent : public juce::Component
{
public:
    // Milliseconds since the epoch; the tap tempo measures the time between taps with it.
    using Clock = std::function<juce::int64()>;

    PedalsViewComponent(OrvoSonorumVxAudioProcessor& processor, const juce::String& componentName,
                        Clock clock = &juce::Time::currentTimeMillis);

    void paint(juce::Graphics&) override;
    void resized() override;
    void updateFromParameters();

    // The delay's 21 note values, "1/32 T" to "2 D", in the order of its tempo divisions.
    static const juce::StringArray& getTempoDivisionNames();
    // The division a "Delay Delay Tempo" value selects: trunc(21 v), the last at 1.
    static int tempoDivisionFor(float delayTempo);
    // "Delay Delay Time" for a tap interval: its linear place in the delay time's range (ms).
    static float tapTempoValue(float intervalMs, float minimumMs, float maximumMs);

    // Read-outs of the knobs that have one.
    static juce::String percentText(double knobValue);
    static juce::String preDelayText(double knobValue);

    const ControlBindings& getBindings() const { return bindings; }
    juce::TextButton& getTapButton() { return tapButton; }
    juce::Label& getDelayTimeReadOut() { return delayTimeReadOut; }
    juce::Label& getTempoDivisionReadOut() { return tempoDivisionReadOut; }
    FilmStripKnob& getDelayTimeKnob() { return *knobs[delayTimeKnob]; }
    FilmStripKnob& getDelayTempoKnob() { return *knobs[delayTempoKnob]; }

private:
    enum
    {
        delayTimeKnob = 3,
        delayTempoKnob = 4
    };

    void tap();
    float parameterValue(int index) const;

    OrvoSonorumVxAudioProcessor& processor;
    const Clock clock;
    juce::OwnedArray<FilmStripKnob> knobs;
    FilmStripToggleButton tempoSyncSwitch;
    juce::TextButton tapButton;
    FilmStripToggleButton delayPreSwitch, delayPostSwitch, reverbPreSwitch, reverbPostSwitch;
    FilmStripToggleButton overdriveSwitch, delaySwitch, reverbSwitch;
    juce::Label syncCaption, delayTimeReadOut, tempoDivisionReadOut;
    juce::OwnedArray<ValueLabel> readOuts;
    juce::int64 lastTapTime = 0;
    ControlBindings bindings;
};
