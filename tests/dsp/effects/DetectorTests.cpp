/*
 * Checks two one-pole followers that move their state towards the input by a coefficient made from
 * the sample rate and a time in milliseconds. The envelope follower uses it in both directions,
 * while the peak follower jumps up at once and uses it only to fall. Expected values come from the
 * closed formulas.
 */
#include "dsp/effects/PeakDetector.h"

#include <gtest/gtest.h>

#include <cmath>

using Vantor::EnvelopeDetector;
using Vantor::PeakDetector;

TEST(EnvelopeDetector, CoefficientIsOneMinusExpOfTheTimeConstant)
{
    // 10 ms at 44.1 kHz are 441 samples, so the coefficient is 1 - exp(-1/441), about 0.002265.
    EXPECT_DOUBLE_EQ(EnvelopeDetector<double>(44100.0f, 10.0).getCoefficient(), 0.002265004693079553);
    EXPECT_DOUBLE_EQ(EnvelopeDetector<double>(44100.0f, 100.0).getCoefficient(), 0.00022673166210529505);
    // In float the exponential is the single-precision one.
    EXPECT_FLOAT_EQ(PeakDetector<float>(44100.0f, 500.0f).getCoefficient(), 4.5359134e-5f);
    // A rate or time of 0 follows the input at once.
    EXPECT_EQ(EnvelopeDetector<double>(0.0f, 10.0).getCoefficient(), 1.0);
    EXPECT_EQ(EnvelopeDetector<double>(44100.0f, 0.0).getCoefficient(), 1.0);
}

TEST(EnvelopeDetector, RisesTowardsAStepByTheCoefficientPerSample)
{
    EnvelopeDetector<double> detector(44100.0f, 10.0);
    const double c = detector.getCoefficient();
    double last = 0.0;
    for (int i = 0; i < 441; ++i)
        last = detector.processSample(1.0);
    // The distance to the step shrinks by (1 - c) per sample. After 441 samples exp(-1) of it is
    // left, so the state is near 0.632.
    EXPECT_NEAR(last, 1.0 - std::pow(1.0 - c, 441), 1e-12);
    // Within one time constant the state covers 1 - 1/e of the step.
    EXPECT_NEAR(last, 1.0 - std::exp(-1.0), 1e-3);
    EXPECT_EQ(detector.getState(), last);

    // The rate and the time change the coefficient only.
    detector.setSampleRate(48000.0f);
    EXPECT_DOUBLE_EQ(detector.getCoefficient(), 1.0 - std::exp(-1000.0 / (48000.0 * 10.0)));
    detector.setTime(100.0);
    EXPECT_DOUBLE_EQ(detector.getCoefficient(), 1.0 - std::exp(-1000.0 / (48000.0 * 100.0)));
    EXPECT_EQ(detector.getState(), last);
    detector.reset();
    EXPECT_EQ(detector.getState(), 0.0);
}

TEST(PeakDetector, HoldsPeaksAndFallsWithTheCoefficient)
{
    PeakDetector<float> meter(44100.0f, 500.0f);
    const float c = meter.getCoefficient();
    meter.setState(0.2f);
    EXPECT_EQ(meter.processSample(0.8f), 0.8f);
    EXPECT_EQ(meter.processSample(0.8f), 0.8f);
    EXPECT_EQ(meter.processSample(0.0f), 0.8f * (1.0f - c));

    // The magnitude forms follow the peak rule too.
    meter.reset();
    const float block[] = { -0.5f, 0.25f };
    meter.feedMagnitudes(block, 2);
    // The first magnitude, 0.5, lies above the cleared state and is taken whole. The second, 0.25,
    // is lower, so the state falls only by c times the difference.
    EXPECT_FLOAT_EQ(meter.getState(), 0.5f + (0.25f - 0.5f) * c);
    float out[2];
    meter.reset();
    meter.processBlockMagnitudes(block, out, 2);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(meter.processMagnitude(-0.9f), 0.9f);

    // Equal to the state: unchanged.
    meter.setState(0.5f);
    EXPECT_EQ(meter.processSample(0.5f), 0.5f);
}

TEST(PeakDetector, TheHeldStateFormLeavesTheMemberStateAlone)
{
    PeakDetector<float> meter(44100.0f, 500.0f);
    meter.setState(0.1f);
    float held = 0.6f;
    // 0.3 lies between the member state 0.1 and the held 0.6. Measured against the member it would
    // count as a new peak, but against the held value it must fall.
    meter.processSample(0.3f, held);
    EXPECT_FLOAT_EQ(held, 0.6f + (0.3f - 0.6f) * meter.getCoefficient());
    EXPECT_EQ(meter.getState(), 0.1f);
    meter.processSample(0.9f, held);
    EXPECT_EQ(held, 0.9f);
}
