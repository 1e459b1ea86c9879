/*
 * Runs the standalone holder around the real processor without a sound card, calling its audio
 * callback by hand and reading back what it stores in a PropertySet. Tests that listen to the
 * output close the real device, announce a FakeDevice to the callback, push blocks through and
 * then stop it. Tests of persistence build one holder after another, handing over settings or
 * encoded state, so that nothing else can carry a value across. Changes to the mute value need a
 * turn of the message loop before they are checked.
 */
#include "standalone/StandalonePluginHolder.h"
#include "tests/WaveFileBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

namespace
{
// Just enough of a device to start the holder's callback without a sound card.
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice() : AudioIODevice("Fake", "Fake") {}

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return { "L", "R" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    // The callback is dropped here, so no audio thread exists and the tests decide when a block
    // runs.
    void start(juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    // The bits of 3 are binary 11, so channels 0 and 1 are active, matching the two names above.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    static constexpr int blockSize = 256;
};

void runMessageLoop()
{
    // Messages are dispatched for 50 ms. A juce::Value tells its listeners asynchronously, so a
    // change made by a test is not seen by them until this has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

using InOuts = StandalonePluginHolder::PluginInOuts;
const juce::Array<InOuts> windowChannels{ InOuts{ 2, 2 }, InOuts{ 1, 2 }, InOuts{ 1, 1 } };

// Drives one block of a loud sine through the holder's callback; returns the output's peak.
float peakOfOneBlock(StandalonePluginHolder& holder, FakeDevice& device)
{
    constexpr int n = FakeDevice::blockSize;
    juce::AudioBuffer<float> input(2, n), output(2, n);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            input.setSample(ch, i, 0.5f * std::sin(0.05f * static_cast<float>(i)));
    // A new AudioBuffer holds uninitialised memory; clearing it keeps stray values out of the
    // peak.
    output.clear();

    float peak = 0.0f;
    // The same 256 samples go in eight times, 2048 in all, and the largest peak of the eight is
    // kept. A quiet start, from latency or a fade, therefore does not decide the result.
    for (int block = 0; block < 8; ++block)
    {
        holder.getAudioCallback().audioDeviceIOCallbackWithContext(input.getArrayOfReadPointers(), 2,
                                                                   output.getArrayOfWritePointers(), 2, n, {});
        peak = juce::jmax(peak, output.getMagnitude(0, n));
    }
    juce::ignoreUnused(device);
    return peak;
}
} // namespace

TEST(StandalonePluginHolder, MutedInputReachesTheProcessorAsSilence)
{
    juce::PropertySet settings;
    StandalonePluginHolder holder(&settings, false, {}, nullptr, windowChannels);
    // The fake device takes over from here; a real one left open could run the same callback from
    // its own thread between the blocks.
    holder.getDeviceManager().closeAudioDevice();

    FakeDevice device;
    // This hands the callback the rate of 48 kHz and the block size of 256, and has to come before
    // the first block.
    holder.getAudioCallback().audioDeviceAboutToStart(&device);

    EXPECT_TRUE(holder.hasFeedbackRisk());
    EXPECT_TRUE(holder.isInputMuted());
    // The limit is -80 dBFS, against an input peaking near -6 dBFS; the unmuted check below asks
    // for more than -60 dBFS.
    EXPECT_LT(peakOfOneBlock(holder, device), 1.0e-4f);

    holder.getShouldMuteInput().setValue(false);
    runMessageLoop();
    EXPECT_FALSE(holder.isInputMuted());
    EXPECT_GT(peakOfOneBlock(holder, device), 1.0e-3f);

    // The device was declared after the holder and is destroyed before it, so the callback is
    // stopped while the device still exists.
    holder.getAudioCallback().audioDeviceStopped();
}

TEST(StandalonePluginHolder, SettingsKeepDeviceSetupMuteFlagAndProcessorState)
{
    juce::PropertySet settings;
    // No such device can be opened, which makes this a stored choice that the holder has to keep
    // although it cannot use it.
    const juce::String deviceSetup = "<DEVICESETUP deviceType=\"Nonexistent\" audioOutputDeviceName=\"Nowhere\"/>";
    settings.setValue(StandalonePluginHolder::audioSetupKey, juce::parseXML(deviceSetup).get());

    juce::MemoryBlock savedState;
    {
        StandalonePluginHolder holder(&settings, false, {}, nullptr, windowChannels);
        holder.getShouldMuteInput().setValue(false);

        auto& parameters = holder.getProcessor()->getParameters();
        if (!parameters.isEmpty())
            parameters[0]->setValueNotifyingHost(0.25f);

        // The state is stored first and then read from the same unchanged processor, so savedState
        // is what the second holder should reproduce.
        holder.savePluginState();
        holder.getProcessor()->getStateInformation(savedState);
    }

    // The fallback is true, so a missing key would fail here; false proves that the flag was
    // written.
    EXPECT_FALSE(settings.getBoolValue(StandalonePluginHolder::shouldMuteInputKey, true));
    auto storedSetup = settings.getXmlValue(StandalonePluginHolder::audioSetupKey);
    ASSERT_NE(storedSetup, nullptr);
    EXPECT_EQ(storedSetup->getStringAttribute("deviceType"), "Nonexistent");
    EXPECT_EQ(storedSetup->getStringAttribute("audioOutputDeviceName"), "Nowhere");

    // The first holder is gone by now, and the shared settings are the one route by which its
    // values can arrive.
    StandalonePluginHolder restored(&settings, false, {}, nullptr, windowChannels);
    runMessageLoop();
    EXPECT_FALSE(restored.isInputMuted());

    juce::MemoryBlock restoredState;
    restored.getProcessor()->getStateInformation(restoredState);
    EXPECT_EQ(restoredState, savedState);

    auto& parameters = restored.getProcessor()->getParameters();
    if (!parameters.isEmpty())
    {
        EXPECT_NEAR(parameters[0]->getValue(), 0.25f, 1.0e-6f);
    }
}

TEST(StandalonePluginHolder, BrokenOrEmptyStoredStateLeavesTheInitialProgram)
{
    // The texts break the "size.characters" form in different ways: no dot, a size of zero, a
    // negative size, and a size of 4000000000, which exceeds a 32-bit signed integer while AAAA
    // carries just three bytes.
    for (const char* stored : { "", "not memory block text", "0.", "-4.AAAA", "4000000000.AAAA" })
    {
        juce::PropertySet settings;
        settings.setValue(StandalonePluginHolder::filterStateKey, stored);

        // The expected bytes come from a holder with empty settings, so the test needs no fixed
        // copy of the initial program.
        juce::MemoryBlock fresh;
        {
            juce::PropertySet empty;
            StandalonePluginHolder reference(&empty, false, {}, nullptr, windowChannels);
            reference.getProcessor()->getStateInformation(fresh);
        }

        StandalonePluginHolder holder(&settings, false, {}, nullptr, windowChannels);
        juce::MemoryBlock state;
        holder.getProcessor()->getStateInformation(state);
        EXPECT_EQ(state, fresh) << stored;
    }
}

TEST(StandalonePluginHolder, StoredStateDecodesOnlyWhatItsCharactersCarry)
{
    // Four bytes encode as "4." and six characters of six bits each. The last byte, 0xff, has its
    // top bit set, so a sign error in decoding would show.
    juce::MemoryBlock original("\x01\x02\x03\xff", 4);
    juce::MemoryBlock decoded;
    EXPECT_TRUE(StandalonePluginHolder::decodeStoredState(original.toBase64Encoding(), decoded));
    EXPECT_EQ(decoded, original);

    // Four characters carry 24 bits, or three bytes, fewer than the five announced; in the next
    // text the size is no number.
    EXPECT_FALSE(StandalonePluginHolder::decodeStoredState("5.AAAA", decoded));
    EXPECT_FALSE(StandalonePluginHolder::decodeStoredState("x.AAAA", decoded));
}

namespace
{
// A fake device that opens whatever channels it is asked for.
class OpeningDevice : public FakeDevice
{
public:
    juce::String open(const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
    {
        // The requested channels are kept and reported as active, where the base class would
        // answer two and two whatever was asked.
        activeInputs = inputs;
        activeOutputs = outputs;
        return {};
    }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }

private:
    juce::BigInteger activeInputs, activeOutputs;
};

// A device type of one such device, so that the channels the holder asks the device manager for show in the
// set-up.
class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    FakeDeviceType() : AudioIODeviceType("Fake") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool) const override { return { "Fake" }; }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    // The device manager takes ownership of the returned device and deletes it.
    juce::AudioIODevice* createDevice(const juce::String&, const juce::String&) override { return new OpeningDevice; }
};

// The input and output channels the holder's device manager opens a device with.
std::pair<int, int> openedChannels(const juce::Array<InOuts>& configurations)
{
    juce::PropertySet settings;
    StandalonePluginHolder holder(&settings, false, {}, nullptr, configurations);
    auto& devices = holder.getDeviceManager();
    devices.addAudioDeviceType(std::make_unique<FakeDeviceType>());
    // Switching the type makes the manager open that type's default device, using the channel
    // counts it was given when the holder initialised it.
    devices.setCurrentAudioDeviceType("Fake", true);
    const auto setup = devices.getAudioDeviceSetup();
    // The set-up holds channel masks, so the counts are their set bits: a mask of binary 11 gives
    // 2.
    const std::pair<int, int> channels{ setup.inputChannels.countNumberOfSetBits(),
                                        setup.outputChannels.countNumberOfSetBits() };
    devices.closeAudioDevice();
    return channels;
}
} // namespace

