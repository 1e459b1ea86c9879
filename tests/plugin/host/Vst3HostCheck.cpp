// Loads the VST3 bundle named on the command line through JUCE's VST3 hosting and
// checks what a host sees: the parameter list, processing in the default layout and in each
// layout a host may ask for, the state carried from one instance to another, two instances side
// by side, and the editor. Prints "FAILED: ..." for
// each fault and exits non-zero.
#include "foundation/MathConstants.h"
#include "tests/ScratchHome.h"
#include "tests/WaveFileBytes.h"
#include "tests/plugin/host/HostCheckSupport.h"
#include "tests/plugin/host/HostOrderChecks.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
const char* const expectedNames[] = {
    "Input Level",     "Tuner Status",     "Noise Gate Status", "Noise Gate Threshold",
    "Stomps Status",   "Delay Status",     "Delay Delay Time",  "Delay Delay Tempo",
    "Delay BPM Sync",  "Delay Feedback",   "Delay Mix",         "Delay Position",
    "Reverb Status",   "Reverb Wet Level", "Reverb Pre Delay",  "Reverb Time",
    "Reverb Position", "OD Status",        "OD Model",          "Amp Status",
    "Amp Model",       "OD1 Drive",        "OD1 Tone",          "OD1 Level",
    "Amp1 Mode",       "Amp1 Gain",        "Amp1 Bass",         "Amp1 Mids",
    "Amp1 Treble",     "Amp1 Presence",    "Amp1 Volume",       "Amp2 Mode",
    "Amp2 Gain",       "Amp2 Bass",        "Amp2 Mids",         "Amp2 Treble",
    "Amp2 Presence",   "Amp2 Volume",      "Amp3 Mode",         "Amp3 Gain",
    "Amp3 Bass",       "Amp3 Mids",        "Amp3 Treble",       "Amp3 Presence",
    "Amp3 Volume",     "Amp4 Mode",        "Amp4 Gain",         "Amp4 Bass",
    "Amp4 Mids",       "Amp4 Treble",      "Amp4 Presence",     "Amp4 Volume",
    "Amp5 Mode",       "Amp5 Gain",        "Amp5 Bass",         "Amp5 Mids",
    "Amp5 Treble",     "Amp5 Presence",    "Amp5 Volume",       "Amp6 Mode",
    "Amp6 Gain",       "Amp6 UltraLow",    "Amp6 UltraHigh",    "Amp6 Bass",
    "Amp6 Mids",       "Amp6 Midrange",    "Amp6 Treble",       "Amp6 Volume",
    "Cab Status",      "Cab Model",        "Routing",           "Output Level",
    "Cab Mic X",       "Cab Mic Y",        "Cab Mic Z",         "Cab Mic W",
    "Cab HPF",         "Cab LPF",          "Cab Resonance",
};
constexpr int numParameters = 79;
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

// Without turning the buses on, the instance keeps the layout the plug-in declares by default.
std::unique_ptr<juce::AudioPluginInstance> load(juce::VST3PluginFormat& format,
                                                const juce::PluginDescription& description, bool turnBusesOn = true)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription(description, sampleRate, blockSize, error);
    check(instance != nullptr, "instance created: " + error);
    if (instance != nullptr)
    {
        if (turnBusesOn)
            instance->enableAllBuses();
        instance->prepareToPlay(sampleRate, blockSize);
    }
    return instance;
}

constexpr double sineStep = 0.0625; // radians per sample

// Level of the component at `step` radians per sample, Hann-windowed.
double levelAt(const std::vector<float>& x, double step)
{
    double re = 0.0, im = 0.0;
    const double n = static_cast<double>(x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double window = 0.5 - 0.5 * std::cos(2.0 * Vantor::pi<double> * static_cast<double>(i) / n);
        re += window * x[i] * std::cos(step * static_cast<double>(i));
        im += window * x[i] * std::sin(step * static_cast<double>(i));
    }
    return std::hypot(re, im);
}

struct ProcessedSine
{
    bool finite = true;
    float peak = 0.0f;
    double fundamental = 0.0;        // in the last four blocks
    double thirdHarmonicDb = -400.0; // against the fundamental, in the last four blocks
};

