#pragma once

#include "dsp/valves/DiodeCurrentModels.h"

namespace Vantor
{

// Non-inverting op-amp clipper: R1, C2 and an antiparallel diode pair in parallel from
// the output to the inverting input, R2 in series with C1 from there to ground. The
// op-amp is ideal, so the inverting input follows the input x. Capacitors are
// trapezoidal companion models; the R2-C1 leg is solved directly and the output node
// by Newton iteration through the diode law.
//
// Not thread-safe: setters and processSample must not overlap, so a caller that
// changes values from another thread hands them over between samples.
class DiodeClipperStage
{
public:
    // The diode law is not owned and must outlive the stage.
    DiodeClipperStage(const AntiparallelDiodesCurrentModel* diodes, double r1, double r2, double c1, double c2,
                      double sampleRate) noexcept;

    void reset() noexcept;
    void setSampleRate(double newSampleRate) noexcept;

    // Feedback resistor R1 (the drive control); the capacitor currents are kept.
    void setResistance(double r1) noexcept;
    // Capacitor C1 of the leg to ground; the capacitor currents are kept.
    void setCapacitance(double c1) noexcept;

    // 0 symmetric pair, 1 asymmetric pair; any other value keeps the current choice.
    void setDiodePairKind(int kind) noexcept;
    int getDiodePairKind() const noexcept { return asymmetric ? 1 : 0; }

    double processSample(double x) noexcept;

    // Iterations the last solve took (at most maxIterations).
    int getLastIterationCount() const noexcept { return lastIterations; }

    static constexpr int maxIterations = 100;

private:
    void updateDerivedValues() noexcept;

    // Newton on the output node from the prediction 2 y' - y'', calling the selected member of any diode law.
    double solveAnyLaw(double x, double legCurrent) noexcept;
    // Newton on the output node for a member of the Shockley pair, from a Halley step off the last solution.
    template <typename Member>
    double solveShockley(const Member& law, double x, double legCurrent) noexcept;
    // The next solve starts from the last solution alone.
    void forgetSlope() noexcept { lastSlope = 0.0; }

    const AntiparallelDiodesCurrentModel* diodes;
    // The same law where it is the Shockley pair; null for any other law.
    const ShockleyAntiparallelDiodesCurrentModel* shockley;
    bool asymmetric = false;

    // What the Shockley solve keeps: the current the output node balanced at the last sample with the slope and
    // curvature of its residual there (slope 0: nothing kept).
    double lastDrive = 0.0, lastSlope = 0.0, lastCurvature = 0.0;
    // A start that moves by more than this (volts) is checked against the bounds of the root.
    static constexpr double longShift = 0.05;

    double inverseR1, inverseR2;
    double c1, c2;
    double sampleRate;

    // Last sample's solution: leg node, input, output, currents through C2 and C1, and
    // the output one sample further back (for the linear prediction).
    double legVoltage = 0.0, previousInput = 0.0, previousOutput = 0.0;
    double feedbackCapacitorCurrent = 0.0, legCapacitorCurrent = 0.0;
    double olderOutput = 0.0;

    // gC1, gC2, k1 and the output node's linear conductance 1/R1 + gC2 with its inverse.
    double legCapacitorConductance = 0.0, feedbackCapacitorConductance = 0.0, legFactor = 0.0, outputConductance = 0.0,
           outputResistance = 0.0;
    int lastIterations = 0;
};

} // namespace Vantor
