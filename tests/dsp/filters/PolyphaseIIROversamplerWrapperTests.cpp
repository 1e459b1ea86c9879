/*
 * Tests a wrapper that raises the sample rate through a cascade of 2x stages, runs one processor
 * per channel at the inner rate and comes back down. Probe units take the place of real processors
 * and record the samples, block sizes and resets that reach them, while the output shows what the
 * stages do. Fixture adds the units, sets the factor and prepares the wrapper, in that order. Many
 * checks compare two wrappers exactly, so that block splitting, resets and factor changes must
 * leave no trace in the samples.
 */
#include "dsp/filters/PolyphaseIIROversamplerWrapper.h"
#include "foundation/MathConstants.h"
#include "tests/SignalHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{

using namespace Vantor;
using Wrapper = PolyphaseIIROversamplerWrapper<double, 1>;

// A unit that applies a sample function and records what reaches it.
class ProbeUnit : public SpecializedAudioProcessor<double>
{
public:
    explicit ProbeUnit(std::function<double(double)> shapeToUse = [](double x) { return x; })
        : SpecializedAudioProcessor<double>(1, 1, 44100.0f), shape(std::move(shapeToUse))
    {
    }

    // Settable by a test; counted in samples at the unit's own, oversampled rate.
    float latency = 0.0f;
    int resets = 0;
    int largestBlock = 0;
    // Grows over all calls and is not emptied by a reset, so its size is the total number of inner
    // samples seen.
    std::vector<double> received;

protected:
    void processMonoImpl(const double* in, double* out, int n) override
    {
        largestBlock = std::max(largestBlock, n);
        for (int i = 0; i < n; ++i)
        {
            received.push_back(in[i]);
            out[i] = shape(in[i]);
        }
    }

    using AudioProcessor::processMonoImpl;
    void resetState() override { ++resets; }
    float getProcessingLatency() override { return latency; }

private:
    std::function<double(double)> shape;
};

// One entry per 2x stage, the outermost first: a transition width, a second value left at 0, and a
// coefficient count. Inner stages can have wider transitions and fewer coefficients because the
// signal fills less of their band.
Array<PolyphaseIIRPrototype<double>> systemPrototypes()
{
    return { { 0.01, 0.0, 8 }, { 0.025, 0.0, 4 }, { 0.05, 0.0, 2 } };
}

struct Fixture
{
    explicit Fixture(
        int factor, int blockSize = 64, std::function<double(double)> shape = [](double x) { return x; })
        : wrapper(systemPrototypes(), 44100.0f)
    {
        // left serves channel 0 and right channel 1. Each gets its own copy of shape, but a lambda
        // that captures by reference still shares the captured variable between both.
        for (ProbeUnit** probe : { &left, &right })
        {
            *probe = new ProbeUnit(shape);
            wrapper.getProcessors().add(*probe);
        }
        wrapper.setOversamplingFactor(factor);
        wrapper.prepare(48000.0f, blockSize);
    }

    // Feeds the signal in consecutive blocks with state carried over; the last may be shorter. 100
    // samples in pieces of 37 become 37, 37 and 26.
    std::vector<double> mono(const std::vector<double>& in, int piece)
    {
        std::vector<double> out(in.size());
        for (size_t start = 0; start < in.size(); start += static_cast<size_t>(piece))
            wrapper.processMono(in.data() + start, out.data() + start,
                                std::min(piece, static_cast<int>(in.size() - start)));
        return out;
    }

    Wrapper wrapper;
    ProbeUnit* left = nullptr;
    ProbeUnit* right = nullptr;
};

// A slow and a fast sine plus a single spike at sample 7, which excites all frequencies, so a
// difference in filter state is unlikely to stay hidden.
std::vector<double> testSignal(size_t length)
{
    std::vector<double> x(length);
    for (size_t t = 0; t < length; ++t)
        x[t] = 0.6 * std::sin(0.05 * static_cast<double>(t)) + 0.3 * std::sin(0.9 * static_cast<double>(t)) +
               (t == 7 ? 1.0 : 0.0);
    return x;
}