// Eight blocks of a sine on both channels through the plug-in, measured on one output channel.
ProcessedSine processSine(juce::AudioPluginInstance& instance, int measuredChannel = 0)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    ProcessedSine result;
    std::vector<float> tail;
    for (int block = 0; block < 8; ++block)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(channel, i, 0.25f * static_cast<float>(std::sin(sineStep * (block * blockSize + i))));
        instance.processBlock(buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                const float sample = buffer.getSample(channel, i);
                result.finite = result.finite && std::isfinite(sample);
                result.peak = std::max(result.peak, std::abs(sample));
                if (channel == measuredChannel && block >= 4)
                    tail.push_back(sample);
            }
    }
    result.fundamental = levelAt(tail, sineStep);
    if (result.finite)
        result.thirdHarmonicDb = 20.0 * std::log10(std::max(levelAt(tail, 3.0 * sineStep), 1.0e-20) /
                                                   std::max(levelAt(tail, sineStep), 1.0e-20));
    return result;
}

// Sound comes back, finite.
void checkProcessing(juce::AudioPluginInstance& instance, const juce::String& when)
{
    const ProcessedSine result = processSine(instance);
    check(result.finite && result.peak > 1.0e-3f, "audio is processed" + when);
}

// A driven valve amp adds harmonics that a chain passing audio through never would.
void checkShaped(juce::AudioPluginInstance& instance, const juce::String& amp = "the amp")
{
    const ProcessedSine result = processSine(instance);
    check(result.finite && result.thirdHarmonicDb > -40.0,
          amp + " shapes the sound: third harmonic " + juce::String(result.thirdHarmonicDb, 1) + " dB");
}

// A clean amp played softly stays nearly linear.
void checkNearlyLinear(juce::AudioPluginInstance& instance, const juce::String& amp)
{
    const ProcessedSine result = processSine(instance);
    check(result.finite && result.peak > 1.0e-4f && result.thirdHarmonicDb < -50.0,
          amp + " stays nearly linear when played softly: third harmonic " + juce::String(result.thirdHarmonicDb, 1) +
              " dB");
}

// The host's bypass (the wrapper's "Bypass" parameter): the input leaves delayed by exactly the
// latency the plug-in reports, so that a host compensating it keeps the track in time; switched
// off again, the plug-in processes.
void checkBypass(juce::AudioPluginInstance& instance)
{
    auto* bypass = findParameter(instance, "Bypass");
    check(bypass != nullptr, "the host's bypass parameter is there");
    if (bypass == nullptr)
        return;
    const int latency = instance.getLatencySamples();
    check(latency == 7, "7 samples of latency reported at 44.1 kHz, found " + juce::String(latency));

    bypass->setValueNotifyingHost(1.0f);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    // The change reaches the plug-in with the next block; the fade into the bypass ends in it.
    for (int block = 0; block < 2; ++block)
    {
        buffer.clear();
        instance.processBlock(buffer, midi);
    }
    buffer.clear();
    buffer.setSample(0, 100, 1.0f);
    buffer.setSample(1, 200, -0.5f);
    instance.processBlock(buffer, midi);
    bool delayed = true;
    for (int i = 0; i < blockSize; ++i)
    {
        delayed = delayed && buffer.getSample(0, i) == (i == 100 + latency ? 1.0f : 0.0f);
        delayed = delayed && buffer.getSample(1, i) == (i == 200 + latency ? -0.5f : 0.0f);
    }
    check(delayed, "bypassed, the output is the input delayed by the reported latency");

    bypass->setValueNotifyingHost(0.0f);
    checkProcessing(instance, " after the bypass");
}

// A host that keeps the plug-in's default layout (and turns no bus on itself) plays stereo.
void checkDefaultLayout(juce::VST3PluginFormat& format, const juce::PluginDescription& description)
{
    auto instance = load(format, description, false);
    if (instance == nullptr)
        return;
    check(instance->getTotalNumInputChannels() == 2 && instance->getTotalNumOutputChannels() == 2,
          "the default layout has both stereo buses on, found " + juce::String(instance->getTotalNumInputChannels()) +
              " in and " + juce::String(instance->getTotalNumOutputChannels()) + " out");
    checkShaped(*instance, "the amp in the default layout");
    instance->releaseResources();
}

