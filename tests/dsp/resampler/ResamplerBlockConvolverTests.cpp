/*
 * Checks the block convolver, which raises the rate by a whole factor, filters, and lowers it by
 * another. Each convolver takes over a filter reference from the helper, then receives the input
 * in pieces of chosen sizes and gives back the output that has left its latency. The tests compare
 * output counts with worked figures, and output values with the filter kernel or with a second
 * convolver that reaches the same result by another route.
 */
#include "dsp/resampler/CDSPBlockConvolver.h"
#include "tests/dsp/resampler/ResamplerTestKernels.h"
#include "tests/dsp/resampler/ResamplerTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace Vantor::r8b;
using resamplertest::noise;

// The convolver always returns its output in the buffer it was given.
std::vector<double> run(CDSPProcessor& stage, const std::vector<double>& input, const std::vector<int>& pieces)
{
    return resamplertest::run(stage, input, pieces, resamplertest::OutputPlacement::inGivenBuffer);
}

// One reference of the cached filter, for a convolver to take over.
LowPassFilter& filterFor(double cutoff, double gain, double attenuation = 180.15, double transitionBand = 2.0)
{
    // Each call yields one reference and each convolver takes one, so two convolvers with the same
    // filter need two calls.
    return getLowPassFilter(cutoff, transitionBand, attenuation, linearPhase, gain);
}

TEST(ResamplerBlockConvolver, PresetUpsamplerByTwoHasItsWorkedFigures)
{
    CDSPBlockConvolver convolver(filterFor(0.5, 2), 2, 1, 0.0);
    EXPECT_EQ(convolver.getTailLength(), 708);
    EXPECT_EQ(convolver.getBlockInputLength(), 2680);
    // The latency is the tail plus the block input, 708 + 2680 = 3388, counted at the doubled
    // rate.
    EXPECT_EQ(convolver.getInitialLatency(), 3388);
    EXPECT_EQ(convolver.getFractionalLatency(), 0.0);

    const auto x = noise(1694 + 5000, 1u);
    std::vector<double> out(static_cast<std::size_t>(convolver.getMaxOutputLength(5000)));
    double* p = out.data();
    // 1694 inputs make 3388 samples at the doubled rate, which the latency swallows whole. After
    // that each input yields two outputs: 1 gives 2 and 4999 give 9998.
    EXPECT_EQ(convolver.process(x.data(), 1694, p), 0);
    EXPECT_EQ(convolver.process(x.data() + 1694, 1, p), 2);
    EXPECT_EQ(convolver.process(x.data() + 1695, 4999, p), 9998);
}

struct FactorCase
{
    int up, down;
    double cutoff, gain;
};

// The gain equals the up factor, making up for the level lost to the inserted zeros. The cutoff is
// relative to the Nyquist frequency of the raised rate: 1 / max(up, down), except in the last row.
const FactorCase factorCases[] = {
    { 1, 2, 0.5, 1 },  { 1, 3, 1.0 / 3, 1 }, { 2, 3, 1.0 / 3, 2 }, { 3, 2, 1.0 / 3, 3 },
    { 3, 4, 0.25, 3 }, { 2, 1, 0.5, 2 },     { 3, 1, 1.0 / 3, 3 }, { 1, 1, 0.459375, 1 },
};

TEST(ResamplerBlockConvolver, PiecesGiveTheSameOutputAsOneCall)
{
    const auto x = noise(9000, 2u);
    for (const auto& c : factorCases)
    {
        CDSPBlockConvolver whole(filterFor(c.cutoff, c.gain, 120.0, 5.0), c.up, c.down, 0.0);
        CDSPBlockConvolver pieces(filterFor(c.cutoff, c.gain, 120.0, 5.0), c.up, c.down, 0.0);
        const auto expected = run(whole, x, { 9000 });
        EXPECT_EQ(run(pieces, x, { 1, 17, 1000, 3, 4097, 2 }), expected) << c.up << "/" << c.down;
        // Latency counts samples at the raised rate, so it is divided by the down factor to count
        // outputs. Multiplying first keeps the length whole: 9000 * 3 / 4 = 6750.
        EXPECT_EQ(expected.size(),
                  (std::size_t)(9000 * c.up / c.down) - (std::size_t)(whole.getInitialLatency() / c.down))
            << c.up << "/" << c.down;

        // clear() must restore the initial latency as well as empty the history, or the second run
        // would differ in length.
        pieces.clear();
        EXPECT_EQ(run(pieces, x, { 9000 }), expected) << "after clear, " << c.up << "/" << c.down;
    }
}

