/*
 * Checks two pairs of triodes, each a gain stage driving a cathode follower: one with an
 * unbypassed gain-stage cathode, whose output is a fixed curve of its input, and one with a
 * bypassed cathode, whose voltage is carried from sample to sample. Small-signal values and
 * operating points are compared with circuit formulas, the tabulated curves with the operating
 * points, and block processing with single samples. Construction finds the operating point that a
 * reset returns to, unless storeRestState has replaced it.
 */
#include "dsp/valves/CathodeFollowerInputStages.h"
#include "dsp/valves/ValveConstants.h"
#include "tests/dsp/valves/SolvedStageBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace Vantor;

const double fs = 176400.0;
// Ten values per triode, the gain stage first and the follower second. The formulas below agree
// with the third value being the plate resistor (100000, and 0 for the follower), the fourth the
// cathode resistor (820 and 100000) and the follower's sixth its load (45000).
const double leadFollower[] = { 323, 470000, 100000, 820,    999999999, 1e12,  0, 0, 0, 0,
                                323, 100000, 0,      100000, 1e12,      45000, 0, 0, 0, 0 };
const double plexiFollower[] = { 229, 100000, 100000, 820,    1e7,  1e12,  0, 0, 0, 6.8e-7,
                                 229, 100000, 0,      100000, 1e12, 50000, 0, 0, 0, 1e-5 };
// The expected gains, resistances and capacitances are worked out from these and the resistors,
// independently of the stages' own calculations.
const double mu = 94.08, rp = 62500.0, cgk = 2.3e-12, cgp = 2.4e-12;

