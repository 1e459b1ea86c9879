/*
 * Measures the half-band kernels' stop bands directly from their coefficients, then checks which
 * kernel a request selects and what the stages that double and halve the rate make of simple
 * signals. Ramps serve as input because their halfway values are known exactly. The local run
 * template feeds a stage piece by piece, and since stages keep history between calls, comparisons
 * start from new or cleared ones.
 */
#include "dsp/resampler/HalfBandKernels.h"
#include "dsp/resampler/HalfBandStage.h"
#include "foundation/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
using namespace Vantor::r8b;

// Thresholds are the equiripple optimum of each length as measured on a grid; a few lie up
// to 0.015 dB above what any kernel of that length reaches.
const double thresholdToleranceDb = 0.02;

// Evaluates the response 1 - 2 * sum of c[k] * cos((2k + 1) * phi). Odd cosines change sign when
// phi becomes pi - phi, so with the minus sign phi from 0 to the edge covers the stop band
// mirrored down from pi. The gain at zero frequency is about 2, hence the halving of the result.
double stopBandAttenuation(const double* c, int pairs, int passbandDivisor)
{
    const long double edge = 2 * Vantor::pi<long double> / passbandDivisor;
    long double largest = 0;
    // A grid can step over the top of a ripple but never exceed it, so the result is at or
    // slightly above the true attenuation.
    for (int i = 0; i <= 8000; ++i)
    {
        const long double phi = edge * i / 8000;
        // The terms nearly cancel: 180 dB leaves a residue of 1e-9 of the full gain, which is why
        // the sum is kept in long double.
        long double h = 1;
        for (int k = 0; k < pairs; ++k)
            h -= 2 * static_cast<long double>(c[k]) * std::cos(static_cast<long double>(2 * k + 1) * phi);
        largest = std::max(largest, std::fabs(h) / 2);
    }
    return static_cast<double>(-20 * std::log10(largest));
}

TEST(ResamplerHalfBand, EveryKernelReachesItsGroupsAttenuation)
{
    for (int flag = 0; flag < 2; ++flag)
        for (const int stage : { 0, 1, 2, 3, 4, 6 })
        {
            const auto& group = getHalfBandKernelGroup(stage, flag == 1);
            for (int i = 0; i < group.count; ++i)
            {
                // Each kernel in a group is one pair longer than the one before it, so the index
                // also tells how many coefficients may be read.
                const int pairs = group.firstPairs + i;
                const double reached = stopBandAttenuation(group.kernels[i], pairs, group.passbandDivisor);
                std::printf("flag %d stage %d f %2d: %.4f dB (group %.4f dB)\n", flag, stage, pairs, reached,
                            group.attenuations[i]);
                EXPECT_GE(reached, group.attenuations[i] - thresholdToleranceDb)
                    << "flag " << flag << " stage " << stage << " f " << pairs;
            }
        }
}

struct SelectionCase
{
    double attenuation;
    int stage;
    bool thirdBand;
    int pairs;
};

