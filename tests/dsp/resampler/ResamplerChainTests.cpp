/*
 * Checks which processing stages the resampler builds for a pair of rates, and how its output is
 * sized and aligned in time. The constructor fixes the chain from the two rates and the maximal
 * input length. One group of tests turns each stage into short text and compares the joined result
 * with a table, the other runs process() and looks at the returned pointer, count and samples.
 */
#include "dsp/resampler/CDSPBlockConvolver.h"
#include "dsp/resampler/CDSPFracInterpolator.h"
#include "dsp/resampler/CDSPResampler.h"
#include "dsp/resampler/HalfBandKernels.h"
#include "dsp/resampler/HalfBandStage.h"
#include "foundation/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace Vantor::r8b;

// Must be the attenuation the resampler itself uses, because describe() recognises half-band
// kernels by asking for them again with this value.
const double presetAttenuation = 180.15;

// One stage in a compact text form: BC up/down cutoff gain [transition], U2 k [t], D2 k [t], FI a->b.
std::string describe(const CDSPProcessor& stage)
{
    // Tries the stage types in turn. Whatever is neither a convolver, an interpolator nor a
    // half-band downsampler is cast to the upsampler unchecked, so a new stage type needs its own
    // branch before the last one.
    std::ostringstream text;
    if (auto* bc = dynamic_cast<const CDSPBlockConvolver*>(&stage))
    {
        const auto& f = bc->getFilter();
        text << "BC " << bc->getUpFactor() << "/" << bc->getDownFactor() << " cutoff " << f.normalisedFrequency
             << " gain " << f.gain;
        // The usual transition band of 2 is left out. Others are rounded to two decimals by adding
        // a half and truncating: 2.294 becomes 229.9, then 229, then 2.29.
        if (f.transitionBand != 2.0)
            text << " tb " << static_cast<int>(f.transitionBand * 100 + 0.5) / 100.0;
    }
    else if (auto* fi = dynamic_cast<const CDSPFracInterpolator*>(&stage))
        text << "FI " << fi->getSourceRate() << "->" << fi->getDestinationRate();
    else
    {
        const bool down = dynamic_cast<const CDSPHBDownsampler*>(&stage) != nullptr;
        const double* kernel = down ? static_cast<const CDSPHBDownsampler&>(stage).getKernel()
                                    : static_cast<const CDSPHBUpsampler&>(stage).getKernel();
        // A half-band stage does not know its index, so its coefficient pointer is compared with
        // those of the selectable kernels. The comparison is by address, not by content.
        for (int flag = 0; flag < 2; ++flag)
            for (int index = 0; index < 8; ++index)
                if (selectHalfBandKernel(presetAttenuation, index, flag == 1).coefficients == kernel)
                {
                    text << (down ? "D2 " : "U2 ") << index << (flag == 1 ? " t" : "");
                    return text.str();
                }
        // No expected text contains this, so an unrecognised kernel fails the comparison.
        text << "HB ?";
    }
    return text.str();
}

// Joins the stages in processing order. Equal rates have no stages and would give an empty string.
std::string describeChain(double s, double d)
{
    CDSPResampler24 resampler(s, d, 1000);
    std::string text;
    for (int i = 0; i < resampler.getStageCount(); ++i)
        text += (i == 0 ? "" : ", ") + describe(resampler.getStage(i));
    return text;
}

// The interpolator's rates in the text express a ratio and may be scaled. For 8000 to 44100, 2 *
// (44100 / 64000) * 2 * 2 = 5.5125 is the full ratio, though the interpolator really receives
// 16000 Hz. The cutoff 0.459375 is 44100 / 96000, the output's Nyquist frequency relative to that
// of the raised rate.
struct ChainCase
{
    double source, destination;
    const char* stages;
};

