// Counts heap allocations made on the calling thread while the effect units process, with every
// parameter changing between blocks: their audio side never allocates.

#include "dsp/effects/GuitarTuner.h"
#include "dsp/effects/NoiseGate.h"
#include "tests/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Runs blocks of 512 samples in every shape the chain uses; before each block one parameter of
// the unit takes the next value of a sweep. Answers the allocations counted while processing.
long countWhileAutomating(Vantor::ProgrammableSpecializedAudioProcessor<double>& unit)
{
    unit.setBlockSize(512);
    unit.setSampleRate(48000.0f);
    unit.reset();
    std::vector<double> left(512), right(512);
    std::vector<float> floats(512);
    long total = 0;
    int block = 0;
    for (const float value : { 0.9f, 0.1f, 1.0f, 0.0f, 0.6f, 1.0f })
        for (int index = 0; index < unit.getNumParameters(); ++index, ++block)
        {
            unit.setParameterValue(index, value);
            for (size_t i = 0; i < left.size(); ++i)
                left[i] = right[i] = 0.4 * std::sin(0.01 * (double)(block * 512 + (int)i));
            for (size_t i = 0; i < floats.size(); ++i)
                floats[i] = (float)left[i];
            AllocationCounter counter;
            unit.processMono(left.data(), left.data(), 512);
            if (unit.getNumInputs() == 2)
            {
                unit.processMonoToStereo2(left.data(), left.data(), right.data(), 512);
                unit.processStereo1(left.data(), right.data(), left.data(), right.data(), 512);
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
}
