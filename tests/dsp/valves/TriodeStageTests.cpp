/*
 * Checks triode valve stage models against closed-form circuit formulas, recorded operating points
 * and their own alternative processing paths. Circuits are plain number arrays handed to stage
 * constructors together with a triode model and one sample rate. The first tests read values that
 * are ready after construction: static solutions, small-signal figures and tabulated curves. The
 * later ones push samples through stages, where state carries from call to call, so they either
 * reset a stage between runs or use two identical instances, one for single samples and one for
 * blocks.
 */
#include "dsp/valves/BypassedCathodeTriodeStages.h"
#include "dsp/valves/CathodyneStage.h"
#include "dsp/valves/UnbypassedCathodeTriodeStage.h"
#include "dsp/valves/ValveConstants.h"
#include "tests/dsp/valves/SolvedStageBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Vantor;

const double fs = 176400.0;
// The tests repeat some of these entries as literals: 309 as the supply, 180000 and 1800 as the
// plate and cathode resistors, and 500000 as the load. Changing an entry here means changing those
// expectations too.
const double uberschallFirst[] = { 309, 73000, 180000, 1800, 500000, 1e12, 2.2e-11, 2.2e-8, 0, 4.7e-6 };
// The second entry equals the output resistance expected of the stage above: 180000 in parallel
// with 62500 is 46391.75. Of the 3000 in the cathode, only one 1500 part enters the expected gain
// and output resistance.
const double uberschallHalf[] = { 309, 46391.75, 100000, 3000, 470000, 1e12, 0, 2.2e-8, 0, 2.2e-6, 1500, 1500 };
const double jcm800Unbypassed[] = { 334, 235000, 100000, 10000, 940000, 1e12, 0, 2.2e-8, 0 };
const double uberschallCathodyne[] = { 383, 10000, 1e6, 22000, 470, 22000, 100000, 1e12, 1e12, 0, 0, 0, 0 };

// An alias for the shared model object, so &triode yields the same address as
// &zoelzerKorenTriodeModel.
const TriodeModel& triode = zoelzerKorenTriodeModel;
// Small-signal constants behind the closed-form expectations. They are written out rather than
// read from the model, so they have to agree with the ones the stages use for this triode.
const double mu = 94.08, rp = 62500.0, cgk = 2.3e-12, cgp = 2.4e-12;

// Exposes the base stage's static solves.
class ProbeStage final : public BaseTriodeStage
{
public:
    // The using declarations below lift the inherited solves to public access, so a test can start
    // them from a state of its own choosing.
    ProbeStage() : BaseTriodeStage(&zoelzerKorenTriodeModel, uberschallFirst, fs) {}
    using BaseTriodeStage::solveStatic;
    using BaseTriodeStage::solveStaticLoaded;

protected:
    // These overrides are empty because the probe is only asked for static points and the load
    // line. Gain, input capacitance and output scale must not be read from it.
    void computeGain() override {}
    void computeInputCapacitance() override {}
    void computeOutputScale() override {}
};