// Each layout a host may ask of stereo buses, with the dual routing: those the plug-in offers play
// the amp on both outputs, a mono input through its mono chain; a mono output is refused and
// leaves the buses stereo, where the amp still plays.
void checkLayouts(juce::VST3PluginFormat& format, const juce::PluginDescription& description)
{
    auto instance = load(format, description);
    if (instance == nullptr)
        return;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const struct
    {
        const char* name;
        juce::AudioChannelSet input, output;
        bool offered;
    } layouts[] = {
        { "mono in, stereo out", mono, stereo, true },
        { "mono in and out", mono, mono, false },
        { "stereo in, mono out", stereo, mono, false },
    };
    findParameter(*instance, "Routing")->setValueNotifyingHost(1.0f);
    for (const auto& c : layouts)
    {
        const juce::String name(c.name);
        instance->releaseResources();
        juce::AudioProcessor::BusesLayout stereoBuses, requested;
        stereoBuses.inputBuses.add(stereo);
        stereoBuses.outputBuses.add(stereo);
        requested.inputBuses.add(c.input);
        requested.outputBuses.add(c.output);
        check(instance->setBusesLayout(stereoBuses), "stereo buses are taken again");
        check(instance->setBusesLayout(requested) == c.offered, name + (c.offered ? " is taken" : " is refused"));
        const auto played = instance->getBusesLayout();
        check(played.getMainInputChannelSet() == (c.offered ? c.input : stereo) &&
                  played.getMainOutputChannelSet() == stereo,
              name + " plays on " + played.getMainInputChannelSet().getDescription() + " in and " +
                  played.getMainOutputChannelSet().getDescription() + " out");
        instance->prepareToPlay(sampleRate, blockSize);
        const ProcessedSine left = processSine(*instance, 0);
        const ProcessedSine right = processSine(*instance, 1);
        const double balanceDb =
            20.0 * std::log10(std::max(right.fundamental, 1.0e-20) / std::max(left.fundamental, 1.0e-20));
        check(left.finite && right.finite && left.thirdHarmonicDb > -40.0 && right.thirdHarmonicDb > -40.0 &&
                  std::abs(balanceDb) < 3.0,
              name + ": the amp on both outputs, third harmonics " + juce::String(left.thirdHarmonicDb, 1) + " and " +
                  juce::String(right.thirdHarmonicDb, 1) + " dB, right against left " + juce::String(balanceDb, 1) +
                  " dB");
    }
    instance->releaseResources();
}

// The host is told how long the output goes on once the input stops: the longest plate rings for
// 17.7 s under -90 dBFS; switched off, the amp and cabinet's second is left.
void checkTail(juce::AudioPluginInstance& instance)
{
    const auto tailWith = [&instance](float reverbStatus)
    {
        for (const auto& [name, value] : { std::pair<const char*, float>{ "Stomps Status", 1.0f },
                                           { "Delay Status", 0.0f },
                                           { "Reverb Status", reverbStatus },
                                           { "Reverb Time", 1.0f } })
            findParameter(instance, name)->setValueNotifyingHost(value);
        processSine(instance);
        return instance.getTailLengthSeconds();
    };
    const double plate = tailWith(1.0f);
    check(plate >= 17.7, "the longest plate's tail is told: " + juce::String(plate, 2) + " s");
    const double dry = tailWith(0.0f);
    check(dry > 0.0 && dry <= 1.0,
          "without delay and reverb the amp and cabinet's tail is told: " + juce::String(dry, 2) + " s");
}

void checkParameterList(juce::AudioPluginInstance& instance)
{
    const auto& parameters = instance.getParameters();
    int next = 0;
    for (auto* parameter : parameters)
    {
        const juce::String name = parameter->getName(100);
        if (name == "Bypass" && next == numParameters)
            continue; // the wrapper's own
        check(next < numParameters && name == expectedNames[next],
              "parameter " + juce::String(next) + " is \"" + name + "\"");
        ++next;
    }
    check(next == numParameters, "79 parameters, found " + juce::String(next));
    check(parameters.size() == numParameters + 1, "the wrapper adds one bypass parameter");
}