TEST(PolyphaseIIROversamplerWrapper, StartsAtLargestFactor)
{
    Wrapper wrapper(systemPrototypes(), 44100.0f);
    EXPECT_EQ(wrapper.getNumStages(), 3);
    EXPECT_EQ(wrapper.getMaximumOversamplingFactor(), 8);
    EXPECT_EQ(wrapper.getOversamplingFactor(), 8);
    EXPECT_EQ(wrapper.getNumInputs(), 2);
    EXPECT_EQ(wrapper.getNumOutputs(), 2);
    EXPECT_TRUE(wrapper.getProcessors().isEmpty());
}

// 3 becomes 4 and 5 becomes 8; 16 is held at the cascade's 8, and zero or negative requests give
// 1. The units must be told the factor actually used, in both sample rate and block size.
TEST(PolyphaseIIROversamplerWrapper, FactorIsRoundedUpToPowerOfTwoWithinCascade)
{
    struct Case
    {
        int requested, expected;
    };
    for (const auto& c : { Case{ 1, 1 }, Case{ 2, 2 }, Case{ 3, 4 }, Case{ 4, 4 }, Case{ 5, 8 }, Case{ 8, 8 },
                           Case{ 16, 8 }, Case{ 0, 1 }, Case{ -2, 1 } })
    {
        Fixture f(c.requested);
        EXPECT_EQ(f.wrapper.getOversamplingFactor(), c.expected) << c.requested;
        EXPECT_EQ(f.left->getSampleRate(), 48000.0f * (float)c.expected) << c.requested;
        EXPECT_EQ(f.right->getBlockSize(), 64 * c.expected) << c.requested;
    }
}

TEST(PolyphaseIIROversamplerWrapper, LatencyAtHostRate)
{
    struct Case
    {
        int factor;
        float expected;
    };
    // Each further stage adds less at the host rate: about 5.24, then 1.62, then 0.50 samples. A
    // unit's own 12 samples are divided by the factor, so they count as 1.5 at factor 8.
    for (const auto& c : { Case{ 1, 0.0f }, Case{ 2, 5.242f }, Case{ 4, 6.859f }, Case{ 8, 7.355f } })
    {
        Fixture f(c.factor);
        EXPECT_NEAR(f.wrapper.getLatency(), c.expected, 1e-3) << c.factor;
        f.left->latency = 12.0f;
        EXPECT_NEAR(f.wrapper.getLatency(), c.expected + 12.0f / (float)c.factor, 1e-3) << c.factor;
    }
}

TEST(PolyphaseIIROversamplerWrapper, LatencyIsTheMeasuredDelay)
{
    // The delay of these recursive filters varies with frequency, so the reported latency is
    // compared with that of a slow tone, one cycle in 500 samples.
    const double cyclesPerSample = 0.002;
    for (const int factor : { 2, 4, 8 })
    {
        Fixture f(factor, 256);
        const auto out = f.mono(sineWave(1.0, cyclesPerSample, 1.0, 8192), 256);
        EXPECT_NEAR(toneDelay(out, cyclesPerSample, 1.0, 8192 - 4000), f.wrapper.getLatency(), 0.01) << factor;
    }
}

TEST(PolyphaseIIROversamplerWrapper, FactorOnePassesBlocksStraightThrough)
{
    Fixture f(1, 64, [](double x) { return 2.0 * x; });
    const auto in = testSignal(64);
    const auto out = f.mono(in, 64);
    // Exact equality: at factor 1 no filter may touch the signal on its way in or out.
    EXPECT_EQ(f.left->received, in);
    for (size_t t = 0; t < in.size(); ++t)
        ASSERT_EQ(out[t], 2.0 * in[t]) << t;
}

TEST(PolyphaseIIROversamplerWrapper, UnitsRunAtInnerRateOnLongerBlocks)
{
    Fixture f(4, 512);
    f.mono(testSignal(512), 512);
    // 512 host samples arrive as one block of 2048. In mono only the first unit runs, so the
    // second must have received nothing.
    EXPECT_EQ(f.left->largestBlock, 2048);
    EXPECT_EQ(f.left->received.size(), 2048u);
    EXPECT_EQ(f.left->getSampleRate(), 192000.0f);
    EXPECT_TRUE(f.right->received.empty());
}