TEST(BaseTriodeStage, OperatingAndCutoffPoints)
{
    ProbeStage stage;
    const TriodeStageState& op = stage.getOperatingPoint();
    EXPECT_NEAR(op.gridVoltage, 0.0, 1e-6);
    EXPECT_NEAR(op.cathodeVoltage, 1.42, 0.005);
    EXPECT_NEAR(op.plateVoltage, 166.7, 0.05);
    EXPECT_NEAR(op.plateCurrent, 0.79e-3, 0.005e-3);
    // The cathode resistor carries plate and grid current together, so grid current is what
    // remains of Vk / 1800 after the plate current: 1.42 / 1800 is about 0.789 mA, nearly all of
    // it plate current.
    EXPECT_NEAR(op.gridCurrent, op.cathodeVoltage / 1800.0 - op.plateCurrent, 1e-15);

    // Starts well away from the solution, at half the supply: 154.5 V on the plate and, for the
    // same current through 1800 ohms, 1.545 V on the cathode. The solve updates this state in
    // place and must land on the stored operating point, with its returned count at most 8.
    TriodeStageState fromStart;
    fromStart.plateVoltage = 309.0 / 2.0;
    fromStart.cathodeVoltage = (309.0 - fromStart.plateVoltage) / 180000.0 * 1800.0;
    EXPECT_LE(stage.solveStatic(0.0, fromStart), 8);
    EXPECT_NEAR(fromStart.plateVoltage, op.plateVoltage, 1e-9);

    // At -1e6 V nothing conducts: the loaded plate is the plain divider against the coupled load.
    const double dividerPlate = (309.0 / 180000.0 + op.plateVoltage / 500000.0) / (1.0 / 180000.0 + 1.0 / 500000.0);
    // With 166.7 V held across the coupling to the load, the divider gives (1.7167 mA + 0.3334 mA)
    // / 7.5556 uS, about 271.3 V. That is below the 309 V supply because the 500000 ohm load still
    // draws current when the triode does not.
    const TriodeStageState& cut = stage.getCutoffPoint();
    EXPECT_NEAR(cut.plateVoltage, dividerPlate, 1e-9);
    EXPECT_NEAR(cut.plateVoltage, 271.3, 0.05);
    EXPECT_NEAR(cut.cathodeVoltage, 0.0, 1e-6);
    EXPECT_EQ(0.0, cut.plateCurrent);
    EXPECT_EQ(0.0, cut.gridCurrent);

    // The loaded solve begins at the full supply voltage, not at the divider value, and its
    // returned count may be at most 3.
    TriodeStageState cutFromStart;
    cutFromStart.gridVoltage = -1e6;
    cutFromStart.plateVoltage = 309.0;
    EXPECT_LE(stage.solveStaticLoaded(-1e6, cutFromStart), 3);

    // The slope runs from the cut-off point, where current is zero, to the operating point. It is
    // negative because the plate-cathode voltage drops as current rises: 0.79 mA over (165.3 -
    // 271.3) V. Its size matches 1 / (180000 || 500000 + 1800) = 1 / 134153.
    EXPECT_NEAR(stage.getLoadLineSlope(),
                op.plateCurrent / ((op.plateVoltage - op.cathodeVoltage) - stage.getCutoffPlateCathodeVoltage()),
                1e-18);
    EXPECT_NEAR(stage.getLoadLineSlope(), -7.454e-6, 0.001e-6);
    EXPECT_NEAR(stage.getCutoffPlateCathodeVoltage(), 271.32, 0.01);
}

