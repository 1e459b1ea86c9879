#include "dsp/valves/DiodeClipperStage.h"

#include "dsp/valves/Exponential.h"
#include "dsp/valves/NewtonSolver.h"

#include <cmath>

namespace Vantor
{

DiodeClipperStage::DiodeClipperStage(const AntiparallelDiodesCurrentModel* diodeModel, double newR1, double newR2,
                                     double newC1, double newC2, double newSampleRate) noexcept
    : diodes(diodeModel), shockley(dynamic_cast<const ShockleyAntiparallelDiodesCurrentModel*>(diodeModel)),
      inverseR1(1.0 / newR1), inverseR2(1.0 / newR2), c1(newC1), c2(newC2), sampleRate(newSampleRate)
{
    updateDerivedValues();
}

void DiodeClipperStage::reset() noexcept
{
    legVoltage = previousInput = previousOutput = 0.0;
    feedbackCapacitorCurrent = legCapacitorCurrent = 0.0;
    olderOutput = 0.0;
    forgetSlope();
}

void DiodeClipperStage::setSampleRate(double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    updateDerivedValues();
}

void DiodeClipperStage::setResistance(double newR1) noexcept
{
    inverseR1 = 1.0 / newR1;
    updateDerivedValues();
}

void DiodeClipperStage::setCapacitance(double newC1) noexcept
{
    c1 = newC1;
    updateDerivedValues();
}

void DiodeClipperStage::setDiodePairKind(int kind) noexcept
{
    if ((kind == 0 || kind == 1) && asymmetric != (kind == 1))
    {
        asymmetric = kind == 1;
        forgetSlope();
    }
}

void DiodeClipperStage::updateDerivedValues() noexcept
{
    legCapacitorConductance = 2.0 * sampleRate * c1;
    feedbackCapacitorConductance = 2.0 * sampleRate * c2;
    legFactor = 1.0 / (legCapacitorConductance + inverseR2);
    outputConductance = inverseR1 + feedbackCapacitorConductance;
    outputResistance = 1.0 / outputConductance;
}

double DiodeClipperStage::solveAnyLaw(double x, double legCurrent) noexcept
{
    const double previousDifference = previousOutput - previousInput;
    double y = 2.0 * previousOutput - olderOutput;
    int iteration = 0;
    while (iteration < maxIterations)
    {
        ++iteration;
        double id, didV1, didV2;
        if (asymmetric)
            diodes->asymmetricCurrentAndDerivatives(x, y, id, didV1, didV2);
        else
            diodes->symmetricCurrentAndDerivatives(x, y, id, didV1, didV2);
        const double feedbackCurrent =
            feedbackCapacitorConductance * ((y - x) - previousDifference) - feedbackCapacitorCurrent;
        const double f = (y - x) * inverseR1 + feedbackCurrent + id - legCurrent;
        const double delta = f / (outputConductance + didV2);
        y -= delta;
        if (std::abs(delta) <= 1e-6 || std::isnan(delta))
            break;
    }
    lastIterations = iteration;
    return y;
}

namespace
{
// v, or the nearer bound of the root of G v + Id(v) = J where v lies beyond it or on the other side of 0 (1/G given).
template <typename Member>
double withinRootBounds(const Member& law, double v, double drive, double inverseConductance) noexcept
{
    const double diodeBound = law.voltageBound(drive), linearBound = drive * inverseConductance;
    const double bound = std::abs(diodeBound) < std::abs(linearBound) ? diodeBound : linearBound;
    return v * drive > 0.0 && std::abs(v) <= std::abs(bound) ? v : bound;
}
} // namespace

// In the diode voltage v = y - x the output node reads G v + Id(v) = J: G the conductance of R1 and C2's
// companion, J the current of the leg to ground and C2's history. The last sample balanced its own J at its own
// v, so its residual here is that J less this one; a Halley step from there (with the slope and curvature of its
// last iterate) starts Newton within a few microvolts unless the input jumps. A long step may cross the diodes'
// knee and overshoot far into conduction, where Newton would crawl back by about 1/k an iteration: such a start,
// and one with nothing kept, is held within the voltage at which the diodes alone, or G alone, would carry J, where
// the root lies.
template <typename Member>
__attribute__((always_inline)) inline double DiodeClipperStage::solveShockley(const Member& law, double x,
                                                                              double legCurrent) noexcept
{
    const double previousDifference = previousOutput - previousInput;
    const double drive = legCurrent + feedbackCapacitorConductance * previousDifference + feedbackCapacitorCurrent;

    const bool kept = lastSlope > 0.0;
    const double shift = kept ? halleyStep(lastDrive - drive, lastSlope, lastCurvature) : 0.0;
    double v = previousDifference - shift;
    if (!kept || std::abs(shift) > longShift)
        v = withinRootBounds(law, v, drive, outputResistance);
    lastDrive = drive;

    const double exponentFactor = law.getExponentFactor();
    ExponentialPair exponentials = exponentialPair(exponentFactor * v);
    double slope;
    int iteration = 0;
    for (;;)
    {
        ++iteration;
        double id, didV2;
        law.evaluate(v, exponentials.value, exponentials.inverse, id, didV2);
        slope = outputConductance + didV2;
        const double next = v - (outputConductance * v + id - drive) / slope;
        const double step = v - next;
        v = next;
        // Not greater also stops on a step that is not a number.
        if (!(std::abs(step) > 1e-6) || iteration == maxIterations)
            break;
        exponentials = exponentialPairStepped(exponentials, -exponentFactor * step, exponentFactor * v);
    }
    lastSlope = slope;
    lastCurvature = law.curvature(exponentials.value, exponentials.inverse);
    lastIterations = iteration;
    return x + v;
}

double DiodeClipperStage::processSample(double x) noexcept
{
    const double vm = (x * inverseR2 + legCapacitorConductance * legVoltage + legCapacitorCurrent) * legFactor;
    const double legCurrent = (x - vm) * inverseR2;

    double y;
    if (shockley == nullptr)
        y = solveAnyLaw(x, legCurrent);
    else if (asymmetric)
        y = solveShockley(shockley->getAsymmetric(), x, legCurrent);
    else
        y = solveShockley(shockley->getSymmetric(), x, legCurrent);

    if (!std::isfinite(y))
    {
        reset();
        return 0.0;
    }

    feedbackCapacitorCurrent =
        feedbackCapacitorConductance * ((y - x) - (previousOutput - previousInput)) - feedbackCapacitorCurrent;
    legCapacitorCurrent = legCapacitorConductance * (vm - legVoltage) - legCapacitorCurrent;
    olderOutput = previousOutput;
    legVoltage = vm;
    previousInput = x;
    previousOutput = y;
    return y;
}

} // namespace Vantor