// Stage indices 4 and 5 share their kernels, as do 6 and more: the first matching index is shown.
const ChainCase chainCases[] = {
    { 88200, 44100, "BC 1/2 cutoff 0.5 gain 1" },
    { 48000, 32000, "BC 2/3 cutoff 0.333333 gain 2" },
    { 22050, 44100, "BC 2/1 cutoff 0.5 gain 2" },
    { 11025, 44100, "BC 2/1 cutoff 0.5 gain 2, U2 0" },
    { 16000, 48000, "BC 3/1 cutoff 0.333333 gain 3" },
    { 8000, 192000, "BC 3/1 cutoff 0.333333 gain 3, U2 0 t, U2 1 t, U2 2 t" },
    { 44100, 48000, "BC 2/1 cutoff 0.5 gain 2, FI 88200->48000" },
    { 48000, 44100, "BC 2/1 cutoff 0.459375 gain 2, FI 96000->44100" },
    { 22050, 48000, "BC 2/1 cutoff 0.5 gain 2, FI 44100->48000" },
    { 8000, 44100, "BC 2/1 cutoff 0.5 gain 2, FI 64000->44100, BC 2/1 cutoff 0.5 gain 2 tb 15.68, U2 0" },
    { 8000, 50000, "BC 2/1 cutoff 0.5 gain 2, FI 96000->50000, BC 3/1 cutoff 0.333333 gain 3 tb 2.29, U2 0 t" },
    { 96000, 44100, "BC 1/1 cutoff 0.459375 gain 1, FI 96000->44100" },
    { 176400, 44100, "D2 0, BC 1/2 cutoff 0.5 gain 0.5" },
    { 192000, 44100, "D2 0, BC 1/1 cutoff 0.459375 gain 0.5, FI 192000->88200" },
};

TEST(ResamplerChain, RatiosChooseTheirStages)
{
    // The stream's default of six significant digits turns 1/3 into 0.333333, as the table
    // expects.
    for (const auto& c : chainCases)
        EXPECT_EQ(describeChain(c.source, c.destination), c.stages) << c.source << " -> " << c.destination;
}

TEST(ResamplerChain, EqualRatesPassTheInputThrough)
{
    CDSPResampler24 resampler(48000, 48000, 64);
    EXPECT_EQ(resampler.getStageCount(), 0);
    std::vector<double> input(64, 0.25);
    double* output = nullptr;
    EXPECT_EQ(resampler.process(input.data(), 64, output), 64);
    // Without stages nothing is copied: the output pointer is the caller's own input, so it lives
    // only as long as that buffer.
    EXPECT_EQ(output, input.data());
    EXPECT_EQ(resampler.getMaxOutputLength(1), 64);
}

TEST(ResamplerChain, MaximalOutputLengthIgnoresItsArgument)
{
    CDSPResampler24 resampler(44100, 96000, 500);
    const int length = resampler.getMaxOutputLength(0);
    // The bound is 48000000 / 44100, truncated to 1088. The length follows from the constructor's
    // 500, whatever is asked for below.
    EXPECT_GE(length, 500 * 96000 / 44100);
    for (int n : { 1, 500, 100000 })
        EXPECT_EQ(resampler.getMaxOutputLength(n), length);
}

TEST(ResamplerChain, PresetRoundTripStartsAtInputTimeZero)
{
    for (auto [s, d] : { std::pair{ 44100.0, 48000.0 }, std::pair{ 48000.0, 44100.0 } })
    {
        const int n = 4096;
        CDSPResampler24 resampler(s, d, n);
        // A fractional latency would shift the samples off k / d and spoil the comparison below.
        EXPECT_EQ(resampler.getFractionalLatency(), 0.0);

        // A slow band-limited ramp-up: output k must equal the signal at input time k s / d.
        auto signal = [](double t) { return std::sin(2 * Vantor::pi<double> * 500.0 * t); };
        std::vector<double> input(n), zeros(n, 0.0), output;
        for (int j = 0; j < n; ++j)
            input[j] = signal(j / s);
        // process() sets this pointer to where the output lies, so the samples are copied out
        // before the next call sets it again.
        double* out = nullptr;
        int produced = resampler.process(input.data(), n, out);
        output.assign(out, out + produced);
        // The chain holds back its latency, so zeros are fed until enough output has come out. The
        // 4096 inputs span about 3763 outputs at the lower rate, which keeps the checked range
        // inside the sine.
        while (static_cast<int>(output.size()) < 3000)
        {
            produced = resampler.process(zeros.data(), n, out);
            output.insert(output.end(), out, out + produced);
        }
        // Skip the onset transient of the abrupt start, check the steady part.
        for (int k = 1500; k < 3000; ++k)
            ASSERT_NEAR(output[(std::size_t)k], signal(k / d), 1e-6) << s << " -> " << d << ", output " << k;
    }
}

} // namespace