TEST(TriodeStages, SmallSignalValues)
{
    const FullyBypassedCathodeTriodeStage fully(&triode, uberschallFirst, fs);
    const HalfBypassedCathodeTriodeStage half(&triode, uberschallHalf, fs);
    const UnbypassedCathodeTriodeStage plate(&triode, jcm800Unbypassed, 0, fs);
    const UnbypassedCathodeTriodeStage cathode(&triode, jcm800Unbypassed, 1, fs);

    // An unbypassed cathode resistance appears multiplied by mu + 1 in the plate circuit, which
    // lowers the gain and raises the output resistance. Here 95.08 * 1500 = 142620, so the gain is
    // 9408000 / 305120, about 30.8, against 69.83 for the fully bypassed stage.
    const double halfGain = mu * 100000.0 / ((mu + 1.0) * 1500.0 + 100000.0 + rp);
    const double halfRout = 100000.0 * (rp + (mu + 1.0) * 1500.0) / (100000.0 + rp + (mu + 1.0) * 1500.0);
    const double unbypassedGain = mu * 100000.0 / ((mu + 1.0) * 10000.0 + 100000.0 + rp);
    const double plateRout = 100000.0 * ((mu + 1.0) * 10000.0 + rp) / ((mu + 1.0) * 10000.0 + rp + 100000.0);
    // Seen from the cathode, the plate-side resistance is divided by mu + 1: 162500 / 95.08 is
    // about 1709 ohms. In parallel with the 10000 ohm cathode resistor that leaves about 1460
    // ohms.
    const double r = (rp + 100000.0) / (mu + 1.0);
    const double cathodeRout = 10000.0 * r / (r + 10000.0);

    // The fully bypassed figures are rounded literals and so get looser tolerances. Their input
    // capacitance includes the 2.2e-11 entry in parallel with cgp: 2.3e-12 + 70.83 * 2.44e-11 =
    // 1.7306e-9. The other rows use cgp alone, multiplied by one plus the gain.
    const struct
    {
        const char* what;
        double actual, expected, relative;
    } cases[] = {
        { "fully bypassed gain", fully.getGain(), 69.83, 1e-4 },
        { "fully bypassed input capacitance", fully.getInputCapacitance(), 1.7306e-9, 1e-4 },
        { "fully bypassed output resistance", fully.getOutputResistance(), 46391.75, 1e-6 },
        { "fully bypassed output scale", fully.getOutputScale(), 1.0928, 1e-4 },
        { "half bypassed gain", half.getGain(), halfGain, 1e-12 },
        { "half bypassed input capacitance", half.getInputCapacitance(), cgk + (1.0 + halfGain) * cgp, 1e-12 },
        { "half bypassed output resistance", half.getOutputResistance(), halfRout, 1e-12 },
        { "half bypassed output scale", half.getOutputScale(), (halfRout + 470000.0) / 470000.0, 1e-12 },
        { "unbypassed gain", plate.getGain(), unbypassedGain, 1e-12 },
        { "unbypassed input capacitance", plate.getInputCapacitance(), cgk + (1.0 + unbypassedGain) * cgp, 1e-12 },
        { "unbypassed plate output resistance", plate.getOutputResistance(), plateRout, 1e-12 },
        { "unbypassed plate output scale", plate.getOutputScale(), (plateRout + 940000.0) / 940000.0, 1e-12 },
        { "unbypassed cathode output resistance", cathode.getOutputResistance(), cathodeRout, 1e-12 },
        { "unbypassed cathode output scale", cathode.getOutputScale(), (cathodeRout + 1e12) / 1e12, 1e-12 },
    };

    // Tolerances are relative because the values range from picofarads to tens of kilohms. A
    // single absolute limit would be meaningless at one end or the other.
    for (const auto& c : cases)
        EXPECT_NEAR(c.actual, c.expected, c.relative * std::abs(c.expected)) << c.what;
}

TEST(TriodeStages, TabulatedRanges)
{
    const FullyBypassedCathodeTriodeStage fully(&triode, uberschallFirst, fs);
    const UnbypassedCathodeTriodeStage plate(&triode, jcm800Unbypassed, 0, fs);
    const UnbypassedCathodeTriodeStage cathode(&triode, jcm800Unbypassed, 1, fs);
    const CathodyneStage cathodyne(&triode, uberschallCathodyne, 1, fs);

    // Where a walk stops depends on the last bits of the cut-off solution, so the limits are
    // checked to within a step or two.
    const struct
    {
        const char* what;
        const TransferCurve& curve;
        double firstX, lastX, limitTolerance;
        int points, pointTolerance;
        double firstY, lastY, yTolerance;
    } cases[] = {
        { "bypassed plate current", fully.getPlateCurrentCurve(), -13.8, 202.0, 0.15, 2159, 2, 0.0, 0.0, 1e-17 },
        { "unbypassed plate output", plate.getTransferCurve(), -16.6, 334.0, 0.15, 3507, 2, 330.73, 52.5, 0.1 },
        { "unbypassed cathode output", cathode.getTransferCurve(), -24.2, 334.0, 0.15, 3583, 2, 3.4e-8, 43.0, 0.5 },
        { "cathodyne cathode output", cathodyne.getTransferCurve(), -383.0, 383.0, 1e-9, 7661, 0, -5.85, 268.5, 0.1 },
    };

    for (const auto& c : cases)
    {
        const int n = c.curve.getNumPoints();
        EXPECT_NEAR(c.curve.getX(0), c.firstX, c.limitTolerance) << c.what;
        EXPECT_NEAR(c.curve.getX(n - 1), c.lastX, c.limitTolerance) << c.what;
        EXPECT_NEAR(n, c.points, c.pointTolerance) << c.what;
        EXPECT_NEAR(c.curve.getY(0), c.firstY, c.yTolerance) << c.what;
        EXPECT_NEAR(c.curve.getY(n - 1), c.lastY, c.yTolerance) << c.what;
    }

    // The upward walks stop at the first accumulated input above the supply.
    EXPECT_EQ(334.00000000000745, plate.getTransferCurve().getX(plate.getTransferCurve().getNumPoints() - 1));
    // The excess over 334 is rounding gathered while adding up the steps. The exact comparison
    // above therefore also fixes the walk's start, step and order of summation.
    EXPECT_GT(plate.getTransferCurve().getX(plate.getTransferCurve().getNumPoints() - 1), 334.0);

    // The plate curve falls with rising input, the cathode curve rises.
    EXPECT_GT(plate.getTransferCurve()(-1.0), plate.getTransferCurve()(1.0));
    EXPECT_LT(cathode.getTransferCurve()(-1.0), cathode.getTransferCurve()(1.0));

    // The bypassed stage's walks start at the whole volt nearest Vg - Vk (-1.42 -> -1).
    EXPECT_NEAR(std::remainder(fully.getPlateCurrentCurve().getX(0) + 1.0, 0.1), 0.0, 1e-9);
}

