#pragma once

#include "standalone/StandalonePluginHolder.h"

// The standalone program's window: the processor's editor under a notice bar shown while the
// input is muted, an "Audio I/O" button in the title bar, and the audio holder. It remembers
// its position and stores the processor state when the user closes it.
class StandalonePluginEditor : public juce::DocumentWindow, private juce::Button::Listener
{
public:
    StandalonePluginEditor(const juce::String& title, juce::Colour backgroundColour, juce::PropertySet* settingsToUse,
                           bool takeOwnershipOfSettings, const juce::String& preferredDefaultDeviceName = {},
                           const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions = nullptr,
                           const juce::Array<StandalonePluginHolder::PluginInOuts>& channels = {});
    ~StandalonePluginEditor() override;

    void resized() override;
    void closeButtonPressed() override;

    virtual StandalonePluginHolder* getPluginHolder() { return pluginHolder.get(); }

    static constexpr const char* windowXKey = "windowX";
    static constexpr const char* windowYKey = "windowY";
    static constexpr int noPosition = -100;
    static constexpr int notificationHeight = 30;

private:
    class MainContentComponent;

    void buttonClicked(juce::Button*) override;

    juce::TextButton optionsButton{ "Audio I/O" };
    std::unique_ptr<StandalonePluginHolder> pluginHolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StandalonePluginEditor)
};
