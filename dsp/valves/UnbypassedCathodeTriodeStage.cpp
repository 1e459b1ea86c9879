/*
 * Derives the gain and output resistances of a triode stage with a cathode resistor, then walks
 * its static loaded solution down and up from the operating point until the output settles, and
 * tabulates the selected output between those two ends. Samples are afterwards read from that
 * table. The base constructor leaves the table null, so a derived constructor has to call
 * prepareTransferCurve before the first sample.
 */
#include "dsp/valves/UnbypassedCathodeTriodeStage.h"

#include "dsp/valves/InputRangeWalk.h"

#include <algorithm>

namespace Vantor
{

// After the clamp a selector of 5 is 1 and -3 is 0, so the tests for zero, nonzero and one used in
// this class agree.
BaseUnbypassedCathodeTriodeStage::BaseUnbypassedCathodeTriodeStage(const TriodeModel* triodeModel,
                                                                   const double* circuit, int selector,
                                                                   double newSampleRate)
    : BaseTriodeStage(triodeModel, circuit, newSampleRate), outputSelector(std::clamp(selector, 0, 1))
{
}

void BaseUnbypassedCathodeTriodeStage::computeGain()
{
    const double rp = triode->plateResistance;
    gain = mu * plateResistance / ((mu + 1.0) * cathodeResistance + plateResistance + rp);
}

void BaseUnbypassedCathodeTriodeStage::computeOutputScale()
{
    const double rp = triode->plateResistance;
    // Seen from the plate, the cathode resistor counts mu + 1 times on top of rp.
    const double cathodeTerm = (mu + 1.0) * cathodeResistance + rp;
    plateOutputResistance = plateResistance * cathodeTerm / (cathodeTerm + plateResistance);
    // Seen from the cathode, the plate side is divided by mu + 1: with mu 100, rp 62.5k and a 100k
    // plate resistor, r is about 1.6k.
    const double r = (rp + plateResistance) / (mu + 1.0);
    cathodeOutputResistance = cathodeResistance * r / (r + cathodeResistance);

    // The inverse of the divider formed with the load: 50k into 1M gives 1.05. The load resistance
    // must not be zero.
    outputScale = outputSelector != 0 ? (cathodeOutputResistance + cathodeLoadResistance) / cathodeLoadResistance
                                      : (plateOutputResistance + plateLoadResistance) / plateLoadResistance;
}

void BaseUnbypassedCathodeTriodeStage::prepareTransferCurve()
{
    computeGain();
    computeInputCapacitance();
    computeOutputScale();

    lowerWalkState = operatingPoint;
    upperWalkState = operatingPoint;

    const double lower = walkToLimit(lowerWalkState, -0.1);
    const double upper = walkToLimit(upperWalkState, 0.1);
    tabulateTransferCurve(lower, upper, 0.1);
}

double BaseUnbypassedCathodeTriodeStage::walkToLimit(TriodeStageState& rec, double step) const
{
    return walkToSettledOutput(
        supplyVoltage, rec, step, [this](double x, TriodeStageState& r) { solveStaticLoaded(x, r); },
        [this](const TriodeStageState& r) { return selectedOutput(r); });
}

void BaseUnbypassedCathodeTriodeStage::tabulateTransferCurve(double lower, double upper, double step)
{
    // A copy of the state the downward walk ended in. The lambda shares it, so a solve is handed
    // the state left by the one before.
    TriodeStageState rec = lowerWalkState;
    transferCurve = TransferCurve::tabulate(lower, upper, step,
                                            [this, &rec](double x)
                                            {
                                                solveStaticLoaded(x, rec);
                                                return selectedOutput(rec);
                                            });
}

UnbypassedCathodeTriodeStage::UnbypassedCathodeTriodeStage(const TriodeModel* triodeModel, const double* circuit,
                                                           int selector, double newSampleRate)
    : BaseUnbypassedCathodeTriodeStage(triodeModel, circuit, selector, newSampleRate)
{
    // Called here and not in the base constructor, where virtual calls would not reach the
    // overrides of a class derived from it.
    prepareTransferCurve();
    primeOutputFilter(outputSelector == 1 ? operatingPoint.cathodeVoltage : operatingPoint.plateVoltage);
}

} // namespace Vantor
