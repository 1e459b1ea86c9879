/*
 * Checks how the processor base sizes its scratch buffers and how it uses them when a caller's
 * sample type differs from the unit's. The tests set a block size, process a short signal of known
 * values, then compare the samples and the recorded events. Setting the block size leaves events
 * of its own, so tests that compare processing events take those first. When the sample types
 * match, processing works without any prepared scratch.
 */
#include "tests/framework/RecordingUnit.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

// Brings the scratch getters into a public section, so tests can call them whatever their access
// in the base.
template <typename T>
class ScratchInspector : public RecordingUnit<T>
{
public:
    using RecordingUnit<T>::RecordingUnit;
    using RecordingUnit<T>::getInputScratchBuffer;
    using RecordingUnit<T>::getOutputScratchBuffer;
};

bool isAligned16(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % 16 == 0;
}

TEST(SpecializedAudioProcessor, BlockSizeGrowsScratchInPowersOfTwoOnly)
{
    struct Step
    {
        int blockSize;
        int capacity;
        int storedBlockSize;
        std::vector<std::string> events;
    };
    // The steps run in order on one unit, so each starts from the state the last one left. Sizes 0
    // and -1 change nothing, the repeated 600 raises no event, and going down to 100 stores the
    // new size but keeps the 1024 capacity.
    const Step steps[] = {
        { 0, 0, 0, {} },
        { -1, 0, 0, {} },
        { 300, 512, 300, { "updateBlockSize 300", "blockSizeChanged 0 300" } },
        { 400, 512, 400, { "updateBlockSize 400", "blockSizeChanged 300 400" } },
        { 600, 1024, 600, { "updateBlockSize 600", "blockSizeChanged 400 600" } },
        { 600, 1024, 600, {} },
        { 100, 1024, 100, { "updateBlockSize 100", "blockSizeChanged 600 100" } },
        { 1, 1024, 1, { "updateBlockSize 1", "blockSizeChanged 100 1" } },
    };
    ScratchInspector<double> unit;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.blockSize);
        // Kept to tell afterwards whether this step replaced the buffer.
        const double* before = unit.getOutputScratchBuffer(1);
        unit.setBlockSize(step.blockSize);
        EXPECT_EQ(unit.getScratchCapacity(), step.capacity);
        EXPECT_EQ(unit.getBlockSize(), step.storedBlockSize);
        EXPECT_EQ(unit.takeEvents(), step.events);
        if (step.capacity == 0)
            continue;
        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_TRUE(isAligned16(unit.getInputScratchBuffer(channel)));
            EXPECT_TRUE(isAligned16(unit.getOutputScratchBuffer(channel)));
        }
        // The same pointer means the buffer was kept, and only new scratch is expected to be
        // zeroed.
        if (unit.getOutputScratchBuffer(1) == before)
            continue;
        for (int i = 0; i < step.capacity; ++i)
            ASSERT_EQ(unit.getOutputScratchBuffer(1)[i], 0.0) << "new scratch not zeroed";
    }
}

TEST(SpecializedAudioProcessor, SmallestCapacitiesArePowersOfTwo)
{
    const int cases[][2] = { { 1, 1 }, { 2, 2 }, { 3, 4 }, { 512, 512 }, { 513, 1024 } };
    for (const auto& c : cases)
    {
        // A fresh unit for each case, since capacity gained from an earlier size would remain.
        RecordingUnit<float> unit;
        unit.setBlockSize(c[0]);
        EXPECT_EQ(unit.getScratchCapacity(), c[1]) << c[0];
    }
}

TEST(SpecializedAudioProcessor, ReservingBuffersGrowsTheArraysWithBuffersOfThePresentCapacity)
{
    ScratchInspector<float> unit(1, 1);
    // Reserved before any block size is set, so the array has two entries but the second has no
    // buffer yet.
    unit.reserveInputBuffers(2);
    EXPECT_EQ(unit.getNumInputScratchBuffers(), 2);
    EXPECT_EQ(unit.getInputScratchBuffer(1), nullptr);

    unit.setBlockSize(100);
    unit.reserveOutputBuffers(3);
    // Asking for fewer than are already there must not shrink the array, so the count stays 3.
    unit.reserveOutputBuffers(2);
    EXPECT_EQ(unit.getNumOutputScratchBuffers(), 3);
    for (int channel = 0; channel < 3; ++channel)
    {
        ASSERT_NE(unit.getOutputScratchBuffer(channel), nullptr);
        EXPECT_TRUE(isAligned16(unit.getOutputScratchBuffer(channel)));
        // A block size of 100 gives a capacity of 128, so index 127 is the last sample.
        EXPECT_EQ(unit.getOutputScratchBuffer(channel)[127], 0.0f);
    }
    // The input array's second entry got its buffer when the capacity grew.
    ASSERT_NE(unit.getInputScratchBuffer(1), nullptr);
    EXPECT_EQ(unit.getInputScratchBuffer(1)[127], 0.0f);
}

