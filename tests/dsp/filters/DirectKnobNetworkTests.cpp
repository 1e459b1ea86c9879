#include "dsp/filters/DirectKnobNetwork.h"
#include "dsp/filters/ParametricIIRFilter.h"
#include "foundation/MathConstants.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace Vantor;

namespace
{
// A second-order band-pass whose knob moves its centre over a decade and its gain with it, so that
// every coefficient depends on the knob.
class KnobBandPass final : public ParametricIIRFilter<double, 2, 1, TDFII, 0>
{
public:
    explicit KnobBandPass(float rate) : ParametricIIRFilter<double, 2, 1, TDFII, 0>(rate) { announceParameters(); }

    void computeCoefficients() override
    {
        const double w = 2.0 * Vantor::pi<double> * 100.0 * std::pow(10.0, static_cast<double>(parameters[0]));
        analogDenominator = { w * w, w / 0.7, 1.0 };
        analogNumerator = { 0.0, (1.0 + parameters[0]) * w, 0.0 };
        updateDigitalCoefficients();
    }
};

using Network = DirectKnobNetwork<double, KnobBandPass>;

double input(int n)
{
    return std::sin(0.031 * n) + 0.3 * std::sin(0.7 * n);
}

bool runsTheSetOf(const Network& network, const KnobBandPass& reference)
{
    const auto& f = network.getFilter();
    return f.digitalNumerator == reference.digitalNumerator && f.digitalDenominator == reference.digitalDenominator &&
           f.analogNumerator == reference.analogNumerator && f.analogDenominator == reference.analogDenominator;
}
} // namespace

// The running filter changes at the next sample, all at once, and keeps its state: the output is the
// same filter's with its knob set at that sample.
TEST(DirectKnobNetwork, AKnobChangeReachesTheRunningFilterWholeAtItsNextSample)
{
    Network network(176400.0f);
    KnobBandPass reference(176400.0f), before(176400.0f), after(176400.0f);
    after.setParameter(0, 0.9f, true);

    for (int n = 0; n < 300; ++n)
        ASSERT_EQ(network.processSample(input(n)), reference.processSample(input(n)));
    EXPECT_TRUE(network.setKnob(0, 0.9f));
    EXPECT_TRUE(network.hasWaitingSet());
    EXPECT_TRUE(runsTheSetOf(network, before));
    EXPECT_EQ(network.getDesigner().getParameter(0), 0.9f);

    reference.setParameter(0, 0.9f, true);
    for (int n = 300; n < 600; ++n)
        ASSERT_EQ(network.processSample(input(n)), reference.processSample(input(n))) << n;
    EXPECT_FALSE(network.hasWaitingSet());
    EXPECT_TRUE(runsTheSetOf(network, after));
}

// A block takes the newest set before its first sample and runs it throughout, in place, with the state carried on.
TEST(DirectKnobNetwork, ABlockRunsTheSetWaitingAtItsStart)
{
    Network network(176400.0f);
    KnobBandPass reference(176400.0f);
    std::vector<double> block(256);
    int n = 0;
    for (const float knob : { 0.5f, 0.9f, 0.2f })
    {
        network.setKnob(0, knob);
        reference.setParameter(0, knob, true);
        for (int i = 0; i < static_cast<int>(block.size()); ++i)
            block[static_cast<size_t>(i)] = input(n + i);
        network.processBlock(block.data(), block.data(), static_cast<int>(block.size()));
        for (int i = 0; i < static_cast<int>(block.size()); ++i, ++n)
            ASSERT_EQ(block[(size_t)i], reference.processSample(input(n))) << knob << " " << i;
        EXPECT_FALSE(network.hasWaitingSet());
    }
}

TEST(DirectKnobNetwork, OnlyChangedCoefficientsAreHandedOverAndANonNumberCountsAsZero)
{
    Network network(176400.0f);
    EXPECT_FALSE(network.setKnob(0, 0.5f));
    EXPECT_FALSE(network.hasWaitingSet());

    KnobBandPass atZero(176400.0f);
    atZero.setParameter(0, 0.0f, true);
    EXPECT_TRUE(network.setKnob(0, NAN));
    EXPECT_EQ(network.getDesigner().getParameter(0), 0.0f);
    network.processSample(0.0);
    EXPECT_TRUE(runsTheSetOf(network, atZero));
}

// A rate change hands over the newest knobs at the new rate, also when a set still waited.
TEST(DirectKnobNetwork, ARateChangeRunsTheNewestKnobsAtTheNewRate)
{
    Network network(176400.0f);
    network.setKnob(0, 0.2f);
    network.setSampleRate(96000.0f);
    EXPECT_EQ(network.getSampleRate(), 96000.0f);
    network.processSample(0.0);

    KnobBandPass expected(96000.0f);
    expected.setParameter(0, 0.2f, true);
    EXPECT_TRUE(runsTheSetOf(network, expected));
}

// Under ThreadSanitizer this also shows that the hand-over is free of data races; every sample runs
// one whole published set.
TEST(DirectKnobNetwork, TheAudioThreadNeverRunsAMixOfTwoSets)
{
    Network network(176400.0f);
    KnobBandPass low(176400.0f), high(176400.0f), start(176400.0f);
    low.setParameter(0, 0.1f, true);
    high.setParameter(0, 0.95f, true);
    std::atomic<bool> done{ false };

    std::thread producer(
        [&]
        {
            for (int k = 0; !done.load(); ++k)
            {
                network.setKnob(0, k % 2 == 0 ? 0.1f : 0.95f);
                std::this_thread::yield();
            }
        });

    int mixed = 0;
    for (int n = 0; n < 100000; ++n)
    {
        network.processSample(input(n));
        if (!runsTheSetOf(network, low) && !runsTheSetOf(network, high) && !runsTheSetOf(network, start))
            ++mixed;
    }
    done = true;
    producer.join();
    EXPECT_EQ(mixed, 0);
}
