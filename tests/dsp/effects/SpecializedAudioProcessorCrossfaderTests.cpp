/*
 * Checks the crossfader for whole processing units, which presents itself as a single unit with
 * the name, parameters and metadata of the two it holds. Values are offered to it and accepted or
 * refused as the current unit decides. A crossfaded parameter is then kept back until a block is
 * processed and faded in on the next unit, while other parameters, metadata, sample rate, block
 * size and processing state go to both units. The fixture keeps pointers to the two units to see
 * which one is sounding and what each received.
 */
#include "dsp/effects/SpecializedAudioProcessorCrossfader.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// y = 4 "Gain" x + "Offset" in the mono shape; left and right scaled by 4 "Gain" in the
// stereo shape. Metadata "Colour" accepts only text.
class GainUnit : public Vantor::ProgrammableSpecializedAudioProcessor<float>
{
public:
    explicit GainUnit(float rate = 44100.0f) : ProgrammableSpecializedAudioProcessor<float>("Gain Unit", 2, 2, 2, rate)
    {
        // With a maximum of 4 the default 0.25 is a plain gain of 1, so a fresh unit passes its
        // input unchanged.
        Vantor::ParameterRange range;
        range.max = 4.0f;
        defineParameter(0, "Gain", 0.25f, range);
        defineParameter(1, "Offset", 0.0f, Vantor::ParameterRange());
        defineMetadata("Colour", Vantor::String("red"));
    }

    int resets = 0;
    // The last text delivered through metadataChanged, which shows that a unit was notified and
    // not just that the value was stored.
    Vantor::String colour;

protected:
    using ProgrammableSpecializedAudioProcessor<float>::processMonoImpl;
    using ProgrammableSpecializedAudioProcessor<float>::processStereo1Impl;

    // Refuses values above 1 for either parameter, which gives the tests a change that the unit
    // itself turns down.
    bool acceptParameterChange(int, float value) override { return value <= 1.0f; }
    Vantor::Result validateMetadata(const Vantor::String&, const Vantor::Variant& value) override
    {
        return value.isString() ? Vantor::Result::ok() : Vantor::Result::fail("not a colour");
    }
    void metadataChanged(const Vantor::String&, const Vantor::Variant& value) override { colour = value.getString(); }
    void resetState() override { ++resets; }

    void processMonoImpl(const float* in, float* out, int n) override
    {
        // Gain is read as the plain value, up to 4, and Offset as the stored value; the expected
        // outputs rest on this difference.
        const float gain = getParameterPlainValue(0), offset = getParameterValue(1);
        for (int i = 0; i < n; ++i)
            out[i] = gain * in[i] + offset;
    }
    void processStereo1Impl(const float* inL, const float* inR, float* outL, float* outR, int n) override
    {
        const float gain = getParameterPlainValue(0);
        for (int i = 0; i < n; ++i)
        {
            // Both inputs are read before either output is written, so a call may pass the same
            // buffers as input and output.
            const float l = inL[i], r = inR[i];
            outL[i] = gain * l;
            outR[i] = gain * r;
        }
    }
};

class UnitCrossfader : public ::testing::Test
{
protected:
    UnitCrossfader()
    {
        auto first = std::make_unique<GainUnit>();
        auto second = std::make_unique<GainUnit>();
        // The pointers must be taken before the moves below, which leave first and second null.
        // They do not own the units and are valid only while crossfader lives.
        firstUnit = first.get();
        secondUnit = second.get();
        crossfader = std::make_unique<Vantor::SpecializedAudioProcessorCrossfader<float>>(std::move(first),
                                                                                          std::move(second), 10.0f, 0);
        // Only parameter 0 fades; parameter 1 stays unregistered so that the tests can compare
        // both paths.
        crossfader->addCrossfadedParameter(0);
        crossfader->setBlockSize(512);
    }

    std::vector<float> processOnes(int n)
    {
        std::vector<float> block(static_cast<size_t>(n), 1.0f);
        crossfader->processMono(block.data(), block.data(), n);
        return block;
    }

    // The static_cast is unchecked and holds because the fixture puts in nothing but GainUnit
    // objects.
    GainUnit& current() { return static_cast<GainUnit&>(crossfader->getCurrentUnit()); }
    GainUnit& next() { return static_cast<GainUnit&>(crossfader->getNextUnit()); }

    GainUnit* firstUnit;
    GainUnit* secondUnit;
    std::unique_ptr<Vantor::SpecializedAudioProcessorCrossfader<float>> crossfader;
};
} // namespace

