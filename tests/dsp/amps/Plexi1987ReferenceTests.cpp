// The lead amp against its circuit: its first triodes at rest, solved here from their circuit records, and its
// power stage's resting point.
#include "dsp/amps/Plexi1987.h"
#include "dsp/valves/ValveConstants.h"
#include "tests/dsp/amps/AmpModelFixture.h"
#include "tests/dsp/amps/DcNewton.h"
#include "tests/dsp/amps/PowerStageReference.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vantor;

namespace
{
using Plexi1987Reference = AmpModelFixture<Plexi1987>;

constexpr double rate = 176400.0;
constexpr size_t settle = 26460, window = 17640;

// Supply, grid resistor, plate resistor, cathode resistor, load, -, -, coupling capacitor, -, bypass capacitor.
const double normalTriode[] = { 225.0, 68000.0, 100000.0, 820.0, 1e6, 1e12, 0.0, 1e-7, 0.0, 3.2e-4 };
const double brightTriode[] = { 225.0, 68000.0, 100000.0, 2700.0, 1e6, 1e12, 0.0, 1e-7, 0.0, 6.8e-7 };
} // namespace

TEST_F(Plexi1987Reference, FirstTriodesRestAtTheirOperatingPoints)
{
    expectRestsAt(amp().getNormalTriode(), triodeAtRest(quadraticVantorTriodeModel, normalTriode),
                  "normal first triode");
    expectRestsAt(amp().getBrightTriode(), triodeAtRest(quadraticVantorTriodeModel, brightTriode),
                  "bright first triode");
}

TEST_F(Plexi1987Reference, PowerStageRestsAtItsBias)
{
    const std::vector<double> input = PowerStageReference::biasTestTones(1e-4, rate, settle + window);
    PowerStageReference::expectResponsesFollowTheBias(
        amp().getPowerStage(),
        [&](float biasMain, float pentodesType)
        {
            SetUp();
            amp().setParameterValue(Plexi1987::biasMain, biasMain);
            amp().setParameterValue(Plexi1987::pentodesType, pentodesType);
            amp().reset();
            return run(input);
        },
        { 0.5f, 0.0f }, { { 0.33f, 0.0f }, { 0.8f, 0.0f }, { 0.5f, 0.5f }, { 0.5f, 1.0f }, { 0.33f, 1.0f } }, rate,
        settle, window);
}
