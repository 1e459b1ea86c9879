/*
 * Builds the processor, opens an audio device for it and connects the two through the player. The
 * constructor sorts the channel configurations, creates the processor and then runs init, where
 * the device opens before the stored state is applied and the player receives the processor last.
 * Each audio block passes through the callback here, which can swap the input for silence before
 * the player renders. The mute setting lives twice: as a Value for the message thread and the
 * settings dialog, and as an atomic copy for the audio thread. The destructor stores the device
 * set-up and the mute setting but not the processor state, so savePluginState has to run before
 * it.
 */
#include "standalone/StandalonePluginHolder.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <climits>
#include <cstdio>

StandalonePluginHolder::StandalonePluginHolder(juce::PropertySet* settingsToUse, bool takeOwnershipOfSettings,
                                               const juce::String& preferredDefaultDeviceName,
                                               const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                                               const juce::Array<PluginInOuts>& channels)
    : settings(settingsToUse, takeOwnershipOfSettings), player(false), channelConfiguration(channels),
      shouldMuteInput(true)
{
    // The first configuration decides the device's channel counts: the fewest inputs, then outputs.
    std::sort(channelConfiguration.begin(), channelConfiguration.end(),
              [](const PluginInOuts& a, const PluginInOuts& b)
              { return a.numIns != b.numIns ? a.numIns < b.numIns : a.numOuts < b.numOuts; });

    // Registered before init, which loads the stored mute setting into this Value; the listener
    // carries that change to muteInput. Value listeners are told asynchronously, so the input
    // stays muted until the message loop has delivered a stored "false".
    shouldMuteInput.addListener(this);
    // Has to come before init: the channel counts can depend on the processor's main bus.
    createPlugin();

    if (preferredSetupOptions != nullptr)
        options = std::make_unique<juce::AudioDeviceManager::AudioDeviceSetup>(*preferredSetupOptions);

    init(true, preferredDefaultDeviceName);
}

StandalonePluginHolder::~StandalonePluginHolder()
{
    // The processor goes first, while the device is still open, because saveAudioDeviceState needs
    // an open device to describe. The callbacks come off only after that.
    deletePlugin();
    saveAudioDeviceState();
    deviceManager.removeMidiInputDeviceCallback({}, &player);
    deviceManager.removeAudioCallback(this);
    shouldMuteInput.removeListener(this);
}

void StandalonePluginHolder::createPlugin()
{
    processor = juce::createPluginFilterOfType(juce::AudioProcessor::wrapperType_Standalone);
    processor->disableNonMainBuses();
    // Provisional figures, so that the processor has a valid rate and block size from the start;
    // the player prepares it again with the device's own.
    processor->setRateAndBufferSizeDetails(44100, 512);

    const auto counts = channelCounts();
    // Feedback needs a way in and a way out: one input and two outputs give true, no inputs give
    // false. The settings dialog offers its mute toggle only when this is true.
    processorHasPotentialFeedbackLoop = counts.x > 0 && counts.y > 0;
}

void StandalonePluginHolder::deletePlugin()
{
    // The player keeps a plain pointer, so it has to let go before the processor is destroyed;
    // otherwise an audio block could run on a deleted object.
    player.setProcessor(nullptr);
    processor = nullptr;
}

// Relies on the constructor's sort to put the fewest inputs at index 0. For {2, 2}, {1, 2} and {1,
// 1} the sorted order is {1, 1}, {1, 2}, {2, 2}, so the result is 1 input and max(1, 2, 2) = 2
// outputs. Without configurations the processor's main bus decides, so the processor must exist.
juce::Point<int> StandalonePluginHolder::channelCounts() const
{
    // The fewest inputs, but every output a configuration offers: a mono chain plays on both
    // speakers rather than on the left one only.
    if (!channelConfiguration.isEmpty())
    {
        short outputs = 0;
        for (const auto& configuration : channelConfiguration)
            outputs = juce::jmax(outputs, configuration.numOuts);
        return { channelConfiguration[0].numIns, outputs };
    }

    return { processor->getMainBusNumInputChannels(), processor->getMainBusNumOutputChannels() };
}

void StandalonePluginHolder::init(bool enableAudioInput, const juce::String& preferredDefaultDeviceName)
{
    // Both callbacks are registered before the device opens, so the player learns the rate and
    // block size as it starts. The empty identifier stands for every enabled MIDI input.
    deviceManager.addAudioCallback(this);
    deviceManager.addMidiInputDeviceCallback({}, &player);

    setupAudioDevices(enableAudioInput, preferredDefaultDeviceName, options.get());
    // The state is restored while the player still has no processor, so the audio thread can't
    // process a block during the restore or play the initial settings first.
    reloadPluginState();
    player.setProcessor(processor.get());
}

