#include "dsp/amps/Jcm800.h"
#include "dsp/valves/ValveConstants.h"
#include "foundation/MathConstants.h"
#include "tests/SignalHelpers.h"
#include "tests/dsp/amps/AmpModelFixture.h"
#include "tests/dsp/amps/CoupledStageReference.h"
#include "tests/dsp/amps/DcNewton.h"
#include "tests/dsp/amps/NodalNetwork.h"
#include "tests/dsp/amps/PowerStageReference.h"
#include "tests/dsp/amps/SolverSmallSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <utility>
#include <vector>

using namespace Vantor;

namespace
{
using Jcm800Reference = AmpModelFixture<Jcm800>;
using Complex = std::complex<double>;

constexpr double rate = 176400.0;

// The high-gain path's first triode: supply, grid resistor, plate resistor, cathode resistor, load, -, -, coupling
// capacitor, -, cathode bypass capacitor; its output resistance (100 kOhm beside rp) and load compensation.
const double firstTriodeCircuit[] = { 334.0, 68000.0, 100000.0, 2700.0, 1.47e6, 1e12, 0.0, 2.2e-8, 0.0, 6.8e-7 };
constexpr double firstTriodeOutputResistance = 38461.538461538461;
constexpr double firstTriodeOutputScale = (firstTriodeOutputResistance + 1.47e6) / 1.47e6;

// The first triode's small-signal response, linearised at that rest.
Complex firstTriode(double hz)
{
    const TriodeRest rest = triodeAtRest(quadraticVantorTriodeModel, firstTriodeCircuit);
    const double voltages[] = { rest.grid, rest.plate, rest.cathode, 0.0 };
    return SolverSmallSignal::response(quadraticVantorTriodeModel, firstTriodeCircuit, voltages, false,
                                       firstTriodeOutputScale, hz, rate);
}

// The gain network after a source of Rs: 22 nF into 470 kOhm beside 470 pF, the gain pot's upper part beside 1 nF to
// its wiper W, the output; its lower part to ground, and the next stage's input (9502.4224 Ohm and 21.053878 pF).
Complex gainNetwork(double Rs, float gain, double hz)
{
    const double x = std::clamp(gain / (5.5f - 4.5f * gain), 0.005f, 0.995f);
    const double warped = rate / Vantor::pi<double> * std::tan(Vantor::pi<double> * hz / rate);
    // Nodes: 0 source, 1 behind Rs, 2 N, 3 T, 4 W (output), 5 Q.
    NodalNetwork net(6, warped);
    net.resistor(0, 1, Rs);
    net.capacitor(1, 2, 22e-9);
    net.resistor(2, 3, 470e3);
    net.capacitor(2, 3, 470e-12);
    net.resistor(3, 4, 1e6 * (1.0 - x));
    net.capacitor(3, 4, 1e-9);
    net.resistor(4, -1, 1e6 * x);
    net.resistor(4, 5, 9502.4224);
    net.capacitor(5, -1, 21.053878e-12);
    return net.solve(4);
}

constexpr double tones[] = { 40.0, 110.0, 470.0, 1230.0, 3170.0, 8030.0 }; // whole periods in 0.1 s
constexpr size_t settle = 26460, window = 17640;

std::vector<double> quietTones(double level)
{
    std::vector<double> x(settle + window, 0.0);
    for (double hz : tones)
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += level * std::sin(2.0 * Vantor::pi<double> * hz * static_cast<double>(i) / rate);
    return x;
}
} // namespace

// After construction (its settle run) the first triode rests where its DC node equations put it.
TEST_F(Jcm800Reference, FirstTriodeRestsAtItsOperatingPoint)
{
    expectRestsAt(amp().getFirstTriode(), triodeAtRest(quadraticVantorTriodeModel, firstTriodeCircuit), "first triode");
}

// The third triode and its cathode follower: at rest where their node equations put them, and the tabulated curve's
// slope there, with the follower's 50 kOhm load, times the output scale is the circuit's small-signal gain.
TEST_F(Jcm800Reference, CathodeFollowerStageIsItsCircuitAtRest)
{
    const double circuit[] = { 348.0, 235000.0, 100000.0, 820.0,    1e7,  1e12,    0.0, 0.0, 0.0, 0.0,
                               348.0, 100000.0, 0.0,      100000.0, 1e12, 50000.0, 0.0, 0.0, 0.0, 1e-5 };
    CoupledStageReference::expectStageIsItsCircuitAtRest(amp().getCathodeFollower(), zoelzerKorenTriodeModel, circuit);
}

// The high-gain path is the low-gain one with the first triode in front and the gain network behind its output
// resistance instead of 5 kOhm; the rest of the chain is shared, so the ratio of the two paths' responses to quiet
// tones is the first triode's response times the ratio of the two gain networks'.
TEST_F(Jcm800Reference, HighGainPathAddsTheFirstTriode)
{
    const std::vector<double> input = quietTones(1e-5);
    for (float gain : { 0.5f, 0.15f, 0.9f })
    {
        const auto response = [&](float mode)
        {
            SetUp();
            amp().setParameterValue(Jcm800::gain, gain);
            amp().setParameterValue(Jcm800::mode, 1.0f);
            run(std::vector<double>(4000, 0.0)); // both gain networks glide to the knob
            amp().setParameterValue(Jcm800::mode, 0.0f);
            run(std::vector<double>(4000, 0.0));
            amp().setParameterValue(Jcm800::mode, mode);
            amp().reset();
            return run(input);
        };
        const std::vector<double> high = response(1.0f), low = response(0.0f);
        // Each network as its glide left it, within the smoother's threshold of the knob.
        const float highGain = amp().getHighGainNetwork().getFilter().getParameter(0);
        const float lowGain = amp().getLowGainNetwork().getFilter().getParameter(0);
        ASSERT_NEAR(highGain, gain, 0.001f);
        ASSERT_NEAR(lowGain, gain, 0.001f);
        for (double hz : tones)
        {
            const Complex measured =
                tonePhasor(high, hz, rate, settle, window) / tonePhasor(low, hz, rate, settle, window);
            const Complex expected = firstTriode(hz) * gainNetwork(firstTriodeOutputResistance, highGain, hz) /
                                     gainNetwork(Jcm800::lowGainSourceResistance, lowGain, hz);
            EXPECT_LT(std::abs(measured / expected - 1.0), 1e-3)
                << "first triode and gain networks, gain " << gain << ", " << hz << " Hz: measured "
                << 20.0 * std::log10(std::abs(measured)) << " dB, expected " << 20.0 * std::log10(std::abs(expected))
                << " dB";
        }
    }
}