// The fewest inputs (the window's configurations sorted put one input first), every output a configuration
// offers; and no feedback risk without inputs.
TEST(StandalonePluginHolder, FirstConfigurationDecidesTheDeviceChannels)
{
    EXPECT_EQ(openedChannels(windowChannels), std::make_pair(1, 2));
    const juce::Array<InOuts> outputsOnly{ InOuts{ 0, 2 } };
    EXPECT_EQ(openedChannels(outputsOnly), std::make_pair(0, 2));

    juce::PropertySet settings;
    StandalonePluginHolder holder(&settings, false, {}, nullptr, outputsOnly);
    EXPECT_FALSE(holder.hasFeedbackRisk());
}

TEST(StandalonePluginHolder, EmptyDeviceChoiceIsNeitherUsedNorStored)
{
    struct Case
    {
        const char* setup;
        bool namesADevice;
    };
    // A device type alone is no choice, and a blank name counts like an absent one. One filled
    // name is enough, whether for output, input or both together.
    const Case cases[] = {
        { "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"\" audioInputDeviceName=\"\"/>", false },
        { "<DEVICESETUP deviceType=\"ALSA\"/>", false },
        { "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"Card\"/>", true },
        { "<DEVICESETUP deviceType=\"ALSA\" audioInputDeviceName=\"Mic\"/>", true },
        { "<DEVICESETUP audioDeviceName=\"Both\"/>", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(StandalonePluginHolder::namesADevice(*juce::parseXML(c.setup)), c.namesADevice) << c.setup;

    // With no device open, closing keeps whatever choice was stored, and stores none where none was.
    juce::PropertySet settings;
    {
        StandalonePluginHolder holder(&settings, false, {}, nullptr, windowChannels);
        holder.getDeviceManager().closeAudioDevice();
    }
    // The holder has been destroyed at this point, so anything its destructor stored would be
    // found too.
    EXPECT_FALSE(settings.containsKey(StandalonePluginHolder::audioSetupKey));
}

// A stored program whose "IRPath" names a file plays through that file's response: one
// impulse is normalised to a magnitude sum of 4, 12 dB above the default response.
TEST(StandalonePluginHolder, StoredProgramPlaysThroughItsImpulseResponseFile)
{
    const std::string file = std::filesystem::temp_directory_path().string() + "/standalone-response.wav";
    WaveFileBytes wave;
    // The rate equals the fake device's, so the impulse needs no resampling and stays a single
    // sample.
    wave.sampleRate = 48000.0;
    wave.samples.assign(64, 0.0f);
    // The height does not matter to the result: normalising to a sum of 4 scales 0.5 by 8.
    wave.samples[0] = 0.5f;
    wave.write(file);

    juce::MemoryBlock withoutFile;
    {
        juce::PropertySet empty;
        StandalonePluginHolder reference(&empty, false, {}, nullptr, windowChannels);
        for (auto* parameter : reference.getProcessor()->getParameters())
            if (parameter->getName(100) == "Cab Model")
                parameter->setValueNotifyingHost(1.0f);
        reference.getProcessor()->getStateInformation(withoutFile);
    }
    // The state is JSON text read up to its terminating zero, which is why stateOf below copies
    // one byte more than the text's length.
    juce::var program = juce::JSON::parse(juce::String::fromUTF8(static_cast<const char*>(withoutFile.getData())));
    // This points into program itself, so setting a property here changes what program serialises
    // to.
    auto* metadata = program.getProperty("Metadata", {}).getDynamicObject();
    ASSERT_NE(metadata, nullptr);
    // As the cabinet page does when a file is chosen: the cabinet no longer follows the amp, which
    // would choose the amp's built-in cabinet. Both programs play the impulse-response chain.
    metadata->setProperty("AmpCabinetLocked", false);
    const auto stateOf = [](const juce::var& json)
    {
        const std::string text = juce::JSON::toString(json, true).toStdString();
        return juce::MemoryBlock(text.c_str(), text.size() + 1);
    };
    // This has to be taken before IRPath is set, because both states come from the one shared
    // object; taken afterwards, they would be equal and the gain 0 dB.
    withoutFile = stateOf(program);
    metadata->setProperty("IRPath", juce::String(file));
    const juce::MemoryBlock withFile = stateOf(program);

    const auto peakWith = [](const juce::MemoryBlock& state)
    {
        juce::PropertySet settings;
        settings.setValue(StandalonePluginHolder::filterStateKey, state.toBase64Encoding());
        StandalonePluginHolder holder(&settings, false, {}, nullptr, windowChannels);
        holder.getDeviceManager().closeAudioDevice();
        // The input starts muted with fresh settings; left so, both peaks would be near silence
        // and their ratio would mean nothing.
        holder.getShouldMuteInput().setValue(false);
        runMessageLoop();
        FakeDevice device;
        holder.getAudioCallback().audioDeviceAboutToStart(&device);
        const float peak = peakOfOneBlock(holder, device);
        holder.getAudioCallback().audioDeviceStopped();
        return peak;
    };
    // A ratio of 4 is 20 log10(4) = 12.04 dB, and the tolerance of 0.5 dB admits ratios from about
    // 3.8 to 4.2.
    EXPECT_NEAR(20.0 * std::log10(peakWith(withFile) / peakWith(withoutFile)), 12.04, 0.5);
}