TEST(PolyphaseIIROversamplerWrapper, ConstantInGivesConstantOut)
{
    for (const int factor : { 2, 4, 8 })
    {
        Fixture f(factor, 128);
        // Different levels per channel would reveal swapped or mixed channels.
        std::vector<double> left(4096, 0.4), right(4096, -0.9), outL(4096), outR(4096);
        for (int start = 0; start < 4096; start += 128)
            f.wrapper.processStereo(left.data() + start, right.data() + start, outL.data() + start, outR.data() + start,
                                    128);
        // The first 3000 samples are skipped to let the recursive filters settle.
        for (size_t t = 3000; t < left.size(); ++t)
        {
            ASSERT_NEAR(outL[t], 0.4, 1e-12) << factor << " at " << t;
            ASSERT_NEAR(outR[t], -0.9, 1e-12) << factor << " at " << t;
        }
    }
}

TEST(PolyphaseIIROversamplerWrapper, SplitBlocksAndOverlongBlocksGiveSameOutput)
{
    const auto shape = [](double x) { return std::tanh(3.0 * x); };
    const auto in = testSignal(512);
    for (const int factor : { 2, 4, 8 })
    {
        // A nonlinear shape makes the units matter to the result, and the three wrappers differ
        // only in how blocks arrive. A 512 block on a wrapper prepared for 128 has to be cut up
        // inside, so that no unit sees more than 128 * factor samples.
        Fixture whole(factor, 128, shape), split(factor, 128, shape), overlong(factor, 128, shape);
        const auto expected = whole.mono(in, 128);
        EXPECT_EQ(split.mono(in, 37), expected) << factor;
        EXPECT_EQ(overlong.mono(in, 512), expected) << factor << ": a block beyond the block size";
        EXPECT_LE(overlong.left->largestBlock, 128 * factor);
    }
}

TEST(PolyphaseIIROversamplerWrapper, StereoRunsOneUnitPerChannel)
{
    Fixture f(8, 64);
    const auto in = testSignal(256);
    std::vector<double> outL(256), outR(256);
    for (int start = 0; start < 256; start += 64)
        f.wrapper.processStereo(in.data() + start, in.data() + start, outL.data() + start, outR.data() + start, 64);
    EXPECT_EQ(outL, outR);
    EXPECT_EQ(f.left->received, f.right->received);
    EXPECT_EQ(f.left->received.size(), 256u * 8u);

    // The mono path must produce exactly what the stereo path gives for its left channel.
    Fixture mono(8, 64);
    EXPECT_EQ(mono.mono(in, 64), outL);
}

TEST(PolyphaseIIROversamplerWrapper, FactorChangeClearsStagesButSameFactorDoesNot)
{
    const auto in = testSignal(256);
    Fixture changed(8, 64), fresh(4, 64), kept(8, 64), uninterrupted(8, 64);

    // The probes keep no signal state, so equality with a fresh wrapper shows that the stages'
    // history is gone after the change. The units must also have been told the new rate and block
    // size.
    changed.mono(in, 64);
    changed.wrapper.setOversamplingFactor(4);
    EXPECT_EQ(changed.mono(in, 64), fresh.mono(in, 64));
    EXPECT_EQ(changed.left->getSampleRate(), 192000.0f);
    EXPECT_EQ(changed.left->getBlockSize(), 256);

    // Setting the factor already in use has to be harmless during playback: the output goes on as
    // if the call had not been made.
    kept.mono(in, 64);
    kept.wrapper.setOversamplingFactor(8);
    uninterrupted.mono(in, 64);
    EXPECT_EQ(kept.mono(in, 64), uninterrupted.mono(in, 64));
}

TEST(PolyphaseIIROversamplerWrapper, ResetClearsStagesAndUnits)
{
    const auto in = testSignal(128);
    Fixture f(4, 64);
    const auto first = f.mono(in, 64);
    // Both units are reset although only the left one has processed anything. The same input must
    // then repeat the first output exactly.
    f.wrapper.reset();
    EXPECT_EQ(f.left->resets, 1);
    EXPECT_EQ(f.right->resets, 1);
    EXPECT_EQ(f.mono(in, 64), first);
}

TEST(PolyphaseIIROversamplerWrapper, SmallerBlockSizeIsForwardedWithoutShrinking)
{
    Fixture f(2, 256);
    // 32 host samples at factor 2 make 64 inner samples, the new limit for the units. The
    // 100-sample call below therefore has to be split, and it must match a wrapper prepared for 32
    // from the start.
    f.wrapper.setBlockSize(32);
    EXPECT_EQ(f.left->getBlockSize(), 64);
    const auto in = testSignal(100);
    Fixture reference(2, 32);
    EXPECT_EQ(f.mono(in, 100), reference.mono(in, 100));
    EXPECT_LE(f.left->largestBlock, 64);
}

