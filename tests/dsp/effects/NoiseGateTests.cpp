#include "dsp/effects/NoiseGate.h"
#include "tests/SignalHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Vantor::AudioProcessor;
using Vantor::NoiseGate;

namespace
{
enum
{
    status,
    threshold,
    attack,
    decay
};

// A gate prepared for blocks of 512 samples at 44.1 kHz, with threshold, attack and release set.
struct GateRig
{
    explicit GateRig(float thresholdDb = -90.0f, float attackMs = 5.0f, float decayMs = 10.0f)
    {
        gate.setBlockSize(512);
        gate.setParameterPlainValue(threshold, thresholdDb);
        gate.setParameterPlainValue(attack, attackMs);
        gate.setParameterPlainValue(decay, decayMs);
        gate.reset();
    }

    std::vector<double> run(std::vector<double> samples)
    {
        gate.processMono(samples.data(), samples.data(), static_cast<int>(samples.size()));
        return samples;
    }

    NoiseGate gate{ "Noise Gate", 44100.0f };
};
} // namespace

TEST(NoiseGate, ParametersMapToDecibelsAndMilliseconds)
{
    NoiseGate gate("Noise Gate", 44100.0f);
    const struct
    {
        int index;
        float normalised;
        float plain;
    } cases[] = {
        { threshold, 0.4f, -54.0f }, { threshold, 0.0f, -90.0f }, { threshold, 1.0f, 0.0f },
        { attack, 0.1f, 5.009f },    { attack, 0.0f, 0.01f },     { attack, 1.0f, 50.0f },
        { decay, 0.25f, 50.75f },    { decay, 0.0f, 1.0f },       { decay, 1.0f, 200.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(gate.getParameterRange(c.index).toPlain(c.normalised), c.plain, 1e-4f) << c.index;
    // The first row of each parameter is its default.
    EXPECT_EQ(gate.getParameterSavedValue(threshold), 0.4f);
    EXPECT_EQ(gate.getParameterSavedValue(attack), 0.1f);
    EXPECT_EQ(gate.getParameterSavedValue(decay), 0.25f);

    // Until a parameter changes, the gate keeps its own start values.
    EXPECT_EQ(gate.getGate().getThreshold(), 0.0);
    EXPECT_EQ(gate.getGate().getAttackTime(), 10.0);
    EXPECT_EQ(gate.getGate().getReleaseTime(), 100.0);

    gate.setParameterValue(threshold, 0.4f);
    EXPECT_NEAR(gate.getGate().getThreshold(), -54.0, 1e-4);
    EXPECT_NEAR(gate.getGate().getThresholdGain(), std::pow(10.0, -54.0 / 20.0), 1e-9);
}

TEST(NoiseGate, OpensOnlyStrictlyAboveTheThreshold)
{
    // 0.5 stays under -6 dB (0.501); a magnitude equal to the threshold gain also counts as under.
    GateRig under(-6.0f);
    for (const double y : under.run(std::vector<double>(64, 0.5)))
        EXPECT_EQ(y, 0.0);

    GateRig equal(-6.0f);
    const double thresholdGain = equal.gate.getGate().getThresholdGain();
    for (const double y : equal.run(std::vector<double>(64, -thresholdGain)))
        EXPECT_EQ(y, 0.0);

    // Just above: the first sample after a reset gets the attack coefficient as its gain.
    GateRig above(-6.0f);
    const double x = std::nextafter(thresholdGain, 1.0);
    const double attackCoefficient = 1.0 - std::exp(-1000.0 / (44100.0 * above.gate.getGate().getAttackTime()));
    EXPECT_DOUBLE_EQ(above.run({ x })[0], attackCoefficient * x);
}

TEST(NoiseGate, AttacksOnASignalAndReleasesAfterIt)
{
    GateRig rig(-90.0f, 5.0f, 10.0f);
    const std::vector<double> tone = sineWave(0.1, 220.0, 44100.0, 4410);
    std::vector<double> out;
    for (size_t start = 0; start < tone.size(); start += 441)
    {
        const auto piece = rig.run(std::vector<double>(tone.begin() + static_cast<long>(start),
                                                       tone.begin() + static_cast<long>(start) + 441));
        out.insert(out.end(), piece.begin(), piece.end());
    }
    // Open after many attack times: the output is the input.
    EXPECT_NEAR(out.back(), tone.back(), 1e-6);
    const double openGain = rig.gate.getGate().getGain();

    // Silence: the gain falls by (1 - release coefficient) per sample.
    const double release = 1.0 - std::exp(-1000.0 / (44100.0 * rig.gate.getGate().getReleaseTime()));
    rig.run(std::vector<double>(100, 0.0));
    EXPECT_NEAR(rig.gate.getGate().getGain(), openGain * std::pow(1.0 - release, 100), 1e-12);
}

TEST(NoiseGate, RateChangesKeepTheTimes)
{
    GateRig rig(-90.0f, 5.0f, 10.0f);
    rig.run(std::vector<double>(100, 0.2));
    const double gain = rig.gate.getGate().getGain();
    const double attackMs = rig.gate.getGate().getAttackTime();
    rig.gate.setSampleRate(96000.0f);
    EXPECT_EQ(rig.gate.getGate().getAttackTime(), attackMs);
    EXPECT_EQ(rig.gate.getGate().getGain(), gain);
    // The first sample after a reset now rises by the 96 kHz attack coefficient.
    rig.gate.reset();
    const double expected = 1.0 - std::exp(-1000.0 / (96000.0 * attackMs));
    EXPECT_DOUBLE_EQ(rig.run({ 1.0 })[0], expected);
}

TEST(NoiseGate, StatusSwitchesBetweenActiveAndBypassed)
{
    const struct
    {
        float value;
        int state;
    } cases[] = { { 0.49f, AudioProcessor::Bypassed },
                  { 0.5f, AudioProcessor::Active },
                  { 0.0f, AudioProcessor::Bypassed },
                  { NAN, AudioProcessor::Bypassed },
                  { 1.0f, AudioProcessor::Active } };
    NoiseGate gate("Noise Gate", 44100.0f);
    for (const auto& c : cases)
    {
        gate.setParameterValue(status, c.value);
        EXPECT_EQ(gate.getProcessingState(), c.state) << c.value;
    }

    // Bypassed from the start, the input passes unchanged.
    GateRig rig(0.0f);
    rig.gate.setParameterValue(status, 0.0f);
    EXPECT_EQ(rig.run({ 0.25, -0.5 }), (std::vector<double>{ 0.25, -0.5 }));
}
