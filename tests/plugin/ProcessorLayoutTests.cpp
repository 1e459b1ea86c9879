/*
 * Checks which channel layouts the processor takes and what it plays when it has one input
 * channel. layoutOf builds a layout from one input and one output set. The table test only asks
 * whether a layout is supported, while the last test really sets one, prepares two processors,
 * gives them different routings and compares eight blocks of output sample for sample. Every test
 * starts from a freshly made processor, so a layout set in one cannot reach the next.
 */
#include "tests/plugin/ProcessorTestSupport.h"
#include "plugin/core/ProcessorParameters.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
juce::AudioProcessor::BusesLayout layoutOf(const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(input);
    layout.outputBuses.add(output);
    return layout;
}
} // namespace

TEST_F(ProcessorFixture, StartsWithBothStereoBusesOn)
{
    // What a host that keeps the default layout plays through.
    EXPECT_EQ(processor->getTotalNumInputChannels(), 2);
    EXPECT_EQ(processor->getTotalNumOutputChannels(), 2);
}

TEST_F(ProcessorFixture, OffersMonoOrStereoInAndStereoOut)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto off = juce::AudioChannelSet::disabled();
    // Two discrete channels are refused although stereo also has two, so a check that only counted
    // channels would fail that row.
    const struct
    {
        const char* name;
        juce::AudioChannelSet input, output;
        bool supported;
    } cases[] = {
        { "stereo in and out", stereo, stereo, true },
        { "mono in, stereo out", mono, stereo, true },
        { "input off", off, stereo, true },
        { "output off", stereo, off, true },
        { "mono in and out", mono, mono, false },
        { "stereo in, mono out", stereo, mono, false },
        { "two discrete channels in", juce::AudioChannelSet::discreteChannels(2), stereo, false },
        { "surround out", stereo, juce::AudioChannelSet::create5point1(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(processor->checkBusesLayoutSupported(layoutOf(c.input, c.output)), c.supported) << c.name;
}

// One input channel has no right signal for the dual routing's second chain: both outputs play
// what the mono chain with stereo effects plays, whatever the host left in the second channel.
TEST_F(ProcessorFixture, OneInputChannelPlaysTheDualRoutingAsTheMonoChain)
{
    // The unique_ptr takes ownership of the second processor, as the fixture does for the first.
    std::unique_ptr<OrvoSonorumVxAudioProcessor> reference(
        static_cast<OrvoSonorumVxAudioProcessor*>(createPluginFilter()));
    const auto monoIn = layoutOf(juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo());
    std::vector<std::vector<float>> outputs;
    for (auto* instance : { processor.get(), reference.get() })
    {
        ASSERT_TRUE(instance->setBusesLayout(monoIn));
        instance->prepareToPlay(48000.0, 256);
        // Routing is the only setting in which the two instances differ: 1.0 is the dual routing
        // under test, 0.5 the mono chain with stereo effects it has to match.
        instance->getHostParameter(ProcessorParameters::routing)
            .setValueNotifyingHost(instance == processor.get() ? 1.0f : 0.5f);
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        std::vector<float> samples;
        for (int block = 0; block < 8; ++block)
        {
            // processBlock writes its output into the same buffer, so both channels are filled
            // anew for each block. The second channel carries another tone, which would show in
            // the comparison if it leaked through.
            for (int i = 0; i < 256; ++i)
            {
                const float t = static_cast<float>(block * 256 + i);
                buffer.setSample(0, i, 0.25f * std::sin(0.13f * t));
                buffer.setSample(1, i, 0.5f * std::sin(0.031f * t));
            }
            instance->processBlock(buffer, midi);
            for (int channel = 0; channel < 2; ++channel)
                samples.insert(samples.end(), buffer.getReadPointer(channel), buffer.getReadPointer(channel) + 256);
        }
        outputs.push_back(samples);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    // Each block was stored as 256 left samples and then 256 right ones, so 256 to 511 is the
    // right channel of the first block. Two silent outputs would compare equal too, and this peak
    // rules that out.
    float rightPeak = 0.0f;
    for (size_t i = 256; i < 512; ++i)
        rightPeak = std::max(rightPeak, std::abs(outputs[0][i]));
    EXPECT_GT(rightPeak, 1.0e-3f);
}
