// The clean 1 amp against its circuit: both triode stages at rest, solved here from their circuit records, and its
// power stage's resting point.
#include "dsp/amps/SuperReverb.h"
#include "dsp/valves/ValveConstants.h"
#include "tests/dsp/amps/AmpModelFixture.h"
#include "tests/dsp/amps/DcNewton.h"
#include "tests/dsp/amps/PowerStageReference.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vantor;

namespace
{
using SuperReverbReference = AmpModelFixture<SuperReverb>;

constexpr double rate = 176400.0;
constexpr size_t settle = 26460, window = 17640;

// Supply, grid resistor, plate resistor, cathode resistor, load, -, -, coupling capacitor, -, bypass capacitor.
const double firstTriode[] = { 410.0, 68000.0, 100000.0, 1500.0, 100000.0, 1e12, 0.0, 1e-6, 0.0, 2.5e-5 };
const double secondTriode[] = { 410.0, 120000.0, 100000.0, 820.0, 440000.0, 1e12, 0.0, 4.7e-8, 0.0, 2.5e-5 };
} // namespace

TEST_F(SuperReverbReference, TriodeStagesRestAtTheirOperatingPoints)
{
    expectRestsAt(amp().getFirstTriode(), triodeAtRest(quadraticVantorTriodeModel, firstTriode), "first triode");
    expectRestsAt(amp().getSecondTriode(), triodeAtRest(quadraticVantorTriodeModelNoCapacitance, secondTriode),
                  "second triode");
}

TEST_F(SuperReverbReference, PowerStageRestsAtItsBias)
{
    const std::vector<double> input = PowerStageReference::biasTestTones(1e-4, rate, settle + window);
    PowerStageReference::expectResponsesFollowTheBias(
        amp().getPowerStage(),
        [&](float biasMain, float pentodesType)
        {
            SetUp();
            amp().setParameterValue(SuperReverb::biasMain, biasMain);
            amp().setParameterValue(SuperReverb::pentodesType, pentodesType);
            amp().reset();
            return run(input);
        },
        { 0.5f, 0.5f }, { { 0.3f, 0.5f }, { 0.8f, 0.5f }, { 0.5f, 0.0f }, { 0.5f, 1.0f }, { 0.7f, 1.0f } }, rate,
        settle, window);
}
