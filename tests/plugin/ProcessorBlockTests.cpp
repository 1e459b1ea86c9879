/*
 * Runs the whole processor as a host would: set parameters, prepare, then pass blocks through
 * processBlock and inspect what comes out. The tests cover the latency reported at different
 * sample rates, blocks of unexpected length, and the tempo the delays take from the play head.
 * Tempo is checked after a processed block.
 */
#include "tests/plugin/ProcessorTestSupport.h"
#include "plugin/core/ProcessorParameters.h"

#include <cmath>

using namespace ProcessorParameters;

TEST_F(ProcessorFixture, TellsTheHostTheOversamplersDelayAtEveryRate)
{
    EXPECT_EQ(processor->getLatencySamples(), 7);

    const struct
    {
        double rate;
        // 48000 comes again after 192000, so the latency must also return from 0 to 7 and not
        // stick at an earlier value.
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
        // The processor was prepared for 128 samples: 0 is an empty block, 300 exceeds the
        // prepared size and 17 is a short, odd one.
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
        // The peak covers all block lengths of one routing, so a routing that gives only silence
        // fails here.
        EXPECT_GT(peak, 1.0e-3f) << routing;
    }
}

namespace
{
struct FixedTempoPlayHead : juce::AudioPlayHead
{
    // Only the tempo is filled in; the other position fields stay unset.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setBpm(bpm);
        return position;
    }

    double bpm = 120.0;
};
} // namespace

TEST_F(ProcessorFixture, TheDelaysFollowTheHostTempoOnlyWhileSynced)
{
    processor->enableAllBuses();
    processor->prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    // A reference to the live units, so later checks see the tempo as it is then.
    auto& delays = processor->getUnits().delays;
    const auto tempoOfEveryDelay = [&](float expected)
    {
        for (const auto& delay : delays)
            EXPECT_EQ(delay.getTempo(), expected);
    };

    // No play head: the delays keep their tempo.
    setFromHost(delayBpmSync, 1.0f);
    processor->processBlock(buffer, midi);
    tempoOfEveryDelay(120.0f);

    FixedTempoPlayHead playHead;
    playHead.bpm = 93.0;
    processor->setPlayHead(&playHead);

    setFromHost(delayBpmSync, 0.2f);
    // 0.2 still counts as off, so the 93 bpm now on offer is ignored; 0.5 below is enough to
    // switch sync on.
    processor->processBlock(buffer, midi);
    tempoOfEveryDelay(120.0f);

    setFromHost(delayBpmSync, 0.5f);
    processor->processBlock(buffer, midi);
    tempoOfEveryDelay(93.0f);

    // Sync off again: a new host tempo is not taken.
    playHead.bpm = 140.0;
    setFromHost(delayBpmSync, 0.0f);
    processor->processBlock(buffer, midi);
    // The delays keep the last synced tempo: neither the new 140 nor the initial 120.
    tempoOfEveryDelay(93.0f);

    // The play head is a local, while the processor belongs to the fixture and outlives it, so the
    // pointer is cleared before the test body ends.
    processor->setPlayHead(nullptr);
}