TEST_F(UnitCrossfader, PresentsTheUnitsParametersAndMetadata)
{
    EXPECT_EQ(crossfader->getName(), Vantor::String("Gain Unit"));
    ASSERT_EQ(crossfader->getNumParameters(), 2);
    EXPECT_EQ(crossfader->getParameter(0).name, Vantor::String("Gain"));
    EXPECT_EQ(crossfader->getParameterSavedValue(0), 0.25f);
    EXPECT_EQ(crossfader->getParameterRange(0).max, 4.0f);
    EXPECT_EQ(crossfader->getMetadata("Colour"), Vantor::Variant(Vantor::String("red")));
    EXPECT_EQ(firstUnit->colour, Vantor::String("red")) << "every value was sent to both units once";
    EXPECT_EQ(secondUnit->colour, Vantor::String("red"));
    EXPECT_EQ(&crossfader->getCurrentUnit(), firstUnit);

    // A value of 2 breaks the unit's limit of 1, and the crossfader must report the refusal to its
    // caller.
    EXPECT_FALSE(crossfader->setParameterValue(1, 2.0f)) << "the current unit's verdict";
    EXPECT_FALSE(crossfader->setMetadata("Colour", 3).wasOk());
    EXPECT_TRUE(crossfader->setMetadata("Colour", Vantor::String("blue")).wasOk());
    EXPECT_EQ(firstUnit->colour, Vantor::String("blue"));
    EXPECT_EQ(secondUnit->colour, Vantor::String("blue"));
}

TEST_F(UnitCrossfader, FadesACrossfadedParameterAndSwapsTheUnits)
{
    EXPECT_EQ(crossfader->getFadeLength(), 441);
    EXPECT_EQ(processOnes(1)[0], 1.0f);
    // The plain gain is to go from 1 to 3, but firstUnit keeps 0.25 until a block is processed.
    crossfader->setParameterValue(0, 0.75f);
    EXPECT_EQ(firstUnit->getParameterValue(0), 0.25f) << "handed over, not set";
    crossfader->setParameterValue(1, 0.5f);
    EXPECT_EQ(firstUnit->getParameterValue(1), 0.5f) << "not crossfaded: both at once";
    EXPECT_EQ(secondUnit->getParameterValue(1), 0.5f);

    const std::vector<float> out = processOnes(512);
    // Both units already have the offset 0.5, so the fade runs from 1 + 0.5 to 3 + 0.5 and only
    // the gain part moves. Sample 300 is 1.5 + 2 * 300 / 441, about 2.86, and sample 500 lies
    // beyond the 441 samples of the fade.
    EXPECT_EQ(out[0], 1.5f);
    EXPECT_NEAR(out[300], 1.5f + 2.0f * 300.0f / 441.0f, 1e-5f);
    EXPECT_EQ(out[500], 3.5f);
    EXPECT_FALSE(crossfader->isFading());
    // Comparing addresses proves that the units changed roles, which equal values alone could not
    // show.
    EXPECT_EQ(&crossfader->getCurrentUnit(), secondUnit);
    EXPECT_EQ(firstUnit->getParameterValue(0), 0.75f) << "the silent unit caught up";
    EXPECT_GE(firstUnit->resets, 1);
    EXPECT_EQ(processOnes(2), std::vector<float>(2, 3.5f));
}

TEST_F(UnitCrossfader, StatesRatesAndStereoShapesReachBothUnits)
{
    crossfader->setSampleRate(96000.0f);
    EXPECT_EQ(firstUnit->getSampleRate(), 96000.0f);
    EXPECT_EQ(secondUnit->getSampleRate(), 96000.0f);
    EXPECT_EQ(crossfader->getFadeLength(), 960);
    EXPECT_EQ(secondUnit->getBlockSize(), 512);

    crossfader->setParameterValue(0, 0.5f);
    // Opposite signs keep the channels apart. The gain fades from 1 to 2 over 960 samples, so
    // sample 480 has weight 0.5 and reads 1.5 or -1.5, and the block ends with the fade still
    // running.
    std::vector<float> left(512, 1.0f), right(512, -1.0f);
    crossfader->processStereo1(left.data(), right.data(), left.data(), right.data(), 512);
    EXPECT_EQ(left[0], 1.0f);
    EXPECT_EQ(right[0], -1.0f);
    EXPECT_NEAR(left[480], 1.5f, 1e-5f);
    EXPECT_NEAR(right[480], -1.5f, 1e-5f);
    EXPECT_TRUE(crossfader->isFading());
    crossfader->reset();
    EXPECT_EQ(crossfader->getFadePosition(), 0);
    EXPECT_TRUE(crossfader->isFading());

    crossfader->setProcessingState(Vantor::AudioProcessor::Bypassed);
    EXPECT_EQ(firstUnit->getProcessingState(), Vantor::AudioProcessor::Bypassed);
    EXPECT_EQ(secondUnit->getProcessingState(), Vantor::AudioProcessor::Bypassed);
    // The fade is still pending here, yet bypassed processing must return the ones unchanged.
    EXPECT_EQ(processOnes(4), std::vector<float>(4, 1.0f));
}