TEST(ResamplerBlockConvolver, ImpulseGivesTheCentredKernelFromInputTimeZero)
{
    auto& filter = filterFor(0.5, 1.5);
    const auto kernel = resamplertest::kernelOf(filter);
    CDSPBlockConvolver convolver(filter, 1, 1, 0.0);
    std::vector<double> x(6000, 0.0);
    x[0] = 1.0;
    const auto y = run(convolver, x, { 6000 });
    // h is the index of the kernel's centre. The latency is removed, so output 0 is the centre
    // value, output h the last one, and the half before the centre falls before time zero.
    const int h = filter.kernelLength / 2;
    ASSERT_GT(y.size(), (std::size_t)h + 10);
    for (int k = 0; k <= h; ++k)
        ASSERT_NEAR(y[(std::size_t)k], kernel[(std::size_t)(h + k)], 1e-15) << k;
    EXPECT_NEAR(y[(std::size_t)h + 1], 0.0, 1e-15);

    // The kernel's sum is its gain at DC, which must be the 1.5 asked for.
    double sum = 0;
    for (double v : kernel)
        sum += v;
    EXPECT_NEAR(sum, 1.5, 1e-12);
}

TEST(ResamplerBlockConvolver, DownsamplingKeepsEveryMthFilteredSample)
{
    const auto x = noise(12000, 3u);
    for (int down : { 2, 3, 4 })
    {
        CDSPBlockConvolver full(filterFor(1.0 / down, 1), 1, 1, 0.0);
        CDSPBlockConvolver reduced(filterFor(1.0 / down, 1), 1, down, 0.0);
        const auto y = run(full, x, { 12000 });
        const auto z = run(reduced, x, { 500, 1201 });
        ASSERT_GT(z.size(), 1000u);
        // Guards the largest index read from y below, (z.size() - 1) * down.
        ASSERT_GT(y.size(), (z.size() - 1) * (std::size_t)down);
        // Power-of-two factors run a shorter inverse: equal down to the stop-band leakage.
        const double tolerance = (down & (down - 1)) == 0 ? 1e-8 : 0.0;
        // down & (down - 1) is 0 for 2 and 4 but 2 for 3, so factor 3 has tolerance 0 and must
        // match exactly.
        for (std::size_t i = 0; i < z.size(); ++i)
            ASSERT_NEAR(z[i], y[i * (std::size_t)down], tolerance) << "down " << down << ", output " << i;
    }
}

TEST(ResamplerBlockConvolver, UpsamplingFiltersTheZeroStuffedInput)
{
    const auto x = noise(5000, 4u);
    for (int up : { 2, 3 })
    {
        CDSPBlockConvolver upsampler(filterFor(1.0 / up, up), up, 1, 0.0);
        CDSPBlockConvolver plain(filterFor(1.0 / up, up), 1, 1, 0.0);
        // Input j lands at j * up with zeros between, which is what the upsampler does internally.
        std::vector<double> stuffed(x.size() * static_cast<std::size_t>(up), 0.0);
        for (std::size_t j = 0; j < x.size(); ++j)
            stuffed[j * static_cast<std::size_t>(up)] = x[j];
        const auto y = run(upsampler, x, { 333, 1 });
        // One piece of 15000 holds even the longest stuffed signal, 5000 * 3.
        const auto z = run(plain, stuffed, { 15000 });
        // Both latencies count at the raised rate, so the lengths must agree too.
        ASSERT_EQ(y.size(), z.size());
        for (std::size_t i = 0; i < y.size(); ++i)
            ASSERT_NEAR(y[i], z[i], 1e-12) << "up " << up << ", output " << i;
    }
}

} // namespace