TEST(ResamplerHalfBand, SelectsTheShortestKernelThatReachesTheRequest)
{
    // The extremes stay within the table: 300 dB gets 14 pairs and 10 dB gets 4. Stage -3 selects
    // the same 11 pairs as stage 0.
    const SelectionCase cases[] = {
        { 180.15, 0, false, 11 },  { 180.15, 0, true, 8 }, { 87.4775, 0, false, 5 }, { 300, 0, false, 14 },
        { 180.15, -3, false, 11 }, { 10, 0, false, 4 },    { 180.15, 5, false, 3 },  { 180.15, 9, true, 2 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(selectHalfBandKernel(c.attenuation, c.stage, c.thirdBand).pairs, c.pairs)
            << c.attenuation << " dB, stage " << c.stage;
        EXPECT_EQ(CDSPHBUpsampler(c.attenuation, c.stage, c.thirdBand, 0.0).getPairCount(), c.pairs);
    }
    // Pins a coefficient as well, since pair counts alone would not reveal a kernel of the same
    // length taken from another group.
    EXPECT_EQ(selectHalfBandKernel(90, 6, false).coefficients[0], 0.5000188252489671);
}

// The piece lengths are used in rotation until the input is consumed. The list must not be empty
// and needs a positive length, or the loop would divide by zero or never advance.
template <typename Stage>
std::vector<double> run(Stage& stage, const std::vector<double>& input, const std::vector<int>& pieces)
{
    std::vector<double> output, buffer(input.size() * 2 + 8);
    std::size_t at = 0;
    for (std::size_t i = 0; at < input.size(); ++i)
    {
        const int n = std::min<int>(pieces[i % pieces.size()], static_cast<int>(input.size() - at));
        double* out = buffer.data();
        const int produced = stage.process(input.data() + at, n, out);
        EXPECT_LE(produced, stage.getMaxOutputLength(n));
        output.insert(output.end(), out, out + produced);
        at += static_cast<std::size_t>(n);
    }
    return output;
}

TEST(ResamplerHalfBand, UpsamplerInterleavesInputAndHalfwayValues)
{
    std::vector<double> ramp(600);
    for (std::size_t j = 0; j < ramp.size(); ++j)
        ramp[j] = 0.5 * static_cast<double>(j);
    CDSPHBUpsampler up(180.15, 0, false, 0.0);
    const auto y = run(up, ramp, { 600 });
    // A halfway value needs 11 inputs on either side, so the last 11 of the 600 are still waiting
    // for successors: 2 * 589 = 1178 outputs.
    ASSERT_EQ(y.size(), 2 * (600 - (std::size_t)up.getPairCount()));
    for (std::size_t i = 20; i < 500; ++i)
    {
        // Even outputs are the input samples themselves, so they must match without tolerance;
        // only the odd ones pass through the kernel.
        EXPECT_EQ(y[2 * i], ramp[i]);
        EXPECT_NEAR(y[2 * i + 1], 0.5 * (ramp[i] + ramp[i + 1]), 1e-8 * ramp[i + 1]); // gain within the ripple
    }
    EXPECT_EQ(y[0], 0.0);
}

TEST(ResamplerHalfBand, DownsamplerCentresOutputOnEvenInputsAtGainTwo)
{
    std::vector<double> ramp(600);
    for (std::size_t j = 0; j < ramp.size(); ++j)
        ramp[j] = 0.25 * static_cast<double>(j) - 3.0;
    CDSPHBDownsampler down(180.15, 0, true, 0.0);
    const auto y = run(down, ramp, { 600 });
    // A symmetric kernel returns a ramp's centre value times its gain, here the centre tap of 1
    // plus pairs adding up to about 1. Starting at 20 avoids both the silence before the input and
    // the ramp's zero at j = 12, where the tolerance would vanish.
    for (std::size_t i = 20; i < y.size(); ++i)
        EXPECT_NEAR(y[i], 2 * ramp[2 * i], 1e-8 * std::fabs(ramp[2 * i])) << i; // gain within the ripple
}

TEST(ResamplerHalfBand, PiecesGiveTheSameOutputAsOneCall)
{
    // The remainder of j * j jumps about irregularly, so a sample lost or repeated at a piece
    // boundary changes the output.
    std::vector<double> x(3000);
    for (std::size_t j = 0; j < x.size(); ++j)
        x[j] = std::sin(0.01 * static_cast<double>(j * j % 1000)) + 0.1 * std::cos(0.3 * static_cast<double>(j));
    for (int flag = 0; flag < 2; ++flag)
    {
        CDSPHBUpsampler upWhole(150, 1, flag == 1, 0.0), upPieces(150, 1, flag == 1, 0.0);
        EXPECT_EQ(run(upWhole, x, { 3000 }), run(upPieces, x, { 1, 7, 300, 2, 255, 64 }));
        CDSPHBDownsampler downWhole(150, 0, flag == 1, 0.0), downPieces(150, 0, flag == 1, 0.0);
        EXPECT_EQ(run(downWhole, x, { 3000 }), run(downPieces, x, { 1, 7, 300, 2, 255, 64 }));
        downPieces.clear();
        // downWhole still holds the history of its first run, so a new stage is assigned to it.
        // The assignment also yields the lvalue that run's reference parameter needs.
        EXPECT_EQ(run(downWhole = CDSPHBDownsampler(150, 0, flag == 1, 0.0), x, { 3000 }),
                  run(downPieces, x, { 3000 }));
    }
}

TEST(ResamplerHalfBand, PreviousLatencyScalesWithTheRate)
{
    EXPECT_DOUBLE_EQ(CDSPHBUpsampler(100, 0, false, 0.3).getFractionalLatency(), 0.6);
    // 0.7 becomes 1.4 samples at the doubled rate; the whole sample is not reported, only the
    // remaining 0.4.
    EXPECT_DOUBLE_EQ(CDSPHBUpsampler(100, 0, false, 0.7).getFractionalLatency(), 0.4);
    EXPECT_DOUBLE_EQ(CDSPHBDownsampler(100, 0, false, 0.5).getFractionalLatency(), 0.25);
}

} // namespace