TEST(CathodeFollowerInputStages, OperatingPointsAndSmallSignalValues)
{
    const CathodeFollowerUnbypassedCathodeInputStage unbypassed(&zoelzerKorenTriodeModel, leadFollower, fs, true);
    const CathodeFollowerBypassedCathodeInputStage bypassed(&zoelzerKorenTriodeModel, plexiFollower, fs);

    // 162500 / 95.08 is about 1709.1; in parallel with the 100000 cathode resistor this gives
    // 1680.37, the figure the first case pins.
    const double rf = (rp + 100000.0) / (mu + 1.0);
    const double followerGain = mu * 100000.0 / ((mu + 1.0) * 100000.0 + rp);
    // Without a bypass the 820 ohm cathode resistor counts mu + 1 times in the denominator, adding
    // 77966 to 162500. That lowers the gain from about 57.9 to 39.1.
    const double unbypassedGain = mu * 100000.0 / ((mu + 1.0) * 820.0 + 100000.0 + rp);
    const double bypassedGain = mu * 100000.0 / (100000.0 + rp);

    // The two input capacitances show opposite effects of gain. The inverting stage multiplies cgp
    // by 1 + 39.1 and reaches about 98.6 pF, while the follower's cathode moves with its grid and
    // leaves only 0.017 of cgk.
    const struct
    {
        const char* what;
        // The tolerance is a fraction of the expected value. Cases built on the rounded figure
        // 1680.368 get 1e-6 or 1e-7, since its last digit allows no more; the others are held to
        // 1e-12.
        double actual, expected, relative;
    } cases[] = {
        { "follower output resistance (printed)", bypassed.getFollowerOutputResistance(), 1680.368, 1e-6 },
        { "follower output resistance", unbypassed.getFollowerOutputResistance(), rf * 100000.0 / (rf + 100000.0),
          1e-12 },
        { "unbypassed output scale", unbypassed.getOutputScale(),
          (unbypassed.getFollowerOutputResistance() + 45000.0) / 45000.0, 1e-12 },
        { "bypassed output scale", bypassed.getOutputScale(), (1680.368 + 50000.0) / 50000.0, 1e-7 },
        { "unbypassed gain", unbypassed.getGainStageGain(), unbypassedGain, 1e-12 },
        { "bypassed gain", bypassed.getGainStageGain(), bypassedGain, 1e-12 },
        { "follower gain", bypassed.getFollowerGain(), followerGain, 1e-12 },
        { "unbypassed input capacitance", unbypassed.getGainStageInputCapacitance(), cgk + (1.0 + unbypassedGain) * cgp,
          1e-12 },
        { "follower input capacitance", unbypassed.getFollowerInputCapacitance(), cgp + cgk * (1.0 - followerGain),
          1e-12 },
        { "unbypassed gain-stage output resistance", unbypassed.getGainStageOutputResistance(),
          100000.0 * (rp + (mu + 1.0) * 820.0) / (100000.0 + rp + (mu + 1.0) * 820.0), 1e-12 },
        { "bypassed gain-stage output resistance", bypassed.getGainStageOutputResistance(),
          rp * 100000.0 / (rp + 100000.0), 1e-12 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.actual, c.expected, c.relative * std::abs(c.expected)) << c.what;

    // The operating point balances both plate and both cathode nodes; the follower's grid is the gain plate.
    for (const BaseCoupledStages* stage :
         { static_cast<const BaseCoupledStages*>(&unbypassed), static_cast<const BaseCoupledStages*>(&bypassed) })
    {
        const CoupledStagesState& op = stage->getOperatingPoint();
        // The follower has no plate resistor, so its plate sits at the supply voltage, which also
        // bounds the gain stage's plate from above.
        const double b = op.second.plateVoltage;
        // Both follower currents are recomputed from the valve laws, so this tests the stored
        // voltages themselves. The gain stage's check below adds up stored currents instead and
        // can be far tighter.
        const double ip2 = korenTriodePlate.current(op.first.plateVoltage, op.second.cathodeVoltage, b);
        EXPECT_NEAR(op.second.cathodeVoltage / 100000.0,
                    ip2 + zoelzerTriodeGrid.current(op.first.plateVoltage, op.second.cathodeVoltage, b), 1e-9);
        EXPECT_NEAR(op.first.cathodeVoltage / 820.0, op.first.plateCurrent + op.first.gridCurrent, 1e-15);
        EXPECT_GT(op.first.plateVoltage, 100.0);
        EXPECT_LT(op.first.plateVoltage, b);
        EXPECT_EQ(op.first.plateVoltage, op.second.gridVoltage);
    }
}

TEST(CathodeFollowerInputStages, CurvesAndSweepBounds)
{
    const CathodeFollowerUnbypassedCathodeInputStage unbypassed(&zoelzerKorenTriodeModel, leadFollower, fs, true);
    const CathodeFollowerBypassedCathodeInputStage bypassed(&zoelzerKorenTriodeModel, plexiFollower, fs);
    const CathodeFollowerUnbypassedCathodeInputStage untabulated(&zoelzerKorenTriodeModel, leadFollower, fs, false);

    // This stage hands out its curve as a pointer because the table is optional: the last
    // constructor argument switches it on, and without it the pointer is null.
    EXPECT_EQ(nullptr, untabulated.getOutputCurve());

    const TransferCurve& curve = *unbypassed.getOutputCurve();
    const int n = curve.getNumPoints();
    // A sweep may stop early once the output has settled, so the ends are only required not to
    // pass 323 volts either way, with 0.1 to spare.
    EXPECT_GE(curve.getX(0), -323.0 - 0.1);
    EXPECT_LE(curve.getX(n - 1), 323.0 + 0.1);
    // The sweeps stop once the output has settled to the nanovolt, one step past the last move.
    EXPECT_LE(std::abs(curve.getY(n - 2) - curve.getY(n - 3)), 1e-8);
    EXPECT_LE(std::abs(curve.getY(1) - curve.getY(2)), 1e-8);
    EXPECT_NEAR(curve(0.0), unbypassed.getOperatingPoint().second.cathodeVoltage, 1e-6);
    EXPECT_GT(curve(-1.0), curve(1.0)); // the gain stage inverts, the follower does not

    // Both curves of the bypassed stage share their inputs, around Vg - Vk of the operating point.
    const TransferCurve& output = bypassed.getOutputCurve();
    const TransferCurve& current = bypassed.getPlateCurrentCurve();
    // Equal counts have to be established first, since the loop uses one index for both curves.
    ASSERT_EQ(output.getNumPoints(), current.getNumPoints());
    for (int i = 0; i < output.getNumPoints(); i += 17)
        EXPECT_EQ(output.getX(i), current.getX(i));
    const CoupledStagesState& op = bypassed.getOperatingPoint();
    // The cathode voltage of the bypassed stage drifts with the signal, so its curves are read by
    // grid voltage minus cathode voltage. The unbypassed curve above is read by the input alone,
    // where 0.0 is rest.
    const double restingVgk = op.first.gridVoltage - op.first.cathodeVoltage;
    EXPECT_LT(output.getX(0), restingVgk);
    EXPECT_GT(output.getX(output.getNumPoints() - 1), restingVgk);
    EXPECT_NEAR(current(restingVgk), op.first.plateCurrent, 1e-5 * op.first.plateCurrent);
    EXPECT_NEAR(output(restingVgk), op.second.cathodeVoltage, 1e-3);
    EXPECT_LT(current.getY(0), 1e-15); // the lower end is cut off
}

TEST(CathodeFollowerInputStages, SilenceFromAFreshAndAResetStage)
{
    CathodeFollowerUnbypassedCathodeInputStage unbypassed(&zoelzerKorenTriodeModel, leadFollower, fs, true);
    CathodeFollowerBypassedCathodeInputStage bypassed(&zoelzerKorenTriodeModel, plexiFollower, fs);

    const auto loudest = [](auto&& process)
    {
        double peak = 0.0;
        for (int i = 0; i < 4000; ++i)
            peak = std::max(peak, std::abs(process(0.0)));
        return peak;
    };
    const auto unbypassedSample = [&](double x) { return unbypassed.processSampleTabulated(x); };
    // The bypassed stage rests where the interpolated plate current balances its cathode,
    // a fraction of a millivolt from the tabulated operating point.
    const auto bypassedSample = [&](double x) { return bypassed.processSampleSolved(x); };

    EXPECT_LT(loudest(unbypassedSample), 1e-9);
    EXPECT_LT(loudest(bypassedSample), 5e-3);

    // About 0.11 s of a loud sine pushes the stages away from rest. The inequality after it
    // confirms that the cathode really moved; otherwise the reset would have nothing to undo.
    for (int i = 0; i < 20000; ++i)
    {
        unbypassed.processSampleTabulated(4.0 * std::sin(i * 0.01));
        bypassed.processSampleSolved(4.0 * std::sin(i * 0.01));
    }
    EXPECT_NE(bypassed.getState().first.cathodeVoltage, bypassed.getOperatingPoint().first.cathodeVoltage);
    unbypassed.reset();
    bypassed.reset();
    EXPECT_EQ(bypassed.getState().first.cathodeVoltage, bypassed.getOperatingPoint().first.cathodeVoltage);

    EXPECT_LT(loudest(unbypassedSample), 1e-9);
    EXPECT_LT(loudest(bypassedSample), 5e-3);

    // Once it has come to rest there, that rest can become the state a reset returns to.
    for (int i = 0; i < 200000; ++i)
        bypassedSample(0.0);
    const double restingCathode = bypassed.getState().first.cathodeVoltage;
    // Has to be called while the stage is at rest, because the present state is what gets stored.
    // The sine that follows moves the stage away again, so that the reset is put to use.
    bypassed.storeRestState();
    for (int i = 0; i < 20000; ++i)
        bypassed.processSampleSolved(4.0 * std::sin(i * 0.01));
    bypassed.reset();
    EXPECT_EQ(bypassed.getState().first.cathodeVoltage, restingCathode);
    // Starting from the stored rest removes the small settling seen before, so the limit drops
    // from 5e-3 to 1e-12.
    EXPECT_LT(loudest(bypassedSample), 1e-12);

    // Far outside the tabulated range the straight continuations keep everything finite.
    for (double x : { -1e4, 1e4, -50.0 })
    {
        bool finite = true;
        // After the first value that is not finite, && skips both stages for the rest of the loop.
        // There is no reset between the three inputs, so each starts from the state the previous
        // extreme left behind.
        for (int i = 0; i < 2000; ++i)
            finite = finite && std::isfinite(bypassed.processSampleSolved(x)) &&
                     std::isfinite(unbypassed.processSampleTabulated(x));
        EXPECT_TRUE(finite) << x;
        EXPECT_TRUE(std::isfinite(bypassed.getState().first.cathodeVoltage)) << x;
    }
}

} // namespace

