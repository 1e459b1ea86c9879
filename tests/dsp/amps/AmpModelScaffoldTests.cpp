// What every model of the slot table is checked for beside its contract, from what its row and its
// frame say of it: the power stage's curves span their ranges, a change of its slot's "Gain" glides
// into the output, and at small signal the model is linear and every control of its slot shapes its
// response. Each model's own tests hold its reference figures.

#include "dsp/amps/AmpSlotTable.h"
#include "foundation/MathConstants.h"
#include "tests/SignalHelpers.h"
#include "tests/dsp/amps/AmpModelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

using namespace Vantor;

namespace
{
constexpr double rate = 176400.0;

template <typename Model>
class AmpModelScaffold : public AmpModelFixture<Model>
{
protected:
    // The model as its slot plays it, the glides and crossfades of its settings ended.
    void SetUp() override
    {
        AmpModelFixture<Model>::SetUp();
        if (row().fixed.parameter >= 0)
            this->amp().setParameterValue(row().fixed.parameter, row().fixed.value);
        this->run(std::vector<double>(40000, 0.0));
        this->amp().reset();
    }

    static const AmpSlotTable::Slot& row()
    {
        return AmpSlotTable::slots[static_cast<size_t>(AmpModelFixture<Model>::slot)];
    }

    // The model parameter the slot's control of that name reaches.
    static int reached(const char* control)
    {
        for (int c = 0; c < row().controls.size; ++c)
            if (std::strcmp(row().controls.controls[c].name, control) == 0)
                return row().reaches[static_cast<size_t>(c)];
        return -1;
    }
};

using ModelTypes = AmpSlotTable::Models<::testing::Types>;
TYPED_TEST_SUITE(AmpModelScaffold, ModelTypes);

// Each selectable type's curves, both sides: the grid current from its first conducting point, the
// screen current and the output voltage over one walk, all in 0.1 V steps to one top; the currents
// start from 0 A and the output from the plate supply, which it falls from to a few volts.
TYPED_TEST(AmpModelScaffold, PowerStageCurvesSpanTheirRanges)
{
    const auto& power = this->amp().getPowerStage();
    const double supply = power.getCircuit()[PentodeStageCircuit::plateSupplyVoltage];
    for (int type = 0; type < AmpModelFrame::numSelectableTubeTypes; ++type)
        for (const bool second : { false, true })
        {
            SCOPED_TRACE("type " + std::to_string(type) + (second ? ", second side" : ", first side"));
            const auto& pair = *power.getStages(type);
            const PentodeStageCurves& curves = (second ? pair.getSecondSide() : pair.getFirstSide()).getCurves();
            const HeldTransferCurve& grid = *curves.gridCurrent;
            const HeldTransferCurve& screen = *curves.screenCurrent;
            const TransferCurve& output = *curves.outputVoltage;
            const double top = grid.getX(grid.getNumPoints() - 1);
            const auto spansStepsToTop = [top](const auto& curve)
            {
                const int n = curve.getNumPoints();
                EXPECT_NEAR(curve.getX(1) - curve.getX(0), 0.1, 1e-9);
                EXPECT_EQ(n, (int)std::lround((curve.getX(n - 1) - curve.getX(0)) / 0.1) + 1);
                EXPECT_NEAR(curve.getX(n - 1), top, 1e-6);
            };
            spansStepsToTop(grid);
            spansStepsToTop(screen);
            spansStepsToTop(output);
            EXPECT_EQ(grid.getY(0), 0.0);
            EXPECT_GT(grid.getY(1), 0.0);
            EXPECT_EQ(screen.getX(0), output.getX(0));
            EXPECT_LT(output.getX(0), grid.getX(0));
            EXPECT_EQ(screen.getY(0), 0.0);
            EXPECT_NEAR(output.getY(0), supply, 1e-6);
            EXPECT_LT(output.getY(output.getNumPoints() - 1), 0.05 * supply);
        }
}

// A tone at the default gain, then the slot's "Gain" to its end: the output leaves the unchanged
// run's gradually, by the model's glide or crossfade, and ends far from it.
TYPED_TEST(AmpModelScaffold, ASlotsGainChangeGlidesIntoTheOutput)
{
    const int gain = this->reached("Gain");
    ASSERT_GT(gain, 0);
    const auto before = sineWave(0.05, 440.0, rate, 8820);
    const auto after = sineWave(0.05, 440.0, rate, 17640);
    auto& model = this->amp();
    const float start = model.getParameterValue(gain);
    for (const float end : { 1.0f, 0.0f })
    {
        SCOPED_TRACE(end);
        model.reset();
        this->run(before);
        const auto unchanged = this->run(after);
        model.reset();
        this->run(before);
        model.setParameterValue(gain, end);
        const auto changed = this->run(after);
        model.setParameterValue(gain, start);
        this->run(std::vector<double>(40000, 0.0));

        std::vector<double> difference(after.size());
        for (size_t i = 0; i < after.size(); ++i)
            difference[i] = std::abs(changed[i] - unchanged[i]);
        const double settled = peak(difference, after.size() / 2);
        EXPECT_GT(settled, 0.1 * peak(unchanged, after.size() / 2));
        EXPECT_LT(peak(std::vector<double>(difference.begin(), difference.begin() + 8)), 0.05 * settled);
    }
}

// Quiet tones, whole periods in the window, measured against the input.
struct QuietTones
{
    static constexpr double tones[] = { 40.0, 110.0, 470.0, 1230.0, 3170.0, 8030.0 };
    static constexpr size_t settle = 26460, window = 17640;

