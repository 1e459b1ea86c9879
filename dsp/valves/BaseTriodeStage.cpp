/*
 * Solves the DC behaviour of a triode gain stage as a three-node circuit and derives the load line
 * that the per-sample code uses. One Newton solve, solveNodes, serves both the unloaded case,
 * which gives the operating point, and the loaded case, which gives the cut-off point. The order
 * in the constructor matters: the loaded equations refer to the operating-point voltages, and the
 * load line needs both points. Gain, input capacitance and output scale keep their defaults until
 * a concrete constructor computes them.
 */
#include "dsp/valves/BaseTriodeStage.h"

#include "dsp/valves/NewtonSolver.h"

namespace Vantor
{

using C = TriodeStageCircuit;

BaseTriodeStage::BaseTriodeStage(const TriodeModel* triodeModel, const double* circuit, double newSampleRate)
    : supplyVoltage(circuit[C::supplyVoltage]), gridResistance(circuit[C::gridResistance]),
      inverseGridResistance(1.0 / circuit[C::gridResistance]), plateResistance(circuit[C::plateResistance]),
      inversePlateResistance(1.0 / circuit[C::plateResistance]), cathodeResistance(circuit[C::cathodeResistance]),
      inverseCathodeResistance(1.0 / circuit[C::cathodeResistance]),
      plateLoadResistance(circuit[C::plateLoadResistance]),
      inversePlateLoadResistance(1.0 / circuit[C::plateLoadResistance]),
      cathodeLoadResistance(circuit[C::cathodeLoadResistance]),
      inverseCathodeLoadResistance(1.0 / circuit[C::cathodeLoadResistance]),
      extraGridPlateCapacitance(circuit[C::extraGridPlateCapacitance]), triode(triodeModel), mu(triodeModel->getMu()),
      outputFilter(1.0, 44100.0)
{
    // A virtual call during construction runs this class's version, even where a derived class
    // overrides it.
    setSampleRate(newSampleRate);

    // First guess for Newton: half the supply across the plate resistor, and the same current
    // through the cathode resistor. With 300 V, 100k and 1.5k that is 1.5 mA and a cathode at 2.25
    // V.
    operatingPoint.gridVoltage = 0.0;
    operatingPoint.plateVoltage = supplyVoltage / 2.0;
    operatingPoint.cathodeVoltage = (supplyVoltage - operatingPoint.plateVoltage) / plateResistance * cathodeResistance;
    solveStatic(0.0, operatingPoint);
    operatingPoint.plateCurrent = (supplyVoltage - operatingPoint.plateVoltage) * inversePlateResistance;
    operatingPoint.gridCurrent = operatingPoint.cathodeVoltage * inverseCathodeResistance - operatingPoint.plateCurrent;

    state = restState = operatingPoint;

    cutoffPoint.gridVoltage = -1e6;
    cutoffPoint.cathodeVoltage = 0.0;
    cutoffPoint.plateVoltage = supplyVoltage;
    // Must follow the operating-point solve. Without plate current the plate rests between the
    // supply and the load's reference voltage: 300 V through 100k and 200 V through 1M give about
    // 290.9 V.
    solveStaticLoaded(-1e6, cutoffPoint);
    cutoffPoint.plateCurrent = 0.0;
    cutoffPoint.gridCurrent = 0.0;

    const double operatingPlateCathodeVoltage = operatingPoint.plateVoltage - operatingPoint.cathodeVoltage;
    cutoffPlateCathodeVoltage = cutoffPoint.plateVoltage - cutoffPoint.cathodeVoltage;
    // Negative, since the plate-cathode voltage is highest at cut-off. With 1 mA at 200 V and
    // cut-off at 290 V the inverse slope is -90000, so 0.5 mA maps back to 245 V.
    loadLineSlope = operatingPoint.plateCurrent / (operatingPlateCathodeVoltage - cutoffPlateCathodeVoltage);
    inverseLoadLineSlope = 1.0 / loadLineSlope;

    outputFilter.setCutoffFrequency(10.0);
    primeOutputFilter(operatingPoint.plateVoltage);
}

void BaseTriodeStage::setSampleRate(double newSampleRate)
{
    samplePeriod = 1.0 / newSampleRate;
    outputFilter.setSampleRate(newSampleRate);
}

void BaseTriodeStage::reset()
{
    outputFilter.restoreState();
    state = restState;
    onReset();
}

void BaseTriodeStage::computeMillerInputCapacitance()
{
    // Uses gain as a positive magnitude, so computeGain has to run first; a gain of 0 would leave
    // out the Miller multiplication.
    inputCapacitance =
        triode->gridCathodeCapacitance + (1.0 + gain) * (triode->gridPlateCapacitance + extraGridPlateCapacitance);
}

void BaseTriodeStage::primeOutputFilter(double restingVoltage)
{
    outputFilter.setState(restingVoltage, 0.0, true);
}

int BaseTriodeStage::solveStatic(double vin, TriodeStageState& rec) const
{
    return solveNodes(vin, rec, 0.0, 0.0);
}

int BaseTriodeStage::solveStaticLoaded(double vin, TriodeStageState& rec) const
{
    return solveNodes(vin, rec, inverseCathodeLoadResistance, inversePlateLoadResistance);
}

int BaseTriodeStage::solveNodes(double vin, TriodeStageState& rec, double gLk, double gLp) const
{
    // Each load returns to the resting voltage of its node, so it draws no current at rest. With
    // zero load conductances these references drop out, which lets the operating point itself be
    // solved here.
    const double opVk = operatingPoint.cathodeVoltage, opVp = operatingPoint.plateVoltage;
    const double gG = inverseGridResistance, gK = inverseCathodeResistance, gP = inversePlateResistance;
    double x[3] = { rec.gridVoltage, rec.cathodeVoltage, rec.plateVoltage };

    const NewtonOutcome outcome =
        solveNewton(x, 100,
                    [&](const double(&v)[3], double(&f)[3], double(&j)[3][3])
                    {
                        const double vg = v[0], vk = v[1], vp = v[2];
                        double ig, igG, igK, igP, ip, ipG, ipK, ipP;
                        triode->gridCurrentModel->currentAndDerivatives(vg, vk, vp, ig, igG, igK, igP);
                        triode->plateCurrentModel->currentAndDerivatives(vg, vk, vp, ip, ipG, ipK, ipP);

                        // Current balances at grid, cathode and plate; j holds their derivatives
                        // by vg, vk and vp, so a changed term needs its partner there.
                        f[0] = (vin - vg) * gG - ig;
                        f[1] = vk * gK + (vk - opVk) * gLk - ip - ig;
                        f[2] = (supplyVoltage - vp) * gP - ip - (vp - opVp) * gLp;

                        j[0][0] = -gG - igG;
                        j[0][1] = -igK;
                        j[0][2] = -igP;
                        j[1][0] = -ipG - igG;
                        j[1][1] = gK + gLk - ipK - igK;
                        j[1][2] = -ipP - igP;
                        j[2][0] = -ipG;
                        j[2][1] = -ipK;
                        j[2][2] = -gP - ipP - gLp;
                    });

    rec.gridVoltage = x[0];
    rec.cathodeVoltage = x[1];
    rec.plateVoltage = x[2];
    // By the plate balance this is the resistor's current less the load's share, which leaves the
    // triode's own current.
    rec.plateCurrent = (supplyVoltage - x[2]) * gP - (x[2] - opVp) * gLp;
    rec.gridCurrent = (vin - x[0]) * gG;
    return outcome.iterations;
}

} // namespace Vantor