// A user impulse-response file named in the program is played: a file holding a single
// impulse is normalised to a magnitude sum of 4, so the cabinet is 12 dB louder with it
// than through the default response, all else equal.
void checkUserImpulseResponse(juce::AudioPluginInstance& withFile, juce::AudioPluginInstance& withoutFile)
{
    const juce::File file =
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("host-check-response.wav");
    WaveFileBytes wave;
    wave.sampleRate = sampleRate;
    wave.samples.assign(100, 0.0f);
    wave.samples[0] = 0.5f;
    wave.write(file.getFullPathName().toStdString());

    // Both instances get one program with the user impulse response chosen; one names the file.
    findParameter(withoutFile, "Cab Model")->setValueNotifyingHost(1.0f);
    processSine(withoutFile);
    juce::MemoryBlock state;
    withoutFile.getStateInformation(state);
    for (auto* instance : { &withoutFile, &withFile })
    {
        const juce::MemoryBlock edited = withProgramEdited(
            state,
            [&](juce::var& program)
            {
                if (auto* metadata = program.getProperty("Metadata", {}).getDynamicObject())
                {
                    metadata->setProperty("IRPath", instance == &withFile ? file.getFullPathName() : juce::String());
                    // As the cabinet page does when a file is chosen: the cabinet no longer follows the amp.
                    metadata->setProperty("AmpCabinetLocked", false);
                }
            });
        check(edited.getSize() > 0, "the program is found in the host's state");
        instance->setStateInformation(edited.getData(), static_cast<int>(edited.getSize()));
    }

    const ProcessedSine through = processSine(withFile);
    const ProcessedSine plain = processSine(withoutFile);
    const double gainDb =
        20.0 * std::log10(std::max(through.fundamental, 1.0e-20) / std::max(plain.fundamental, 1.0e-20));
    check(through.finite && std::abs(gainDb - 12.04) < 0.3,
          "the user impulse response plays: " + juce::String(gainDb, 2) + " dB against the default response");
}

struct Setting
{
    const char* name;
    float value;
};
const Setting settings[] = {
    { "Amp1 Gain", 0.8f }, { "Delay Mix", 0.25f }, { "Cab Mic X", 0.6f }, { "Routing", 0.9f }
};
const Setting bassAmpSettings[] = { { "Amp Model", 0.95f }, { "Amp6 Gain", 0.9f }, { "Amp6 Volume", 0.9f } };

// Each simulated amp slot driven hard, the pedal off so the harmonics are the amp's.
const struct
{
    const char* amp;
    Setting settings[4];
} drivenAmps[] = {
    { "the classic rhythm amp",
      { { "OD Status", 0.0f }, { "Amp Model", 0.25f }, { "Amp2 Mode", 1.0f }, { "Amp2 Gain", 0.9f } } },
    { "the lead amp", { { "OD Status", 0.0f }, { "Amp Model", 0.4f }, { "Amp3 Mode", 1.0f }, { "Amp3 Gain", 0.9f } } },
    { "the modern rhythm amp",
      { { "OD Status", 0.0f }, { "Amp Model", 0.05f }, { "Amp1 Mode", 1.0f }, { "Amp1 Gain", 0.9f } } },
};

// The clean amps, each turned up and then down: name, "Amp Model" value and the slot's parameter prefix.
const struct
{
    const char* name;
    float model;
    const char* prefix;
} cleanAmps[] = { { "clean 1", 0.55f, "Amp4" }, { "clean 2", 0.7f, "Amp5" } };

void checkCleanAmps(juce::AudioPluginInstance& instance)
{
    for (const auto& amp : cleanAmps)
    {
        const juce::String prefix(amp.prefix);
        findParameter(instance, "Amp Model")->setValueNotifyingHost(amp.model);
        for (const char* knob : { " Gain", " Volume" })
            findParameter(instance, prefix + knob)->setValueNotifyingHost(1.0f);
        checkShaped(instance, juce::String(amp.name) + " turned up");
        for (const char* knob : { " Gain", " Volume" })
            findParameter(instance, prefix + knob)->setValueNotifyingHost(0.1f);
        checkNearlyLinear(instance, juce::String(amp.name) + " turned down");
    }
}