// More samples than the prepared block size must not run past the scratch
// buffers: the conversion works through them piece by piece.
TEST(SpecializedAudioProcessor, ConversionOfABlockLongerThanTheScratchWorksInPieces)
{
    RecordingUnit<double> unit;
    unit.setBlockSize(64);
    unit.takeEvents();

    constexpr int n = 200;
    std::vector<float> left(n), right(n), outLeft(n), outRight(n);
    for (int i = 0; i < n; ++i)
    {
        // The ramps differ from sample to sample and between the channels, so a piece written to
        // the wrong place or a swapped channel would show.
        left[i] = 0.01f * static_cast<float>(i);
        right[i] = -0.02f * static_cast<float>(i);
    }
    unit.processStereo(left.data(), right.data(), outLeft.data(), outRight.data(), n);
    // 200 samples through a scratch of 64 make three full pieces and a rest of 200 - 192 = 8.
    EXPECT_EQ(unit.takeEvents(), (std::vector<std::string>{ "stereo 64", "stereo 64", "stereo 64", "stereo 8" }));
    for (int i = 0; i < n; ++i)
    {
        // Exact equality holds because the expected value takes the same path: widened to double,
        // computed, then narrowed to float.
        ASSERT_EQ(outLeft[i], static_cast<float>(2.0 * static_cast<double>(left[i]) + 1.0)) << i;
        ASSERT_EQ(outRight[i], static_cast<float>(3.0 * static_cast<double>(right[i]) + 1.0)) << i;
    }
}

TEST(SpecializedAudioProcessor, ConversionWithoutScratchGivesSilence)
{
    struct Case
    {
        int numIn, numOut, blockSize;
    };
    // Never prepared; or prepared but without the channels the stereo shape needs.
    const Case cases[] = { { 2, 2, 0 }, { 1, 1, 64 }, { 1, 2, 64 } };
    for (const Case& c : cases)
    {
        RecordingUnit<float> unit(c.numIn, c.numOut);
        unit.setBlockSize(c.blockSize);
        unit.takeEvents();
        double left[16], right[16], outLeft[16], outRight[16];
        // The outputs start at 1.0, so zeros afterwards prove that silence was written and the
        // buffers were not just left alone.
        for (int i = 0; i < 16; ++i)
            left[i] = right[i] = outLeft[i] = outRight[i] = 1.0;
        unit.processStereo(left, right, outLeft, outRight, 16);
        // No event means the unit's own stereo loop was never entered.
        EXPECT_TRUE(unit.takeEvents().empty());
        for (int i = 0; i < 16; ++i)
        {
            ASSERT_EQ(outLeft[i], 0.0);
            ASSERT_EQ(outRight[i], 0.0);
        }
    }
}

TEST(SpecializedAudioProcessor, NativeTypeNeedsNoScratch)
{
    RecordingUnit<float> unit(1, 1);
    float block[4] = { 1, 2, 3, 4 };
    // No block size has been set, and input and output are the same buffer. The last sample
    // becomes 2 * 4 + 1 = 9.
    unit.processMono(block, block, 4);
    EXPECT_EQ(block[3], 9.0f);
}

TEST(SpecializedAudioProcessor, ConversionReachesTheEffectiveStatesEntries)
{
    RecordingUnit<float> unit;
    unit.setBlockSize(8);
    unit.setOverrideProcessingState(Vantor::AudioProcessor::Muted, true);
    double in[2] = { 1, 2 }, out[2] = { 5, 5 };
    // The doubles have to be converted for this float unit. Unmuted, the input 1 would give 3 and
    // -3; the muted override must replace the fives with zeros instead.
    unit.processMonoToStereo(in, out, out + 1, 1);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 0.0);
}

} // namespace
