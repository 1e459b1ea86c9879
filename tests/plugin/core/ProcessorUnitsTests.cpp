/*
 * Checks the real units as ProcessorUnits sets them up: what normalized values mean in plain
 * units, which values are fixed at construction, and at which rate each part runs. Most of it
 * reads a freshly built set; the last test sends a new rate and block size through ProcessingBlock
 * and looks for them in the units and meters.
 */
#include "plugin/core/ProcessingBlock.h"
#include "plugin/core/ProcessorUnits.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ProcessorUnits, HostValuesMeanTheNarrowedUnitRanges)
{
    ProcessorUnits units;
    // Each row gives a normalized value to set and the plain value it must read back as. Gate
    // parameter 1, for example, reads -90 at 0 and 0 at 1.
    const struct
    {
        Vantor::ProgrammableComponent& unit;
        int index;
        float value;
        float plain;
    } cases[] = {
        { units.noiseGateLeft, 1, 0.0f, -90.0f }, { units.noiseGateRight, 1, 1.0f, 0.0f },
        { units.delays[0], 1, 0.0f, 1.0f },       { units.delays[2], 1, 1.0f, 2000.0f },
        { units.reverbs[1], 2, 0.5f, 0.25f },
    };
    for (const auto& c : cases)
    {
        c.unit.setParameterValue(c.index, c.value);
        EXPECT_FLOAT_EQ(c.unit.getParameterPlainValue(c.index), c.plain) << c.index << " at " << c.value;
    }
}

TEST(ProcessorUnits, FixesTheValuesNoParameterReaches)
{
    ProcessorUnits units;
    for (Vantor::NoiseGate* gate : { &units.noiseGateLeft, &units.noiseGateRight })
    {
        EXPECT_EQ(gate->getParameterValue(1), 0.0f);
        EXPECT_NEAR(gate->getParameterPlainValue(2), 5.0f, 1e-4);
        EXPECT_NEAR(gate->getParameterPlainValue(3), 10.0f, 1e-4);
        // Here the saved and the running value agree, whereas the delays below hold two different
        // ones.
        EXPECT_EQ(gate->getParameterSavedValue(2), gate->getParameterValue(2));
    }
    for (auto& reverb : units.reverbs)
    {
        EXPECT_EQ(reverb.getParameterValue(0), 0.0f);
        EXPECT_EQ(reverb.getProcessingState(), Vantor::AudioProcessor::Bypassed);
        EXPECT_EQ(reverb.getParameterValue(5), 0.75f);
        EXPECT_FLOAT_EQ(reverb.getParameterPlainValue(1), 1.5f);
        EXPECT_EQ(reverb.getParameterSavedValue(1), 1.0f);
    }
    for (auto& delay : units.delays)
    {
        // The default changes; the running value does not.
        EXPECT_EQ(delay.getParameterSavedValue(0), 0.0f);
        EXPECT_EQ(delay.getParameterValue(0), 1.0f);
    }
}

TEST(ProcessorUnits, AmpSimulatorsRunAtTheOversampledRate)
{
    ProcessorUnits units;
    // ASSERT ends the test here if the count is wrong, before the simulators are fetched by index.
    ASSERT_EQ(units.oversampler.getProcessors().size(), 2);
    EXPECT_EQ(units.oversampler.getOversamplingFactor(), 8);
    // Eight times 44100 is 352800; the cabinet stays at the plain rate.
    EXPECT_EQ(units.getAmpSimulator(0).getSampleRate(), 352800.0f);
    EXPECT_EQ(units.getAmpSimulator(1).getSampleRate(), 352800.0f);
    EXPECT_EQ(units.cabinetRight.getSampleRate(), 44100.0f);
    // This is 1 - exp(-1000 / (500 * 44100)) worked out in float. Floats just below 1 lie 2^-24
    // apart, so the result is 761 such steps, 4.5359134e-5, where the exact value is nearer
    // 4.53504e-5.
    EXPECT_FLOAT_EQ(units.inputMeterLeft.getCoefficient(), 4.5359134e-5f);
    EXPECT_EQ(units.outputMeterRight.getState(), 0.0f);
}

TEST(ProcessorUnits, PrepareReachesEveryUnitAndTheMeters)
{
    ProcessorUnits units;
    // The block is a temporary; what it prepares are the units, which live on.
    ProcessingBlock(ProcessingBlockUnits::of(units)).prepare(48000.0, 256);
    EXPECT_EQ(units.tuner.getSampleRate(), 48000.0f);
    EXPECT_EQ(units.reverbs[2].getBlockSize(), 256);
    EXPECT_EQ(units.cabinetLeft.getSampleRate(), 48000.0f);
    EXPECT_EQ(units.getAmpSimulator(1).getSampleRate(),
              48000.0f * static_cast<float>(units.oversampler.getOversamplingFactor()));
    EXPECT_FLOAT_EQ(units.outputMeterLeft.getCoefficient(), 1.0f - std::exp(-1000.0f / (500.0f * 48000.0f)));
}
