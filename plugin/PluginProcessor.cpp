/*
 * Gives the host a processor with one stereo input and one stereo output that passes audio through
 * unchanged. It registers no parameters, and its state callbacks neither write nor read anything.
 */
#include <juce_audio_processors/juce_audio_processors.h>

class OrvoSonorumVxAudioProcessor : public juce::AudioProcessor
{
public:
    OrvoSonorumVxAudioProcessor()
        : AudioProcessor(BusesProperties().withInput("Input", juce::AudioChannelSet::stereo())
                                          .withOutput("Output", juce::AudioChannelSet::stereo())) {}
    const juce::String getName() const override { return "x"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    // JUCE hands input and output over in the same buffer, so leaving it untouched passes the
    // input on.
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    // The caller takes ownership of the editor, which keeps a reference to this processor and must
    // go first.
    juce::AudioProcessorEditor* createEditor() override { return new juce::GenericAudioProcessorEditor(*this); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};

// JUCE's plug-in wrapper calls this for each instance and owns the result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new OrvoSonorumVxAudioProcessor(); }
