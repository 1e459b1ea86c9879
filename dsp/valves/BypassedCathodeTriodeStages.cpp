/*
 * Builds the plate-current table of a stage with a bypassed cathode and the small-signal values of
 * its two variants. The base constructor starts at the operating point, walks the grid-cathode
 * voltage down and up to find the table's limits, then samples the current between them. Each
 * solve starts from the previous solution held in a state record, so the walks and the tabulation
 * depend on moving in small steps. The concrete constructors then compute gain, input capacitance
 * and output scale, none of which the table needs.
 */
#include "dsp/valves/BypassedCathodeTriodeStages.h"

#include "dsp/valves/NewtonSolver.h"

#include <cmath>

namespace Vantor
{

using C = TriodeStageCircuit;

BaseBypassedCathodeTriodeStage::BaseBypassedCathodeTriodeStage(const TriodeModel* triodeModel, const double* circuit,
                                                               double newSampleRate)
    : BaseTriodeStage(triodeModel, circuit, newSampleRate),
      inverseCathodeCapacitance(1.0 / circuit[C::cathodeCapacitance]),
      zoelzerGrid(dynamic_cast<const ZoelzerTriodeGridCurrentModel*>(triodeModel->gridCurrentModel))
{
    lowerWalkState = operatingPoint;
    upperWalkState = operatingPoint;

    // The walks start on a whole volt, so a resting Vg - Vk of -1.4 V starts them at -1 V.
    const double start = std::nearbyint(operatingPoint.gridVoltage - operatingPoint.cathodeVoltage);
    const double lower = findTableLimit(start, lowerWalkState, -0.1);
    const double upper = findTableLimit(start, upperWalkState, 0.1);
    tabulatePlateCurrent(lower, upper, 0.1);
}

// Replaces the grid resistor's equation by vg - vk = vgk, so the result does not depend on a
// source voltage. The cathode resistor takes the whole of Ip + Ig, because a capacitor carries no
// current in the static case.
bool BaseBypassedCathodeTriodeStage::solveAtGridCathodeVoltage(double vgk, TriodeStageState& rec) const
{
    const double opVp = operatingPoint.plateVoltage;
    const double gK = inverseCathodeResistance, gP = inversePlateResistance, gLp = inversePlateLoadResistance;
    double x[3] = { rec.gridVoltage, rec.cathodeVoltage, rec.plateVoltage };

    const int maxIterations = 1000;
    const NewtonOutcome outcome =
        solveNewton(x, maxIterations,
                    [&](const double(&v)[3], double(&f)[3], double(&j)[3][3])
                    {
                        const double vg = v[0], vk = v[1], vp = v[2];
                        double ig, igG, igK, igP, ip, ipG, ipK, ipP;
                        triode->gridCurrentModel->currentAndDerivatives(vg, vk, vp, ig, igG, igK, igP);
                        triode->plateCurrentModel->currentAndDerivatives(vg, vk, vp, ip, ipG, ipK, ipP);

                        f[0] = vg - vk - vgk;
                        f[1] = vk * gK - ip - ig;
                        f[2] = (supplyVoltage - vp) * gP - ip - (vp - opVp) * gLp;

                        j[0][0] = 1.0;
                        j[0][1] = -1.0;
                        j[0][2] = 0.0;
                        j[1][0] = -ipG - igG;
                        j[1][1] = gK - ipK - igK;
                        j[1][2] = -ipP - igP;
                        j[2][0] = -ipG;
                        j[2][1] = -ipK;
                        j[2][2] = -gP - ipP - gLp;
                    });

    // Using up the whole iteration budget counts as failure too. Returning before the writes below
    // keeps the last good solution in rec as the next starting guess.
    if (!outcome.converged || outcome.iterations >= maxIterations)
        return false;

    rec.gridVoltage = x[0];
    rec.cathodeVoltage = x[1];
    rec.plateVoltage = x[2];
    return true;
}

double BaseBypassedCathodeTriodeStage::findTableLimit(double x, TriodeStageState& rec, double step) const
{
    bool ok = false;
    double previousPlateVoltage = 0.0;

    for (int steps = 0;
         supplyVoltage > x && x > -supplyVoltage && rec.plateVoltage <= supplyVoltage && steps < maxWalkSteps; ++steps)
    {
        ok = solveAtGridCathodeVoltage(x, rec);
        // Exact equality also catches a failed solve, which leaves rec untouched. If 1.1 V solves
        // and 1.2 V fails, the plate voltage repeats, the loop ends, and the code below goes back
        // to 1.1 V.
        if (rec.plateVoltage == previousPlateVoltage)
            break;
        previousPlateVoltage = rec.plateVoltage;
        x += step;
    }

    if (!ok)
    {
        x -= step;
        solveAtGridCathodeVoltage(x, rec);
    }

    return x;
}

void BaseBypassedCathodeTriodeStage::tabulatePlateCurrent(double lower, double upper, double step)
{
    // The lower walk ended near the first table point, so its state is a close first guess; rec
    // then carries each solution to the next point.
    TriodeStageState rec = lowerWalkState;
    plateCurrentCurve = TransferCurve::tabulate(
        lower, upper, step,
        [this, &rec](double x)
        {
            solveAtGridCathodeVoltage(x, rec); // a failed solve repeats the previous point
            // Plate resistor current less load current. With 300 V, 100k, a 1M load, rest at 200 V
            // and the plate at 250 V, this is 0.5 mA - 0.05 mA = 0.45 mA.
            return (supplyVoltage - rec.plateVoltage) * inversePlateResistance -
                   (rec.plateVoltage - operatingPoint.plateVoltage) * inversePlateLoadResistance;
        });
}

FullyBypassedCathodeTriodeStage::FullyBypassedCathodeTriodeStage(const TriodeModel* triodeModel, const double* circuit,
                                                                 double newSampleRate)
    : BaseBypassedCathodeTriodeStage(triodeModel, circuit, newSampleRate)
{
    // The capacitance formula reads gain, so computeGain comes first.
    computeGain();
    computeInputCapacitance();
    computeOutputScale();
}

void FullyBypassedCathodeTriodeStage::computeGain()
{
    const double rp = triode->plateResistance;
    // No cathode resistor appears, since the capacitor is taken to hold the cathode still for
    // signals. With mu 100, 100k and an internal 62.5k the gain is about 61.5.
    gain = mu * plateResistance / (plateResistance + rp);
}

void FullyBypassedCathodeTriodeStage::computeOutputScale()
{
    const double rp = triode->plateResistance;
    outputResistance = plateResistance * rp / (plateResistance + rp);
    // Inverse of the divider formed by output resistance and load; finishSample multiplies by it
    // to undo the load already contained in the load line. With 38.5k into 1M it is about 1.04.
    outputScale = (outputResistance + plateLoadResistance) / plateLoadResistance;
}

HalfBypassedCathodeTriodeStage::HalfBypassedCathodeTriodeStage(const TriodeModel* triodeModel, const double* circuit,
                                                               double newSampleRate)
    : BaseBypassedCathodeTriodeStage(triodeModel, circuit, newSampleRate),
      inverseBypassedResistance(1.0 / circuit[C::bypassedCathodeResistance]),
      unbypassedResistance(circuit[C::unbypassedCathodeResistance])
{
    computeGain();
    computeInputCapacitance();
    computeOutputScale();
}

void HalfBypassedCathodeTriodeStage::computeGain()
{
    const double rp = triode->plateResistance;
    // The unbypassed part feeds back and counts mu + 1 times. With mu 100, 100k, 62.5k and 1k
    // unbypassed the gain drops from about 61.5 to about 38.
    gain = mu * plateResistance / ((mu + 1.0) * unbypassedResistance + plateResistance + rp);
}

void HalfBypassedCathodeTriodeStage::computeOutputScale()
{
    const double rp = triode->plateResistance;
    const double cathodeTerm = rp + (mu + 1.0) * unbypassedResistance;
    outputResistance = plateResistance * cathodeTerm / (plateResistance + cathodeTerm);
    outputScale = (outputResistance + plateLoadResistance) / plateLoadResistance;
}

} // namespace Vantor