TEST(TriodeStages, CathodyneOperatingPointAndValues)
{
    const CathodyneStage stage(&triode, uberschallCathodyne, 1, fs);
    const CathodyneStageState& op = stage.getOperatingPoint();
    // These voltages hang together through the circuit values: 0.213 mA through 470 ohms puts the
    // cathode 0.1 V above the junction, and through 22000 ohms it puts the plate about 4.69 V
    // below 383 V. The grid sits at about 4.583 * 10000 / 1010000 = 0.045 V.
    EXPECT_NEAR(op.gridVoltage, 0.045, 0.001);
    EXPECT_NEAR(op.cathodeVoltage, 4.683, 0.001);
    EXPECT_NEAR(op.junctionVoltage, 4.583, 0.001);
    EXPECT_NEAR(op.plateVoltage, 378.32, 0.01);
    EXPECT_NEAR(op.plateCurrent, 0.213e-3, 0.001e-3);

    // r is the resistance looking into the cathode, 84500 / 95.08, about 889 ohms. The cathode
    // output sees it in parallel with 470 + 22000, while the junction output sees r + 470 in
    // parallel with 22000. Selector 1 takes the cathode output, so the output scale is built from
    // that resistance.
    const double r = (rp + 22000.0) / (mu + 1.0);
    const double gain = mu * 22000.0 / ((mu + 1.0) * (470.0 + 22000.0) + 22000.0 + rp);
    EXPECT_NEAR(stage.getGain(), gain, 1e-12 * gain);
    EXPECT_NEAR(stage.getInputCapacitance(), cgk + (1.0 + gain) * cgp, 1e-24);
    EXPECT_NEAR(stage.getCathodeOutputResistance(), r * 22470.0 / (r + 22470.0), 1e-9);
    EXPECT_NEAR(stage.getJunctionOutputResistance(), 22000.0 * (r + 470.0) / (r + 22470.0), 1e-9);
    EXPECT_NEAR(stage.getOutputScale(), (stage.getCathodeOutputResistance() + 100000.0) / 100000.0, 1e-12);
}

TEST(TriodeStages, SelectorsAreClamped)
{
    // Out-of-range selectors go to the nearest valid one: 0 or 1 for this stage, 0 to 2 for the
    // cathodyne. Selector 2 is the junction output, which the last two checks confirm through its
    // resistance and its curve at zero input.
    const UnbypassedCathodeTriodeStage high(&triode, jcm800Unbypassed, 7, fs);
    const UnbypassedCathodeTriodeStage low(&triode, jcm800Unbypassed, -2, fs);
    EXPECT_EQ(1, high.getOutputSelector());
    EXPECT_EQ(0, low.getOutputSelector());

    const CathodyneStage above(&triode, uberschallCathodyne, 9, fs);
    const CathodyneStage below(&triode, uberschallCathodyne, -1, fs);
    EXPECT_EQ(2, above.getOutputSelector());
    EXPECT_EQ(0, below.getOutputSelector());
    EXPECT_EQ(above.getJunctionOutputResistance(), above.getOutputResistance());
    EXPECT_NEAR(above.getTransferCurve()(0.0), above.getOperatingPoint().junctionVoltage, 1e-6);
}