    static std::vector<double> input(double level)
    {
        std::vector<double> x(settle + window, 0.0);
        for (double hz : tones)
            for (size_t i = 0; i < x.size(); ++i)
                x[i] += level * std::sin(2.0 * Vantor::pi<double> * hz * static_cast<double>(i) / rate);
        return x;
    }

    // The response at each tone.
    template <typename Run>
    static std::vector<std::complex<double>> response(Run run, double level)
    {
        const auto x = input(level);
        const auto y = run(x);
        std::vector<std::complex<double>> h;
        for (double hz : tones)
            h.push_back(tonePhasor(y, hz, rate, settle, window) / tonePhasor(x, hz, rate, settle, window));
        return h;
    }

    // The largest relative difference between two responses.
    static double largestChange(const std::vector<std::complex<double>>& a, const std::vector<std::complex<double>>& b)
    {
        double largest = 0.0;
        for (size_t k = 0; k < a.size(); ++k)
            largest = std::max(largest, std::abs(b[k] / a[k] - 1.0));
        return largest;
    }
};

// Every control of the slot at both ends, the others at their defaults: half the level gives the
// same response, and each control moves it.
TYPED_TEST(AmpModelScaffold, QuietSignalsPassLinearlyAndEveryControlShapesThem)
{
    auto& model = this->amp();
    const auto run = [this](const std::vector<double>& x)
    {
        this->amp().reset();
        return this->run(x);
    };
    constexpr double level = 1e-6;
    const auto& row = this->row();
    for (int c = 0; c < row.controls.size; ++c)
    {
        const int parameter = row.reaches[static_cast<size_t>(c)];
        SCOPED_TRACE(row.controls.controls[c].name);
        const float start = model.getParameterValue(parameter);
        std::vector<std::vector<std::complex<double>>> ends;
        for (const float end : { 0.0f, 1.0f })
        {
            model.setParameterValue(parameter, end);
            this->run(std::vector<double>(40000, 0.0));
            ends.push_back(QuietTones::response(run, level));
            EXPECT_LT(QuietTones::largestChange(ends.back(), QuietTones::response(run, 0.5 * level)), 1e-3) << end;
        }
        EXPECT_GT(QuietTones::largestChange(ends[0], ends[1]), 0.01);
        model.setParameterValue(parameter, start);
    }
}
} // namespace
