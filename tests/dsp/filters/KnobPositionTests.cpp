#include "dsp/filters/DirectKnobNetwork.h"
#include "dsp/filters/FilterFactorizerWrapper.h"
#include "dsp/filters/ParametricIIRFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Vantor;

namespace
{
// A band-pass whose knob moves every coefficient, counting how often it works them out.
class CountingBandPass final : public ParametricIIRFilter<double, 2, 1, TDFII, 0>
{
public:
    explicit CountingBandPass(float rate) : ParametricIIRFilter<double, 2, 1, TDFII, 0>(rate) { announceParameters(); }

    void computeCoefficients() override
    {
        ++computed;
        const double w = 2.0 * M_PI * 100.0 * std::pow(10.0, static_cast<double>(parameters[0]));
        analogDenominator = { w * w, w / 0.7, 1.0 };
        analogNumerator = { 0.0, (1.0 + parameters[0]) * w, 0.0 };
        updateDigitalCoefficients();
    }

    int computed = 0;
};

// A knob set to where it stands works nothing out and hands nothing over; any other bits, 0 against -0 included, are
// worked out as a move, which hands a set over where a coefficient changed (a NaN counts as 0).
template <typename Network>
void expectOnlyMovesWorkedOut(Network& network, const CountingBandPass& filter)
{
    const struct
    {
        float value;
        bool worksOut, handsOver;
    } steps[] = { { 0.5f, false, false }, { 0.0f, true, true }, { 0.0f, false, false },
                  { -0.0f, true, false }, { NAN, true, false }, { 0.0f, false, false } };
    for (const auto& step : steps)
    {
        const int before = filter.computed;
        EXPECT_EQ(network.setKnob(0, step.value), step.handsOver) << step.value;
        EXPECT_EQ(filter.computed - before, step.worksOut ? 1 : 0) << step.value;
    }
}
} // namespace

TEST(KnobPosition, AKnobAtItsValueWorksNothingOutInEitherKindOfKnobNetwork)
{
    DirectKnobNetwork<double, CountingBandPass> direct(48000.0f);
    expectOnlyMovesWorkedOut(direct, direct.getDesigner());

    FilterFactorizerWrapper<double, CountingBandPass, 2> factorized(std::make_unique<CountingBandPass>(48000.0f));
    expectOnlyMovesWorkedOut(factorized, factorized.getFilter());
}