// The power stage's resting point: "Bias Main" and "Pentodes Type" move only its slope, so the ratio of the responses
// to quiet tones at two settings is the ratio of the stage's slopes at the grid voltages the circuit gives them (bias
// plus the type's correction). A bias or a correction a few volts off fails.
TEST_F(Jcm800Reference, PowerStageRestsAtItsBias)
{
    const std::vector<double> input = PowerStageReference::biasTestTones(1e-4, rate, settle + window);
    PowerStageReference::expectResponsesFollowTheBias(
        amp().getPowerStage(),
        [&](float biasMain, float pentodesType)
        {
            SetUp();
            amp().setParameterValue(Jcm800::mode, 0.0f);
            amp().setParameterValue(Jcm800::biasMain, biasMain);
            amp().setParameterValue(Jcm800::pentodesType, pentodesType);
            amp().reset();
            return run(input);
        },
        { 0.5f, 0.0f }, { { 0.27f, 0.0f }, { 0.8f, 0.0f }, { 0.5f, 0.5f }, { 0.5f, 1.0f }, { 0.27f, 1.0f } }, rate,
        settle, window);
}

// The power stage's 18 curves against the circuit's table: each type's tubes, grid current from its first
// conducting point, screen current and output voltage over the whole walk, in 0.1 V steps; the currents rise from
// 0 A to their largest value at the top, the output falls from the 467 V supply to a few volts (the table's figures
// are rounded to two places). The walk's upper end may lie a volt off, as its floating-point path rounds.
TEST_F(Jcm800Reference, PowerStageCurvesSpanTheirTables)
{
    const struct
    {
        int type;
        bool second;
        int gridPoints;
        double gridFrom;
        int points;
        double from, to;
        double topGrid, topScreenLow, topScreenHigh;
    } sides[] = {
        { 0, false, 2452, -2.1, 4761, -233.0, 243.0, 0.0325, 0.098, 0.108 },
        { 0, true, 2880, -1.9, 5001, -214.0, 286.0, 0.0407, 0.115, 0.127 },
        { 1, false, 2452, -2.1, 5291, -286.0, 243.0, 0.0325, 0.098, 0.108 },
        { 1, true, 2880, -1.9, 5491, -263.0, 286.0, 0.0407, 0.115, 0.127 },
        { 2, false, 2452, -2.1, 6541, -411.0, 243.0, 0.0325, 0.098, 0.108 },
        { 2, true, 2880, -1.9, 6621, -376.0, 286.0, 0.0407, 0.115, 0.127 },
    };
    for (const auto& side : sides)
    {
        const auto& pair = *amp().getPowerStage().getStages(side.type);
        const auto& curves = (side.second ? pair.getSecondSide() : pair.getFirstSide()).getCurves();
        SCOPED_TRACE("type " + std::to_string(side.type) + (side.second ? ", second tube" : ", first tube"));
        const HeldTransferCurve& grid = *curves.gridCurrent;
        const HeldTransferCurve& screen = *curves.screenCurrent;
        const TransferCurve& output = *curves.outputVoltage;

        const double to = grid.getX(grid.getNumPoints() - 1);
        EXPECT_NEAR(to, side.to, 1.0 + 1e-6);
        EXPECT_NEAR(to, std::round(to), 1e-6);
        EXPECT_EQ(grid.getNumPoints(), side.gridPoints + (int)std::lround(10.0 * (to - side.to)));
        EXPECT_NEAR(grid.getX(0), side.gridFrom, 1e-9);
        EXPECT_EQ(grid.getY(0), 0.0);
        EXPECT_NEAR(grid.getY(grid.getNumPoints() - 1), side.topGrid, 0.0015);
        const auto spansTheWalk = [&](const auto& curve)
        {
            EXPECT_EQ(curve.getNumPoints(), side.points + (int)std::lround(10.0 * (to - side.to)));
            EXPECT_EQ(curve.getX(0), side.from);
            EXPECT_NEAR(curve.getX(curve.getNumPoints() - 1), to, 1e-6);
        };
        spansTheWalk(screen);
        spansTheWalk(output);
        EXPECT_EQ(screen.getY(0), 0.0);
        EXPECT_GE(screen.getY(screen.getNumPoints() - 1), side.topScreenLow - 0.0005);
        EXPECT_LE(screen.getY(screen.getNumPoints() - 1), side.topScreenHigh + 0.0005);
        EXPECT_NEAR(output.getY(0), 467.0, 1e-6);
        EXPECT_GE(output.getY(output.getNumPoints() - 1), 2.75);
        EXPECT_LE(output.getY(output.getNumPoints() - 1), 4.45);
    }
}
