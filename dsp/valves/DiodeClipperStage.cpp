/*
 * Keeps the clipper's state and derived conductances, and solves the output node by Newton
 * iteration for a diode law reached through its virtual interface. The setters for component
 * values and sample rate recompute the conductances at once, so the next sample uses one
 * consistent set. Voltages and currents carried between samples survive those changes; only a
 * reset clears them.
 */
#include "dsp/valves/DiodeClipperStage.h"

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
    legVoltage = previousInput = previousOutput = previousDifference = 0.0;
    legCapacitorCurrent = feedbackHistory = 0.0;
    olderOutput = 0.0;
    forgetSlope();
}

void DiodeClipperStage::setSampleRate(double newSampleRate) noexcept
{
    // C2 keeps its voltage and current; its history follows the new conductance.
    const double feedbackCurrent = feedbackHistory - feedbackCapacitorConductance * previousDifference;
    // The current has to be taken out above with the old conductance, before it is replaced:
    // conductance 2, voltage 3 and history 10 give a current of 4, and doubling the conductance
    // then makes the history 16.
    sampleRate = newSampleRate;
    updateDerivedValues();
    feedbackHistory = feedbackCapacitorConductance * previousDifference + feedbackCurrent;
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
        // The kept slope and series factors describe the other curve; without them the next
        // Shockley solve starts from the last diode voltage, held within the root's bounds.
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
        const double feedbackCurrent = feedbackCapacitorConductance * (y - x) - feedbackHistory;
        const double f = (y - x) * inverseR1 + feedbackCurrent + id - legCurrent;
        const double delta = f / (outputConductance + didV2);
        y -= delta;
        // A NaN step never passes the size test, so it ends the loop here; processSample then
        // resets the state and returns 0.
        if (std::abs(delta) <= 1e-6 || std::isnan(delta))
            break;
    }
    lastIterations = iteration;
    return y - x;
}

} // namespace Vantor