void StandalonePluginHolder::setupAudioDevices(bool enableAudioInput, const juce::String& preferredDefaultDeviceName,
                                               const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions)
{
    std::unique_ptr<juce::XmlElement> savedState;

    if (settings != nullptr)
    {
        savedState = settings->getXmlValue(audioSetupKey);
        // Without a stored value the input starts muted.
        shouldMuteInput.setValue(settings->getBoolValue(shouldMuteInputKey, true));
    }

    // A stored set-up that names no device opens nothing; the default device serves better.
    if (savedState != nullptr && !namesADevice(*savedState))
        savedState.reset();

    const auto counts = channelCounts();
    // A stored set-up takes precedence; "true" lets the device manager fall back to a default
    // device when the stored one can't be opened.
    const auto error = deviceManager.initialise(enableAudioInput ? counts.x : 0, counts.y, savedState.get(), true,
                                                preferredDefaultDeviceName, preferredSetupOptions);

    // Without a usable device the program runs silent until one is chosen in the settings dialog;
    // the terminal says why.
    if (deviceManager.getCurrentAudioDevice() == nullptr)
    {
        const auto reason = error.isEmpty() ? juce::String("no device found") : error;
        std::fprintf(stderr,
                     "%s: no audio device could be opened (%s). Start a JACK server, or choose a device in "
                     "\"Audio I/O\".\n",
                     processor->getName().toRawUTF8(), reason.toRawUTF8());
    }
}

bool StandalonePluginHolder::namesADevice(const juce::XmlElement& audioSetup)
{
    // One non-empty name is enough, so a set-up with an output and no input still counts.
    for (const char* attribute : { "audioDeviceName", "audioInputDeviceName", "audioOutputDeviceName" })
        if (audioSetup.getStringAttribute(attribute).isNotEmpty())
            return true;
    return false;
}

void StandalonePluginHolder::savePluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock data;
    processor->getStateInformation(data);
    // The text is the byte count, a dot and the encoded characters, the form that
    // decodeStoredState checks.
    settings->setValue(filterStateKey, data.toBase64Encoding());
}

bool StandalonePluginHolder::decodeStoredState(const juce::String& text, juce::MemoryBlock& data)
{
    // The byte count in front comes from a file: it must be what the characters behind it can
    // carry, or a damaged file would make the decoder allocate whatever it names.
    const int dot = text.indexOfChar('.');
    // Refuses text without a dot (-1), with nothing before it (0) or with anything but digits
    // there. A missing setting reads as empty text and ends here too.
    if (dot <= 0 || !text.substring(0, dot).containsOnly("0123456789"))
        return false;

    const auto declaredBytes = text.substring(0, dot).getLargeIntValue();
    // Each character carries 6 bits, rounded up to whole bytes; the 64-bit product can't overflow
    // for a long text. Four characters give (24 + 7) / 8 = 3 bytes, so a count of 3 passes and a
    // count of 4 is refused.
    const auto carriedBytes = (static_cast<juce::int64>(text.length() - dot - 1) * 6 + 7) / 8;
    if (declaredBytes > carriedBytes)
        return false;

    // "0." passes the checks above but decodes to nothing; the size test keeps an empty block from
    // reaching the processor.
    return data.fromBase64Encoding(text) && data.getSize() > 0;
}

void StandalonePluginHolder::reloadPluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock data;

    // When decoding fails the processor simply keeps the state it was created with.
    if (decodeStoredState(settings->getValue(filterStateKey), data))
        processor->setStateInformation(data.getData(), static_cast<int>(data.getSize()));
}

void StandalonePluginHolder::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;

    // With no device open the stored choice stays, so that the next start tries it again.
    if (auto xml = openDeviceStateXml())
        settings->setValue(audioSetupKey, xml.get());
    // Stored even with no device open, since the mute choice doesn't depend on one.
    settings->setValue(shouldMuteInputKey, static_cast<bool>(shouldMuteInput.getValue()));
}

std::unique_ptr<juce::XmlElement> StandalonePluginHolder::openDeviceStateXml() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return {};
    if (auto xml = deviceManager.createStateXml())
        return xml;

    // The default device, which the device manager does not record until the user picks one:
    // named here, so that the next start opens the same device.
    const auto setup = deviceManager.getAudioDeviceSetup();
    auto xml = std::make_unique<juce::XmlElement>("DEVICESETUP");
    xml->setAttribute("deviceType", deviceManager.getCurrentAudioDeviceType());
    // The names must match those namesADevice looks for, or the next start would discard this
    // set-up.
    xml->setAttribute("audioOutputDeviceName", setup.outputDeviceName);
    xml->setAttribute("audioInputDeviceName", setup.inputDeviceName);
    xml->setAttribute("audioDeviceRate", device->getCurrentSampleRate());
    return xml;
}

