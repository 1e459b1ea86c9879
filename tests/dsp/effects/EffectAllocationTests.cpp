// Counts heap allocations made on the calling thread while the effect units process, with every
// parameter changing between blocks: their audio side never allocates.

#include "dsp/effects/GuitarTuner.h"
#include "dsp/effects/LongPlateReverb.h"
#include "dsp/effects/NoiseGate.h"
#include "dsp/effects/PingPongDelayEffect.h"
#include "tests/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Runs blocks of 512 samples in every shape the chain uses; before each block one parameter of
// the unit takes the next value of a sweep, and the tempo moves between 1 and 140 BPM. Answers
// the allocations counted while processing.
long countWhileAutomating(Vantor::ProgrammableSpecializedAudioProcessor<double>& unit)
{
    unit.prepare(48000.0f, 512);
    unit.reset();
    std::vector<double> left(512), right(512);
    std::vector<float> floats(512);
    long total = 0;
    int block = 0;
    for (const float value : { 0.9f, 0.1f, 1.0f, 0.0f, 0.6f, 1.0f })
        for (int index = 0; index < unit.getNumParameters(); ++index, ++block)
        {
            unit.setParameterValue(index, value);
            unit.setTempo(block % 3 == 0 ? 1.0f : 140.0f);
            for (size_t i = 0; i < left.size(); ++i)
                left[i] = right[i] = 0.4 * std::sin(0.01 * static_cast<double>(block * 512 + static_cast<int>(i)));
            for (size_t i = 0; i < floats.size(); ++i)
                floats[i] = static_cast<float>(left[i]);
            AllocationCounter counter;
            unit.processMono(left.data(), left.data(), 512);
            if (unit.getNumInputs() == 2)
            {
                unit.processMonoToStereo(left.data(), left.data(), right.data(), 512);
                unit.processStereo(left.data(), right.data(), left.data(), right.data(), 512);
            }
            unit.processMono(floats.data(), floats.data(), 512);
            total += counter.count();
        }
    return total;
}
} // namespace

TEST(EffectAllocation, ProcessingAllocatesNothingWhateverTheParametersDo)
{
    Vantor::NoiseGate gate("Noise Gate", 44100.0f);
    EXPECT_EQ(countWhileAutomating(gate), 0);
    Vantor::GuitarTuner tuner("Guitar Tuner", 44100.0f);
    EXPECT_EQ(countWhileAutomating(tuner), 0);
    Vantor::PingPongDelayEffect<double> delay("Ping Pong Delay", 8, 0.01f, 1000.0f, 44100.0f);
    delay.setParameterValue(Vantor::PingPongDelayEffect<double>::tailSpillover, 1.0f);
    EXPECT_EQ(countWhileAutomating(delay), 0);
    Vantor::LongPlateReverb reverb("Long Plate Reverb", 44100.0f);
    EXPECT_EQ(countWhileAutomating(reverb), 0);
}