// Silence after construction and after reset, and finite output for any drive, for every stage kind.
struct StageUnderTest
{
    std::string name;
    std::function<double(double)> process;
    std::function<void()> reset;
    double silenceTolerance;
};

// Replaces whatever keep held with the new stages. The callables also capture the shared pointers
// by value, so a stage lives as long as either its entry or keep does. Both callables of an entry
// act on the same instance, which is what makes reset affect later process calls.
std::vector<StageUnderTest> everyStageKind(std::vector<std::shared_ptr<void>>& keep)
{
    auto fully = std::make_shared<FullyBypassedCathodeTriodeStage>(&triode, uberschallFirst, fs);
    auto half = std::make_shared<HalfBypassedCathodeTriodeStage>(&triode, uberschallHalf, fs);
    auto plate = std::make_shared<UnbypassedCathodeTriodeStage>(&triode, jcm800Unbypassed, 0, fs);
    auto cathode = std::make_shared<UnbypassedCathodeTriodeStage>(&triode, jcm800Unbypassed, 1, fs);
    auto cathodyne = std::make_shared<CathodyneStage>(&triode, uberschallCathodyne, 1, fs);
    keep = { fully, half, plate, cathode, cathodyne };

    return {
        { "fully bypassed", [fully](double x) { return fully->processSampleSolved(x); }, [fully] { fully->reset(); },
          1e-6 },
        { "half bypassed", [half](double x) { return half->processSampleSolved(x); }, [half] { half->reset(); }, 1e-6 },
        { "unbypassed plate", [plate](double x) { return plate->processSampleTabulated(x); },
          [plate] { plate->reset(); }, 1e-9 },
        { "unbypassed cathode", [cathode](double x) { return cathode->processSampleTabulated(x); },
          [cathode] { cathode->reset(); }, 1e-9 },
        { "cathodyne", [cathodyne](double x) { return cathodyne->processSampleTabulated(x); },
          [cathodyne] { cathodyne->reset(); }, 1e-9 },
    };
}

// The stage is passed as const, yet every call advances the state of the object behind the
// callable. The result is thus the peak of the next samples, not a repeatable reading.
double loudestOfSilence(const StageUnderTest& stage, int samples)
{
    double loudest = 0.0;
    for (int i = 0; i < samples; ++i)
        loudest = std::max(loudest, std::abs(stage.process(0.0)));
    return loudest;
}

TEST(TriodeStages, SilenceGivesNearZeroFromAFreshAndAResetStage)
{
    std::vector<std::shared_ptr<void>> keep;
    for (const auto& stage : everyStageKind(keep))
    {
        EXPECT_LT(loudestOfSilence(stage, 4000), stage.silenceTolerance) << stage.name << " fresh";

        // Drives the stage away from rest first, so that the second silence check shows reset
        // really clears the accumulated state.
        for (int i = 0; i < 20000; ++i)
            stage.process(3.0 * std::sin(i * 0.01));
        stage.reset();
        EXPECT_LT(loudestOfSilence(stage, 4000), stage.silenceTolerance) << stage.name << " reset";
    }
}

TEST(TriodeStages, OutputStaysFiniteForAnyDrive)
{
    std::vector<std::shared_ptr<void>> keep;
    for (const auto& stage : everyStageKind(keep))
        for (double amplitude : { 50.0, 1000.0, 1e6 })
        {
            // Latches at the first non-finite sample and then stops calling the stage, giving one
            // failure message per amplitude. The reset afterwards keeps one amplitude's state out
            // of the next.
            bool finite = true;
            for (int i = 0; i < 5000; ++i)
                finite = finite && std::isfinite(stage.process(amplitude * std::sin(i * 0.003)));
            EXPECT_TRUE(finite) << stage.name << " at " << amplitude;
            stage.reset();
        }
}

