#pragma once

#include "dsp/valves/DiodeCurrentModels.h"
#include "dsp/valves/Exponential.h"

#include <cmath>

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

    // Newton on the output node from the prediction 2 y' - y'', calling the selected member of any diode law; the
    // diode voltage y - x.
    double solveAnyLaw(double x, double legCurrent) noexcept;
    // Newton on the diode voltage for a member of the Shockley pair, from a third-order step off the last solution.
    template <typename Member>
    double solveShockley(const Member& law, double legCurrent) noexcept;
    // The next solve starts from the last solution alone.
    void forgetSlope() noexcept { lastInverseSlope = 0.0; }

    const AntiparallelDiodesCurrentModel* diodes;
    // The same law where it is the Shockley pair; null for any other law.
    const ShockleyAntiparallelDiodesCurrentModel* shockley;
    bool asymmetric = false;

    // What the Shockley solve keeps: the current the output node balanced at the last sample, the inverse of its
    // residual's slope there, and the second- and third-order factors of the residual's inverse series (inverse
    // slope 0: nothing kept).
    double lastDrive = 0.0, lastInverseSlope = 0.0, lastSecondOrder = 0.0, lastThirdOrder = 0.0;
    // A start that moves by more than this (volts) is checked against the bounds of the root.
    static constexpr double longShift = 0.05;

    double inverseR1, inverseR2;
    double c1, c2;
    double sampleRate;

    // Last sample's solution: leg node, input, output and diode voltage, the current through C1, C2's companion
    // history (gC2 times its voltage plus its current, what the output node sees of C2 at the next sample), and the
    // output one sample further back (for the linear prediction).
    double legVoltage = 0.0, previousInput = 0.0, previousOutput = 0.0, previousDifference = 0.0;
    double legCapacitorCurrent = 0.0, feedbackHistory = 0.0;
    double olderOutput = 0.0;

    // gC1, gC2, k1 and the output node's linear conductance 1/R1 + gC2 with its inverse.
    double legCapacitorConductance = 0.0, feedbackCapacitorConductance = 0.0, legFactor = 0.0, outputConductance = 0.0,
           outputResistance = 0.0;
    int lastIterations = 0;
};

// The solve is defined here so that a unit's sample loop runs it without a call.

namespace DiodeClipperBounds
{
// v, or the nearer bound of the root of G v + Id(v) = J where v lies beyond it or on the other side of 0 (1/G given).
template <typename Member>
inline double withinRootBounds(const Member& law, double v, double drive, double inverseConductance) noexcept
{
    const double diodeBound = law.voltageBound(drive), linearBound = drive * inverseConductance;
    const double bound = std::abs(diodeBound) < std::abs(linearBound) ? diodeBound : linearBound;
    return v * drive > 0.0 && std::abs(v) <= std::abs(bound) ? v : bound;
}
} // namespace DiodeClipperBounds

// In the diode voltage v = y - x the output node reads G v + Id(v) = J: G the conductance of R1 and C2's
// companion, J the current of the leg to ground and C2's history. The last sample balanced its own J at its own
// v, so its residual here is that J less this one. With n that residual over the slope of the last iterate, the
// residual's inverse series to third order, n + a2 n^2 + a3 n^3 with a2 = g2 / 2 g1 and a3 = g2^2 / 2 g1^2 - g3 / 6 g1
// (g1, g2, g3 the residual's derivatives there, which the exponentials give for nothing), starts Newton within a
// microvolt unless the input jumps, and takes a multiply where a Halley step would divide; where a2 n nears a half
// the series no longer holds, and Newton's n starts instead. A long step may cross the diodes' knee and overshoot
// far into conduction, where Newton would crawl back by about 1/k an iteration: such a start, and one with nothing
// kept, is held within the voltage at which the diodes alone, or G alone, would carry J, where the root lies.
template <typename Member>
__attribute__((always_inline)) inline double DiodeClipperStage::solveShockley(const Member& law,
                                                                              double legCurrent) noexcept
{
    const double drive = legCurrent + feedbackHistory;

    const bool kept = lastInverseSlope > 0.0;
    const double newton = (lastDrive - drive) * lastInverseSlope;
    const double series = newton + newton * newton * (lastSecondOrder + lastThirdOrder * newton);
    const double shift = !kept ? 0.0 : std::abs(newton * lastSecondOrder) < 0.5 ? series : newton;
    double v = previousDifference - shift;
    if (!kept || std::abs(shift) > longShift)
        v = DiodeClipperBounds::withinRootBounds(law, v, drive, outputResistance);
    lastDrive = drive;

    const double exponentFactor = law.getExponentFactor();
    const double conductance = outputConductance + law.getLinearConductance();
    ExponentialPair exponentials = exponentialPair(exponentFactor * v);
    double slope;
    int iteration = 0;
    for (;;)
    {
        ++iteration;
        double id, didV2;
        law.evaluateExponential(exponentials.value, exponentials.inverse, id, didV2);
        slope = conductance + didV2;
        const double next = v - ((conductance * v - drive) + id) / slope;
        const double step = v - next;
        v = next;
        // Not greater also stops on a step that is not a number.
        if (!(std::abs(step) > 1e-6) || iteration == maxIterations)
            break;
        exponentials = exponentialPairStepped(exponentials, -exponentFactor * step, exponentFactor * v);
    }
    lastInverseSlope = 1.0 / slope;
    const double relativeCurvature = law.curvature(exponentials.value, exponentials.inverse) * lastInverseSlope;
    lastSecondOrder = 0.5 * relativeCurvature;
    lastThirdOrder = 0.5 * relativeCurvature * relativeCurvature -
                     law.thirdDerivative(exponentials.value, exponentials.inverse) * lastInverseSlope * (1.0 / 6.0);
    lastIterations = iteration;
    return v;
}

__attribute__((always_inline)) inline double DiodeClipperStage::processSample(double x) noexcept
{
    const double vm = (x * inverseR2 + legCapacitorConductance * legVoltage + legCapacitorCurrent) * legFactor;
    const double legCurrent = (x - vm) * inverseR2;

    double v;
    if (shockley == nullptr)
        v = solveAnyLaw(x, legCurrent);
    else if (asymmetric)
        v = solveShockley(shockley->getAsymmetric(), legCurrent);
    else
        v = solveShockley(shockley->getSymmetric(), legCurrent);

    const double y = x + v;
    if (!std::isfinite(y))
    {
        reset();
        return 0.0;
    }

    // The next sample's history from the diode voltage itself, so that the solve it drives does not wait on y.
    feedbackHistory = 2.0 * feedbackCapacitorConductance * v - feedbackHistory;
    previousDifference = v;
    legCapacitorCurrent = legCapacitorConductance * (vm - legVoltage) - legCapacitorCurrent;
    olderOutput = previousOutput;
    legVoltage = vm;
    previousInput = x;
    previousOutput = y;
    return y;
}

} // namespace Vantor