void run(const juce::String& bundlePath)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, bundlePath);
    check(types.size() == 1, "one plug-in type in " + bundlePath);
    if (types.isEmpty())
        return;
    check(types[0]->name == "Orvo Sonorum - Tavish Orrin", "plug-in name " + types[0]->name);
    check(types[0]->version == "1.5.0", "version " + types[0]->version);

    checkDefaultLayout(format, *types[0]);
    checkLayouts(format, *types[0]);

    auto first = load(format, *types[0]);
    auto second = load(format, *types[0]);
    if (first == nullptr || second == nullptr)
        return;

    checkParameterList(*first);
    // JUCE's VST3 wrapper lists no program list for a single program.
    check(first->getNumPrograms() <= 1, "at most one host program, found " + juce::String(first->getNumPrograms()));

    for (const auto& setting : settings)
        if (auto* parameter = findParameter(*first, setting.name))
            parameter->setValueNotifyingHost(setting.value);
    checkProcessing(*first, "");
    checkBypass(*first);
    checkTail(*second);

    // Two instances side by side keep their own values.
    check(std::abs(findParameter(*second, "Amp1 Gain")->getValue() - 0.8f) > 0.005f,
          "the second instance keeps its own Amp1 Gain");

    juce::MemoryBlock state;
    first->getStateInformation(state);
    check(state.getSize() > 2, "state saved");

    second->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    checkProcessing(*second, " after restore");
    for (const auto& setting : settings)
    {
        auto* parameter = findParameter(*second, setting.name);
        check(parameter != nullptr && std::abs(parameter->getValue() - setting.value) < 0.005f,
              juce::String("restored ") + setting.name);
    }
    for (int i = 0; i < numParameters; ++i)
        check(std::abs(findParameter(*first, expectedNames[i])->getValue() -
                       findParameter(*second, expectedNames[i])->getValue()) < 0.005f,
              juce::String("same ") + expectedNames[i]);

    juce::MemoryBlock restoredState;
    second->getStateInformation(restoredState);
    check(restoredState == state, "the restored instance saves the same program");

    // The driven amps come last: with the amp-to-cabinet lock on, a new amp model is carried into
    // the saved program only when it is next applied.
    for (const auto& driven : drivenAmps)
    {
        for (const auto& setting : driven.settings)
            findParameter(*second, setting.name)->setValueNotifyingHost(setting.value);
        checkShaped(*second, driven.amp);
    }
    checkCleanAmps(*second);
    checkUserImpulseResponse(*first, *second);
    for (const auto& setting : bassAmpSettings)
        findParameter(*second, setting.name)->setValueNotifyingHost(setting.value);
    checkShaped(*second, "the bass amp");

    // The product's editor opens and closes, twice, without leaving anything behind.
    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(first->createEditorIfNeeded());
        check(editor != nullptr && editor->getWidth() == 975 && editor->getHeight() == 600,
              "the editor opens at 975 x 600");
    }

    second->releaseResources();
    first->releaseResources();

    // A cabinet's worth of decaying noise at 48 kHz, as long as a file's response may be.
    const juce::File irFile =
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("host-check-cabinet.wav");
    WaveFileBytes wave;
    wave.sampleRate = 48000.0;
    juce::Random random(7);
    for (int i = 0; i < 20000; ++i)
        wave.samples.push_back((2.0f * random.nextFloat() - 1.0f) * std::exp(-static_cast<float>(i) / 3000.0f));
    wave.write(irFile.getFullPathName().toStdString());
    checkRestoredCabinetsPlay(format, *types[0], irFile);
    checkOfflineRendersRepeat(format, *types[0], irFile);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cout << "usage: vst3_host_check <bundle.vst3>" << std::endl;
        return 2;
    }
    useScratchHome(); // the processor writes its banks into the documents folder
    {
        juce::ScopedJuceInitialiser_GUI juce;
        run(juce::String::fromUTF8(argv[1]));
    }
    std::cout << (getFailureCount() == 0 ? "all checks passed" : "checks failed") << std::endl;
    return getFailureCount() == 0 ? 0 : 1;
}
