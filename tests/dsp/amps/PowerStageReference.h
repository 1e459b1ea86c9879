#pragma once

#include "dsp/valves/PushPullPentodeStages.h"
#include "foundation/MathConstants.h"
#include "tests/SignalHelpers.h"
#include "tests/dsp/amps/SmallSignalReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <utility>
#include <vector>

// The push-pull power stage's resting point and slope as the circuit description sets them, for the models'
// reference tests: the grid bias from "Bias Main", the valve type from "Pentodes Type", the bias correction each type
// adds and the second side's drive, typed here from it; the slope is read off the stage's own installed curves
// (whose spans the models' curve tests check).
namespace PowerStageReference
{
constexpr double biasCorrections[] = { 0.0, 0.0, -12.0, 8.0, 0.0, 0.0, 0.0 };
constexpr double secondDrive = -1.06;

// v 30 - 60: -60 V to -30 V.
inline double gridBias(float biasMain)
{
    return static_cast<double>(biasMain) * 30.0 - 60.0;
}

// min(trunc(3 v), 2): the three types the models install.
inline int valveType(float pentodesType)
{
    return std::min(static_cast<int>(3.0f * pentodesType), 2);
}

// d output / d input at rest, with both offsets at 0: the first side's curve slope at bias + correction less the
// second drive times the second side's (the second side is subtracted).
inline double restingSlope(const Vantor::ParametricPushPullPentodeCoupledStages& power, int type, double bias)
{
    const auto& pair = *power.getStages(type);
    const double g = bias + biasCorrections[type], h = 1e-4;
    const auto slopeOf = [&](const Vantor::PushPullPentodeStage& side)
    { return (side.outputVoltage(g + h) - side.outputVoltage(g - h)) / (2.0 * h); };
    return slopeOf(pair.getFirstSide()) - secondDrive * slopeOf(pair.getSecondSide());
}

// "Bias Main" and "Pentodes Type" move only the power stage's slope, so a model's response to quiet tones at 110 Hz
// and 1230 Hz at each setting, over its response at the reference setting, is the ratio of the stage's resting slopes
// there. respond (bias main, pentodes type) runs the model from rest on those tones (settle samples, then a window);
// the failures name the setting.
template <typename Respond>
void expectResponsesFollowTheBias(const Vantor::ParametricPushPullPentodeCoupledStages& power, Respond&& respond,
                                  std::pair<float, float> reference,
                                  std::initializer_list<std::pair<float, float>> settings, double rate, size_t settle,
                                  size_t window)
{
    const auto slope = [&](std::pair<float, float> setting)
    { return restingSlope(power, valveType(setting.second), gridBias(setting.first)); };
    const std::vector<double> atReference = respond(reference.first, reference.second);
    for (const auto& setting : settings)
    {
        const std::vector<double> output = respond(setting.first, setting.second);
        const double expected = slope(setting) / slope(reference);
        for (double hz : { 110.0, 1230.0 })
        {
            const std::complex<double> measured =
                tonePhasor(output, hz, rate, settle, window) / tonePhasor(atReference, hz, rate, settle, window);
            EXPECT_LT(std::abs(measured / expected - 1.0), 1e-3)
                << "power stage, bias main " << setting.first << ", pentodes type " << setting.second << ", " << hz
                << " Hz: measured " << std::abs(measured) << ", expected " << expected;
        }
    }
}

// Quiet tones at 110 Hz and 1230 Hz, of amplitude level each, for settle + window samples at rate.
inline std::vector<double> biasTestTones(double level, double rate, size_t length)
{
    std::vector<double> x(length, 0.0);
    for (double hz : { 110.0, 1230.0 })
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += level * std::sin(2.0 * Vantor::pi<double> * hz * static_cast<double>(i) / rate);
    return x;
}

// The stage alone at its selected type, driven from its primed rest at the grid bias bias with quiet tones, passes them
// at its resting slope through its 10 Hz output high-pass: a second drive off fails here, where the ratios above hide
// it. The stage is left at rest.
inline void expectLinearAtRest(Vantor::ParametricPushPullPentodeCoupledStages& power, double bias, double rate,
                               size_t settle, size_t window)
{
    const std::vector<double> x = biasTestTones(0.01, rate, settle + window);
    std::vector<double> y(x.size());
    power.reset();
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = power.processSample(x[i]);
    power.reset();
    const double slope = restingSlope(power, power.getTubeType(), bias);
    for (double hz : { 110.0, 1230.0 })
    {
        const std::complex<double> measured =
            tonePhasor(y, hz, rate, settle, window) / tonePhasor(x, hz, rate, settle, window);
        const std::complex<double> expected = slope * SmallSignalReference::couplingHighPass(hz, rate);
        EXPECT_LT(std::abs(measured / expected - 1.0), 1e-3)
            << "power stage, type " << power.getTubeType() << ", " << hz << " Hz: measured " << std::abs(measured)
            << ", expected " << std::abs(expected);
    }
}
} // namespace PowerStageReference
