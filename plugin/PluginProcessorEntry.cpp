#include "plugin/PluginProcessor.h"

const juce::String OrvoSonorumVxAudioProcessor::getName() const
{
    return "Orvo Sonorum - Tavish Orrin";
}

void OrvoSonorumVxAudioProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    units.prepare(static_cast<float>(sampleRate), maximumExpectedSamplesPerBlock);
}

void OrvoSonorumVxAudioProcessor::releaseResources() {}

void OrvoSonorumVxAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The signal chain is not in place yet: the input passes unchanged.
    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear(channel, 0, buffer.getNumSamples());
}

// Double precision is not offered to the host.
void OrvoSonorumVxAudioProcessor::processBlock(juce::AudioBuffer<double>&, juce::MidiBuffer&) {}

double OrvoSonorumVxAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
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
    return new juce::GenericAudioProcessorEditor(*this);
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