// The tabulated stages' blocks against their samples, in place and over several blocks, so that the
// output filter's state carries from one block to the next.
template <typename Stage>
void expectBlocksGiveTheSampleBySampleOutput(Stage& samples, Stage& blocks, double amplitude)
{
    // The amplitude has to exceed both ends of the curve, otherwise inputs outside the table would
    // go untested. A failed ASSERT leaves only this helper, not the calling test.
    const TransferCurve& curve = samples.getTransferCurve();
    ASSERT_LT(-amplitude, curve.getX(0));
    ASSERT_GT(amplitude, curve.getX(curve.getNumPoints() - 1));
    int n = 0;
    // The lengths include a single sample and an empty block. n runs on across blocks, so the sine
    // stays continuous, and the 1308 samples in total cover two full cycles and reach both peaks.
    for (int length : { 1, 300, 0, 7, 1000 })
    {
        std::vector<double> expected, block;
        for (int i = 0; i < length; ++i, ++n)
        {
            const double x = amplitude * std::sin(n * 0.01);
            expected.push_back(samples.processSampleTabulated(x));
            block.push_back(x);
        }
        // Input and output are the same buffer, so block holds the result afterwards. The
        // comparison is exact: the block path must give the same values as the sample path, not
        // merely close ones.
        blocks.processBlockTabulated(block.data(), block.data(), length);
        ASSERT_EQ(expected, block) << n;
    }
}

TEST(TriodeStages, TabulatedBlocksGiveTheSampleBySampleOutput)
{
    for (int selector : { 0, 1 })
    {
        UnbypassedCathodeTriodeStage samples(&triode, jcm800Unbypassed, selector, fs),
            blocks(&triode, jcm800Unbypassed, selector, fs);
        expectBlocksGiveTheSampleBySampleOutput(samples, blocks, 400.0); // past both ends of the curve
    }
}

// The bypassed stages' solved blocks, with the softplus grid law (called as its final type) and with another.
template <typename Stage>
void expectSolvedBlocksOfTheStage(const TriodeModel& model, const double* circuit)
{
    // Two instances with the same model and circuit start from the same state. The accessor passed
    // on below declares a reference return type, so the state is read in place instead of being
    // copied.
    Stage samples(&model, circuit, fs), blocks(&model, circuit, fs);
    expectSolvedBlocksGiveTheSampleBySampleOutput(
        samples, blocks, [](const Stage& s) -> const TriodeStageState& { return s.getState(); });
}

TEST(TriodeStages, SolvedBlocksGiveTheSampleBySampleOutput)
{
    for (const TriodeModel* model : { &zoelzerKorenTriodeModel, &quadraticVantorTriodeModel })
    {
        expectSolvedBlocksOfTheStage<FullyBypassedCathodeTriodeStage>(*model, uberschallFirst);
        expectSolvedBlocksOfTheStage<HalfBypassedCathodeTriodeStage>(*model, uberschallHalf);
    }
}

TEST(TriodeStages, ResetReturnsTheBypassedStateToTheOperatingPoint)
{
    FullyBypassedCathodeTriodeStage stage(&triode, uberschallFirst, fs);
    // Compares with == because reset must restore the stored operating point itself, not settle
    // close to it.
    const auto same = [](const TriodeStageState& a, const TriodeStageState& b)
    {
        return a.gridVoltage == b.gridVoltage && a.cathodeVoltage == b.cathodeVoltage &&
               a.plateVoltage == b.plateVoltage && a.plateCurrent == b.plateCurrent && a.gridCurrent == b.gridCurrent;
    };

    EXPECT_TRUE(same(stage.getState(), stage.getOperatingPoint()));
    for (int i = 0; i < 1000; ++i)
        stage.processSampleSolved(2.0);
    // Confirms that the steady 2 V input has moved the cathode voltage. Without this, the check
    // after reset could pass on a stage whose state never changed.
    EXPECT_GT(stage.getState().cathodeVoltage, stage.getOperatingPoint().cathodeVoltage);
    stage.reset();
    EXPECT_TRUE(same(stage.getState(), stage.getOperatingPoint()));
}

} // namespace
