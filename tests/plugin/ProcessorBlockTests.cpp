#include "tests/plugin/ProcessorTestSupport.h"

#include <cmath>

TEST_F(ProcessorFixture, TellsTheHostTheOversamplersDelayAtEveryRate)
{
    EXPECT_EQ(processor->getLatencySamples(), 7);

    const struct
    {
        double rate;
        int latency;
    } cases[] = { { 44100.0, 7 }, { 48000.0, 7 }, { 96000.0, 5 }, { 192000.0, 0 }, { 48000.0, 7 } };
    for (const auto& c : cases)
    {
        processor->prepareToPlay(c.rate, 256);
        EXPECT_EQ(processor->getLatencySamples(), c.latency) << c.rate;
    }
}

TEST_F(ProcessorFixture, RunsTheChainOnHostBlocksOfAnyLengthAndRouting)
{
    processor->enableAllBuses();
    processor->prepareToPlay(48000.0, 128);

    juce::MidiBuffer midi;
    for (const float routing : { 0.0f, 0.5f, 1.0f })
    {
        setFromHost(ProcessorParameters::routing, routing);
        float peak = 0.0f;
        for (const int numSamples : { 128, 0, 300, 17 })
        {
            juce::AudioBuffer<float> buffer(2, numSamples);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < numSamples; ++i)
                    buffer.setSample(channel, i, 0.3f * std::sin(0.05f * static_cast<float>(i)));
            processor->processBlock(buffer, midi);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < numSamples; ++i)
                {
                    ASSERT_TRUE(std::isfinite(buffer.getSample(channel, i))) << routing;
                    peak = std::max(peak, std::abs(buffer.getSample(channel, i)));
                }
        }
        EXPECT_GT(peak, 1.0e-3f) << routing;
    }
}