// The bypassed pair's solved blocks, with the softplus grid law (called as its final type) and with another.
TEST(CathodeFollowerInputStages, SolvedBlocksGiveTheSampleBySampleOutput)
{
    using Stage = CathodeFollowerBypassedCathodeInputStage;
    for (const TriodeModel* model : { &zoelzerKorenTriodeModel, &quadraticVantorTriodeModel })
    {
        // Two separate stages, because each carries its own cathode state and both must start from
        // the same rest.
        Stage samples(model, plexiFollower, fs), blocks(model, plexiFollower, fs);
        // The pair's state covers both triodes, so the lambda picks out the gain stage's part for
        // the helper to read.
        expectSolvedBlocksGiveTheSampleBySampleOutput(
            samples, blocks, [](const Stage& s) -> const TriodeStageState& { return s.getState().first; });
    }
}

// Blocks against samples, in place and over several blocks, past both ends of the curve.
TEST(CathodeFollowerInputStages, TabulatedBlocksGiveTheSampleBySampleOutput)
{
    CathodeFollowerUnbypassedCathodeInputStage samples(&zoelzerKorenTriodeModel, leadFollower, fs, true),
        blocks(&zoelzerKorenTriodeModel, leadFollower, fs, true);
    const TransferCurve& curve = *samples.getOutputCurve();
    // The sine's amplitude of 400 must exceed both ends of the curve, or the continuations beyond
    // the table would go untested.
    ASSERT_LT(-400.0, curve.getX(0));
    ASSERT_GT(400.0, curve.getX(curve.getNumPoints() - 1));
    int n = 0;
    // n runs on across the blocks, so the sine continues from one to the next and covers about two
    // periods in 1308 samples. The length 0 checks that an empty block changes nothing for those
    // after it.
    for (int length : { 1, 300, 0, 7, 1000 })
    {
        std::vector<double> expected, block;
        for (int i = 0; i < length; ++i, ++n)
        {
            const double x = 400.0 * std::sin(n * 0.01);
            expected.push_back(samples.processSampleTabulated(x));
            block.push_back(x);
        }
        // Input and output are the same array, so each input has to be read before its place is
        // overwritten.
        blocks.processBlockTabulated(block.data(), block.data(), length);
        ASSERT_EQ(expected, block) << n;
    }
}
