#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <memory>

// The audio side of the standalone program: creates the processor, runs it on the audio
// device through an AudioProcessorPlayer, keeps the device set-up, the input-mute setting and
// the processor state in the settings, and feeds silence in place of the input while muted.
//
// Everything runs on the message thread except the device callbacks.
class StandalonePluginHolder : private juce::AudioIODeviceCallback, private juce::Value::Listener
{
public:
    struct PluginInOuts
    {
        short numIns, numOuts;
    };

    class SettingsComponent;

    StandalonePluginHolder(juce::PropertySet* settingsToUse, bool takeOwnershipOfSettings = true,
                           const juce::String& preferredDefaultDeviceName = {},
                           const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions = nullptr,
                           const juce::Array<PluginInOuts>& channels = {});
    ~StandalonePluginHolder() override;

    virtual void createPlugin();
    virtual void deletePlugin();

    void savePluginState();
    void reloadPluginState();
    void saveAudioDeviceState();
    void showAudioSettingsDialog();

    // Decodes the stored processor state; false for text that is not a well-formed,
    // non-empty MemoryBlock text.
    static bool decodeStoredState(const juce::String& text, juce::MemoryBlock& data);

    // Whether a stored "audioSetup" names an input or output device at all.
    static bool namesADevice(const juce::XmlElement& audioSetup);

    juce::PropertySet* getSettings() const noexcept { return settings.get(); }
    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }
    juce::AudioProcessorPlayer& getPlayer() noexcept { return player; }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
    bool hasFeedbackRisk() const noexcept { return processorHasPotentialFeedbackLoop; }
    juce::Value& getShouldMuteInput() noexcept { return shouldMuteInput; }
    bool isInputMuted() const noexcept { return muteInput.load(); }

    // The device callback entry; public so that the callback can be driven without a device.
    juce::AudioIODeviceCallback& getAudioCallback() noexcept { return *this; }

    static constexpr const char* audioSetupKey = "audioSetup";
    static constexpr const char* shouldMuteInputKey = "shouldMuteInput";
    static constexpr const char* filterStateKey = "filterState";

private:
    void init(bool enableAudioInput, const juce::String& preferredDefaultDeviceName);
    void setupAudioDevices(bool enableAudioInput, const juce::String& preferredDefaultDeviceName,
                           const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions);
    juce::Point<int> channelCounts() const;
    // The open device's set-up as "audioSetup" keeps it; nothing when no device is open.
    std::unique_ptr<juce::XmlElement> openDeviceStateXml() const;

    void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                          float* const* outputChannelData, int numOutputChannels, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError(const juce::String&) override {}

    void valueChanged(juce::Value& value) override;

    juce::OptionalScopedPointer<juce::PropertySet> settings;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    juce::Array<PluginInOuts> channelConfiguration;

    bool processorHasPotentialFeedbackLoop = true;
    juce::Value shouldMuteInput;
    std::atomic<bool> muteInput{ true };
    juce::AudioBuffer<float> emptyBuffer;

    std::unique_ptr<juce::AudioDeviceManager::AudioDeviceSetup> options;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StandalonePluginHolder)
};

// The audio settings dialog's content: the device selector and, where the processor could
// feed back, the "Mute audio input" toggle.
class StandalonePluginHolder::SettingsComponent : public juce::Component
{
public:
    SettingsComponent(StandalonePluginHolder& holder, int minInputChannels, int maxInputChannels, int minOutputChannels,
                      int maxOutputChannels);

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    StandalonePluginHolder& owner;
    juce::AudioDeviceSelectorComponent deviceSelector;
    juce::Label shouldMuteLabel;
    juce::ToggleButton shouldMuteButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsComponent)
};
