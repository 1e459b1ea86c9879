// The clean 2 amp against its circuit: its stages at rest and their small-signal gains, solved here from the
// circuit values, and its power stage's resting point.
#include "dsp/amps/Bassman.h"
#include "dsp/valves/ValveConstants.h"
#include "tests/dsp/amps/AmpModelFixture.h"
#include "tests/dsp/amps/CoupledStageReference.h"
#include "tests/dsp/amps/DcNewton.h"
#include "tests/dsp/amps/PowerStageReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Vantor;

namespace
{
using BassmanReference = AmpModelFixture<Bassman>;

constexpr double rate = 176400.0;
constexpr size_t settle = 26460, window = 17640;
} // namespace

// The first stage at rest, both triodes of the valve on the shared 820 Ohm cathode resistor (its capacitors carry
// no current): grid (0 - Vg) / 68k = Ig, plate (325 - Vp) / 100k = Ip, idle plate (325 - Vp2) / 100k = Ip2 with the
// idle grid at 0 V, cathode Ip + Ig + Ip2 = Vk / 820.
TEST_F(BassmanReference, FirstStageRestsAtItsOperatingPoint)
{
    const TriodeModel& triode = quadraticVantorTriodeModel;
    double v[4] = { 0.0, 200.0, 1.5, 200.0 }; // grid, plate, cathode, idle plate
    solveByNewton(v,
                  [&](const double(&u)[4], double(&f)[4])
                  {
                      const double ig = lawCurrent(*triode.gridCurrentModel, u[0], u[2], u[1]);
                      const double ip = lawCurrent(*triode.plateCurrentModel, u[0], u[2], u[1]);
                      const double ip2 = lawCurrent(*triode.plateCurrentModel, 0.0, u[2], u[3]);
                      f[0] = -u[0] / 68000.0 - ig;
                      f[1] = (325.0 - u[1]) / 100000.0 - ip;
                      f[2] = ip + ig + ip2 - u[2] / 820.0;
                      f[3] = (325.0 - u[3]) / 100000.0 - ip2;
                  });
    // The solver's voltages: grid, plate, cathode, output, idle plate, idle output.
    const double* settled = amp().getFirstTriode().getVoltages();
    EXPECT_NEAR(settled[0], v[0], 1e-6) << "first stage's grid";
    EXPECT_NEAR(settled[1], v[1], 1e-4) << "first stage's plate";
    EXPECT_NEAR(settled[2], v[2], 1e-6) << "first stage's cathode";
    EXPECT_NEAR(settled[3], 0.0, 1e-6) << "first stage's output";
    EXPECT_NEAR(settled[4], v[3], 1e-4) << "first stage's idle plate";
    EXPECT_NEAR(settled[5], 0.0, 1e-6) << "first stage's idle output";
}

// The gain triode and its cathode follower: at rest where their node equations put them, and the tabulated curve's
// slope there, with the follower's 60 kOhm load, times the output scale is the circuit's small-signal gain.
TEST_F(BassmanReference, CathodeFollowerStageIsItsCircuitAtRest)
{
    // The gain triode's grid resistor is the first stage's output resistance (100 kOhm beside rp) and 270 kOhm.
    const double circuit[] = { 325.0,    38461.538461538461 + 270000.0,
                               100000.0, 820.0,
                               1e7,      1e12,
                               0.0,      0.0,
                               0.0,      0.0,
                               325.0,    100000.0,
                               0.0,      100000.0,
                               1e12,     60000.0,
                               0.0,      0.0,
                               0.0,      1e-5 };
    CoupledStageReference::expectStageIsItsCircuitAtRest(amp().getCathodeFollower(), zoelzerKorenTriodeModel, circuit);
}

// The power stage's resting point: its response follows the slope at the grid voltages the circuit gives.
TEST_F(BassmanReference, PowerStageRestsAtItsBias)
{
    const std::vector<double> input = PowerStageReference::biasTestTones(1e-4, rate, settle + window);
    PowerStageReference::expectResponsesFollowTheBias(
        amp().getPowerStage(),
        [&](float biasMain, float pentodesType)
        {
            SetUp();
            amp().setParameterValue(Bassman::biasMain, biasMain);
            amp().setParameterValue(Bassman::pentodesType, pentodesType);
            amp().reset();
            return run(input);
        },
        { 0.5f, 0.5f }, { { 0.3f, 0.5f }, { 0.8f, 0.5f }, { 0.5f, 0.0f }, { 0.5f, 1.0f }, { 0.7f, 1.0f } }, rate,
        settle, window);
}