TEST(PolyphaseIIROversamplerWrapper, WithoutBlockSizeOnlyFactorOneRuns)
{
    // Without prepare there is no block size to work with, and the factor is still the starting 8.
    // The output must then be cleared to silence, replacing the 7.0 filler, and the unit not
    // called. Factor 1 needs no preparation: 0.5 comes out as 1.5.
    Wrapper wrapper(systemPrototypes(), 44100.0f);
    auto* unit = new ProbeUnit([](double x) { return x + 1.0; });
    wrapper.getProcessors().add(unit);
    std::vector<double> in(16, 0.5), out(16, 7.0);
    wrapper.processMono(in.data(), out.data(), 16);
    EXPECT_EQ(out, std::vector<double>(16, 0.0));
    EXPECT_TRUE(unit->received.empty());

    wrapper.setOversamplingFactor(1);
    wrapper.processMono(in.data(), out.data(), 16);
    EXPECT_EQ(out, std::vector<double>(16, 1.5));
}

TEST(PolyphaseIIROversamplerWrapper, DerivedCoefficientCountsBuildSameStages)
{
    // A count of 0 asks for it to be worked out from the other two values. Here that has to lead
    // to 2 and 4, and equal latency confirms the same stages.
    Wrapper given({ { 0.05, 0.0, 2 }, { 0.025, 0.0, 4 } }, 44100.0f);
    Wrapper derived({ { 0.05, 50.0, 0 }, { 0.025, 80.0, 0 } }, 44100.0f);
    EXPECT_EQ(derived.getMaximumOversamplingFactor(), 4);
    EXPECT_EQ(derived.getLatency(), given.getLatency());
}

TEST(PolyphaseIIROversamplerWrapper, TempoReachesEveryUnit)
{
    Fixture f(2);
    f.wrapper.setTempo(96.5f);
    EXPECT_EQ(f.left->getTempo(), 96.5f);
    EXPECT_EQ(f.right->getTempo(), 96.5f);
}

TEST(PolyphaseIIROversamplerWrapper, RemovesWhatUnitsProduceAboveHostBand)
{
    // Content a unit creates in the stop band of the outer stage (here a tone at 0.3 of the
    // 2x rate) must come back down attenuated as far as that stage's design promises.
    const double q = 0.13050084989019242; // nome of the 0.01 transition band
    // a / (1 + a) is the stop-band power ratio, which puts the limit near 139.9 dB.
    const double a = 4.0 * std::pow(q, 33.0 / 2.0);
    const double limitDb = -10.0 * std::log10(a / (1.0 + a));
    for (const double cycles : { 0.2551, 0.3, 0.37, 0.45 })
    {
        // Restarted for each tone and shared by reference with the unit's shape. Only the left
        // unit runs in mono, so it advances once per inner sample.
        int n = 0;
        // Ignores its input, and the input is silence, so whatever comes out is the tone folded
        // down. At 0.3 of the 2x rate, or 0.6 of the host rate, it would appear at 0.4.
        Fixture f(2, 512, [&n, cycles](double) { return std::sin(2.0 * Vantor::pi<double> * cycles * n++); });
        const auto out = f.mono(std::vector<double>(16384, 0.0), 512);
        // sqrt(2) times the RMS value is a sine's peak. Only the second half is measured, after
        // the filters have settled, with 0.2 dB of slack.
        EXPECT_LT(decibels(std::sqrt(2.0) * rms(out, 8192, out.size())), -limitDb + 0.2) << cycles;
    }
}

TEST(PolyphaseIIROversamplerWrapper, FloatCallsRunThroughDoublePath)
{
    Fixture f(4, 64);
    Fixture reference(4, 64);
    const auto in = testSignal(64);
    std::vector<float> inF(in.begin(), in.end()), outF(64);
    // The reference gets the samples after their rounding to float, as that is what the float call
    // sees. Its output is then rounded once, which makes exact comparison possible.
    std::vector<double> inD(inF.begin(), inF.end());
    f.wrapper.processMono(inF.data(), outF.data(), 64);
    const auto expected = reference.mono(inD, 64);
    for (size_t t = 0; t < 64; ++t)
        ASSERT_EQ(outF[t], (float)expected[t]) << t;
}

} // namespace
