#include "plugin/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "plugin/core/ChainTail.h"

const juce::String OrvoSonorumVxAudioProcessor::getName() const
{
    return "Orvo Sonorum - Tavish Orrin";
}

void OrvoSonorumVxAudioProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The host is told the chain's true delay: the oversampler's, at the host rate.
    const int latency = processingBlock.prepare(sampleRate, maximumExpectedSamplesPerBlock);
    setLatencySamples(latency);
    hostBypass.prepare(sampleRate, latency, processingBlock.getPreparedBlockSize());
}

void OrvoSonorumVxAudioProcessor::releaseResources() {}

// Ardour 7.3 asks a mono track with strict I/O for a mono output and still passes two channels,
// which JUCE's VST3 wrapper answers with silence. JUCE replaces a refused layout with the nearest
// one offered, which would be mono in and out, so no layout has a mono output: the buses stay
// stereo and the host takes the left output. A mono input is what a host asks of a mono track
// that keeps a stereo output.
bool OrvoSonorumVxAudioProcessor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    const auto input = layout.getMainInputChannelSet();
    const auto output = layout.getMainOutputChannelSet();
    const bool inputSupported =
        input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono() || input.isDisabled();
    return inputSupported && (output == juce::AudioChannelSet::stereo() || output.isDisabled());
}

void OrvoSonorumVxAudioProcessor::reset()
{
    processingBlock.reset();
}

void OrvoSonorumVxAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    runBlock(buffer, false);
}

void OrvoSonorumVxAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    runBlock(buffer, true);
}

void OrvoSonorumVxAudioProcessor::runBlock(juce::AudioBuffer<float>& buffer, bool bypassed)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    if (!buffer.hasBeenCleared())
        for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
            buffer.clear(channel, 0, numSamples);

    runPendingSwitches();
    // No one listens live: the changes that reached this block are rendered for it, here, so that
    // an offline render is the same every time.
    if (isNonRealtime())
        applier.runDeferredWork();

    ProcessingBlock::Controls controls;
    controls.inputGain = applier.getInputGain();
    controls.outputGain = applier.getOutputGain();
    controls.routing = getHostParameter(ProcessorParameters::routing).get();
    controls.monoInput = getTotalNumInputChannels() < 2;

    auto* playHead = getPlayHead();
    if (playHead != nullptr && getHostParameter(ProcessorParameters::delayBpmSync).get() >= 0.5f)
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm())
                controls.hostTempo = *bpm;

    const int numChannels = buffer.getNumChannels();
    hostBypass.process(processingBlock, controls, numChannels > 0 ? buffer.getWritePointer(0) : nullptr,
                       numChannels > 1 ? buffer.getWritePointer(1) : nullptr, getTotalNumInputChannels(),
                       getTotalNumOutputChannels(), numSamples, bypassed);
}

// Double precision is not offered to the host.
void OrvoSonorumVxAudioProcessor::processBlock(juce::AudioBuffer<double>&, juce::MidiBuffer&) {}

double OrvoSonorumVxAudioProcessor::getTailLengthSeconds() const
{
    std::array<float, ProcessorParameters::count> values{};
    for (int i = 0; i < ProcessorParameters::count; ++i)
        values[static_cast<size_t>(i)] = hostParameters[static_cast<size_t>(i)]->get();
    return ChainTail::seconds(values, processingBlock.getHostTempo(), units);
}

bool OrvoSonorumVxAudioProcessor::acceptsMidi() const
{
    return false;
}

bool OrvoSonorumVxAudioProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* OrvoSonorumVxAudioProcessor::createEditor()
{
    auto* editor = new OrvoSonorumVxAudioProcessorEditor(*this);
    editor->startTimerHz(30);
    return editor;
}

bool OrvoSonorumVxAudioProcessor::hasEditor() const
{
    return true;
}

// The host sees one placeholder program; the real programs live in the banks.
int OrvoSonorumVxAudioProcessor::getNumPrograms()
{
    return 1;
}

int OrvoSonorumVxAudioProcessor::getCurrentProgram()
{
    return 0;
}

void OrvoSonorumVxAudioProcessor::setCurrentProgram(int) {}

const juce::String OrvoSonorumVxAudioProcessor::getProgramName(int)
{
    return "Default";
}

void OrvoSonorumVxAudioProcessor::changeProgramName(int, const juce::String&) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvoSonorumVxAudioProcessor();
}