void StandalonePluginHolder::showAudioSettingsDialog()
{
    // Channel limits from the first configuration, widened to the main bus's default layout.
    auto limits = [this](bool isInput)
    {
        // Starting values that any real count replaces. With a first configuration of 1 and a
        // default bus of 2 channels the range is 1 to 2; with neither source, the final jmin turns
        // INT_MAX and 0 into 0 to 0.
        int lower = INT_MAX, upper = 0;

        if (!channelConfiguration.isEmpty())
        {
            const int n = isInput ? channelConfiguration[0].numIns : channelConfiguration[0].numOuts;
            lower = n;
            upper = juce::jmax(0, n);
        }

        if (auto* bus = processor->getBus(isInput, 0))
        {
            const int g = bus->getDefaultLayout().size();
            lower = juce::jmin(lower, g);
            upper = juce::jmax(upper, g);
        }

        return juce::Range<int>(juce::jmin(lower, upper), upper);
    };

    const auto inputs = limits(true);
    const auto outputs = limits(false);

    juce::DialogWindow::LaunchOptions dialog;
    // The dialog owns the component, but the component refers back to this holder, so the dialog
    // has to close before the holder is destroyed.
    dialog.content.setOwned(
        new SettingsComponent(*this, inputs.getStart(), inputs.getEnd(), outputs.getStart(), outputs.getEnd()));
    dialog.content->setSize(500, 550);
    dialog.dialogTitle = "Audio Settings";
    dialog.dialogBackgroundColour =
        dialog.content->getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    dialog.escapeKeyTriggersCloseButton = true;
    dialog.useNativeTitleBar = false;
    dialog.resizable = false;
    dialog.launchAsync();
}

void StandalonePluginHolder::valueChanged(juce::Value& value)
{
    // The audio thread reads only this atomic, never the Value, which belongs to the message
    // thread.
    muteInput.store(static_cast<bool>(value.getValue()));
}

void StandalonePluginHolder::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    // Sized here so that the callback needn't allocate: one active input and 512 samples give a 1
    // x 512 block of zeros.
    emptyBuffer.setSize(device->getActiveInputChannels().countNumberOfSetBits(), device->getCurrentBufferSizeSamples());
    emptyBuffer.clear();
    player.audioDeviceAboutToStart(device);
}

void StandalonePluginHolder::audioDeviceStopped()
{
    player.audioDeviceStopped();
    emptyBuffer.setSize(0, 0);
}

void StandalonePluginHolder::audioDeviceIOCallbackWithContext(const float* const* inputChannelData,
                                                              int numInputChannels, float* const* outputChannelData,
                                                              int numOutputChannels, int numSamples,
                                                              const juce::AudioIODeviceCallbackContext& context)
{
    // Read once per block, so a block is either wholly muted or wholly live.
    if (muteInput.load())
    {
        // A device that hands over more than it announced gets no input at all rather than a
        // read past the silent buffer.
        if (numInputChannels > emptyBuffer.getNumChannels() || numSamples > emptyBuffer.getNumSamples())
        {
            inputChannelData = nullptr;
            numInputChannels = 0;
        }
        else
        {
            // The channel count stays as it is, so the player sees the same layout muted or not.
            inputChannelData = emptyBuffer.getArrayOfReadPointers();
        }
    }

    player.audioDeviceIOCallbackWithContext(inputChannelData, numInputChannels, outputChannelData, numOutputChannels,
                                            numSamples, context);
}

StandalonePluginHolder::SettingsComponent::SettingsComponent(StandalonePluginHolder& holder, int minInputChannels,
                                                             int maxInputChannels, int minOutputChannels,
                                                             int maxOutputChannels)
    : owner(holder),
      deviceSelector(holder.deviceManager, minInputChannels, maxInputChannels, minOutputChannels, maxOutputChannels,
                     holder.processor->acceptsMidi(), holder.processor->producesMidi(), false, false),
      shouldMuteLabel("Feedback Loop:", "Feedback Loop:"), shouldMuteButton("Mute audio input")
{
    setOpaque(true);

    shouldMuteButton.setClickingTogglesState(true);
    // Toggle and holder share one Value: a click reaches valueChanged, and from there the audio
    // thread, without a listener in this component.
    shouldMuteButton.getToggleStateValue().referTo(owner.shouldMuteInput);

    addAndMakeVisible(deviceSelector);

    if (owner.processorHasPotentialFeedbackLoop)
    {
        addAndMakeVisible(shouldMuteButton);
        addAndMakeVisible(shouldMuteLabel);
        // An attached label follows the button, so resized places only the button.
        shouldMuteLabel.attachToComponent(&shouldMuteButton, true);
    }
}

void StandalonePluginHolder::SettingsComponent::paint(juce::Graphics& g)
{
    // Fills the whole area, as setOpaque(true) promises; JUCE draws nothing behind an opaque
    // component.
    g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
}

void StandalonePluginHolder::SettingsComponent::resized()
{
    auto area = getLocalBounds();
    const int itemHeight = deviceSelector.getItemHeight();

    if (owner.processorHasPotentialFeedbackLoop)
    {
        // The strip removed is one and a half items high. With an item height of 24 the button
        // covers 12 to 36 and the selector starts at 24 + 12 = 36.
        area.removeFromTop(itemHeight);
        shouldMuteButton.setBounds(static_cast<int>(getWidth() * 0.35), itemHeight / 2,
                                   static_cast<int>(getWidth() * 0.6), itemHeight);
        area.removeFromTop(itemHeight / 2);
    }

    deviceSelector.setBounds(area);
}
