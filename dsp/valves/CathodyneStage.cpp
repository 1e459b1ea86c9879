/*
 * Solves a split-load triode stage ahead of time and turns it into one curve from source voltage
 * to the selected output voltage. The base constructor first finds the unloaded bias point at
 * input 0, which every later loaded solve uses as its reference. The derived constructor then
 * computes the small-signal values, walks outward from the bias point in both directions to find
 * the input range, and tabulates between the two limits. All of these solves go through one
 * four-node Newton routine whose record argument is both starting guess and result, so
 * neighbouring inputs are solved from each other.
 */
#include "dsp/valves/CathodyneStage.h"

#include "dsp/valves/InputRangeWalk.h"
#include "dsp/valves/NewtonSolver.h"

#include <algorithm>

namespace Vantor
{

using C = CathodyneStageCircuit;

// The triode must be non-null and the resistances nonzero, since mu is read and the reciprocals
// are taken right here. Clamping the selector (5 becomes 2, -3 becomes 0) also keeps it a valid
// index into the load table in computeOutputScale.
BaseCathodyneStage::BaseCathodyneStage(const TriodeModel* triodeModel, const double* circuit, int selector,
                                       double newSampleRate)
    : supplyVoltage(circuit[C::supplyVoltage]), gridResistance(circuit[C::gridResistance]),
      inverseGridResistance(1.0 / circuit[C::gridResistance]), gridLeakResistance(circuit[C::gridLeakResistance]),
      inverseGridLeakResistance(1.0 / circuit[C::gridLeakResistance]), plateResistance(circuit[C::plateResistance]),
      inversePlateResistance(1.0 / circuit[C::plateResistance]), biasResistance(circuit[C::biasResistance]),
      inverseBiasResistance(1.0 / circuit[C::biasResistance]), cathodeResistance(circuit[C::cathodeResistance]),
      inverseCathodeResistance(1.0 / circuit[C::cathodeResistance]),
      plateLoadResistance(circuit[C::plateLoadResistance]),
      inversePlateLoadResistance(1.0 / circuit[C::plateLoadResistance]),
      cathodeLoadResistance(circuit[C::cathodeLoadResistance]),
      inverseCathodeLoadResistance(1.0 / circuit[C::cathodeLoadResistance]),
      junctionLoadResistance(circuit[C::junctionLoadResistance]),
      inverseJunctionLoadResistance(1.0 / circuit[C::junctionLoadResistance]),
      extraGridPlateCapacitance(circuit[C::extraGridPlateCapacitance]), triode(triodeModel), mu(triodeModel->getMu()),
      outputFilter(1.0, 44100.0), outputSelector(std::clamp(selector, 0, 2))
{
    setSampleRate(newSampleRate);

    operatingPoint.gridVoltage = 0.0;
    operatingPoint.plateVoltage = supplyVoltage / 2.0;
    const double restingCurrent = (supplyVoltage - operatingPoint.plateVoltage) / plateResistance;
    operatingPoint.cathodeVoltage = biasResistance * restingCurrent;
    operatingPoint.junctionVoltage = cathodeResistance * restingCurrent;
    // Unloaded on purpose: the loaded equations refer to the operating point, which does not exist
    // until this solve has replaced the guess above.
    solveStatic(0.0, operatingPoint);

    outputFilter.setCutoffFrequency(10.0);
    // Starts the high-pass at the resting output voltage, so the large DC level there is not heard
    // as a step on the first samples.
    primeOutputFilter();
}

// Only the coupling filter depends on the rate. The tube equations are static, so the curve stays
// valid and is not rebuilt.
void BaseCathodyneStage::setSampleRate(double newSampleRate)
{
    outputFilter.setSampleRate(newSampleRate);
}

void BaseCathodyneStage::reset()
{
    outputFilter.restoreState();
    onReset();
}

double BaseCathodyneStage::getOutputResistance() const noexcept
{
    return outputSelector == 0 ? plateOutputResistance
                               : (outputSelector == 1 ? cathodeOutputResistance : junctionOutputResistance);
}

void BaseCathodyneStage::computeGain()
{
    const double rp = triode->plateResistance;
    // Magnitude of the grid-to-plate gain, whatever output is selected. With mu 100, a 100k plate
    // resistor, 100k in the cathode and rp 60k it is 10M / 10.26M, about 0.975.
    gain = mu * plateResistance / ((mu + 1.0) * (biasResistance + cathodeResistance) + plateResistance + rp);
}

void BaseCathodyneStage::computeInputCapacitance()
{
    // Needs gain, so computeGain has to run first. The plate moves against the grid, which
    // multiplies the grid-plate capacitance by one plus the gain.
    inputCapacitance =
        triode->gridCathodeCapacitance + (1.0 + gain) * (triode->gridPlateCapacitance + extraGridPlateCapacitance);
}

void BaseCathodyneStage::computeOutputScale()
{
    const double rp = triode->plateResistance;
    // Resistance seen looking into the cathode: 160k / 101, about 1.6k, for rp 60k, a 100k plate
    // resistor and mu 100. The cathode and junction outputs are this in parallel with their own
    // resistors.
    const double r = (rp + plateResistance) / (mu + 1.0);
    const double cathodeTerm = (mu + 1.0) * (biasResistance + cathodeResistance) + rp;

    plateOutputResistance = plateResistance * cathodeTerm / (cathodeTerm + plateResistance);
    cathodeOutputResistance = r * (biasResistance + cathodeResistance) / (r + biasResistance + cathodeResistance);
    junctionOutputResistance = cathodeResistance * (r + biasResistance) / (r + biasResistance + cathodeResistance);

    const double loads[] = { plateLoadResistance, cathodeLoadResistance, junctionLoadResistance };
    const double load = loads[outputSelector];
    // The curve is solved with the loads attached, so it already contains the divider loss; this
    // factor takes it out again. 50k driving 1M gives 1.05. The three resistances must be set
    // before this line, because getOutputResistance picks one of them.
    outputScale = (getOutputResistance() + load) / load;
}

int BaseCathodyneStage::solveStatic(double vin, CathodyneStageState& rec) const
{
    return solveNodes(vin, rec, false);
}

int BaseCathodyneStage::solveStaticLoaded(double vin, CathodyneStageState& rec) const
{
    return solveNodes(vin, rec, true);
}

int BaseCathodyneStage::solveNodes(double vin, CathodyneStageState& rec, bool loaded) const
{
    const double gG = inverseGridResistance, gL = inverseGridLeakResistance, gB = inverseBiasResistance;
    const double gK = inverseCathodeResistance, gP = inversePlateResistance;
    // Zero conductance removes a load from the equations. Loads pull towards the operating-point
    // voltages, not ground, so they carry no current at rest and the loaded solution at input 0 is
    // the operating point itself.
    const double gLk = loaded ? inverseCathodeLoadResistance : 0.0;
    const double gLj = loaded ? inverseJunctionLoadResistance : 0.0;
    const double gLp = loaded ? inversePlateLoadResistance : 0.0;
    const CathodyneStageState& op = operatingPoint;

    double x[4] = { rec.gridVoltage, rec.cathodeVoltage, rec.junctionVoltage, rec.plateVoltage };

    const NewtonOutcome outcome =
        solveNewton(x, 100,
                    [&](const double(&v)[4], double(&f)[4], double(&j)[4][4])
                    {
                        const double vg = v[0], vk = v[1], vj = v[2], vp = v[3];
                        double ig, igG, igK, igP, ip, ipG, ipK, ipP;
                        triode->gridCurrentModel->currentAndDerivatives(vg, vk, vp, ig, igG, igK, igP);
                        triode->plateCurrentModel->currentAndDerivatives(vg, vk, vp, ip, ipG, ipK, ipP);

                        // Kirchhoff's current law at grid, cathode, junction and plate. The
                        // cathode row counts leaving current as positive and the others entering
                        // current; the root is the same, but the derivatives below follow each
                        // row's sign.
                        f[0] = (vin - vg) * gG - ig - (vg - vj) * gL;
                        f[1] = (vk - vj) * gB - ip - ig + (vk - op.cathodeVoltage) * gLk;
                        f[2] = (vg - vj) * gL + (vk - vj) * gB - vj * gK - (vj - op.junctionVoltage) * gLj;
                        f[3] = (supplyVoltage - vp) * gP - ip - (vp - op.plateVoltage) * gLp;

                        // Row is the equation, column the unknown in the order grid, cathode,
                        // junction, plate. A term changed above must be changed here as well.
                        j[0][0] = -gG - igG - gL;
                        j[0][1] = -igK;
                        j[0][2] = gL;
                        j[0][3] = -igP;
                        j[1][0] = -ipG - igG;
                        j[1][1] = gB - ipK - igK + gLk;
                        j[1][2] = -gB;
                        j[1][3] = -ipP - igP;
                        j[2][0] = gL;
                        j[2][1] = gB;
                        j[2][2] = -gL - gB - gK - gLj;
                        j[2][3] = 0.0;
                        j[3][0] = -ipG;
                        j[3][1] = -ipK;
                        j[3][2] = 0.0;
                        j[3][3] = -gP - ipP - gLp;
                    });

    rec.gridVoltage = x[0];
    rec.cathodeVoltage = x[1];
    rec.junctionVoltage = x[2];
    rec.plateVoltage = x[3];
    // Plate current comes from the plate node's balance, not from the tube model. When rec is the
    // operating point itself, op has just been overwritten too, which is harmless because that
    // solve is unloaded and gLp is zero.
    rec.plateCurrent = (supplyVoltage - x[3]) * gP - (x[3] - op.plateVoltage) * gLp;
    return outcome.iterations;
}

CathodyneStage::CathodyneStage(const TriodeModel* triodeModel, const double* circuit, int selector,
                               double newSampleRate)
    : BaseCathodyneStage(triodeModel, circuit, selector, newSampleRate)
{
    prepareTransferCurve();
    primeOutputFilter();
}

void CathodyneStage::prepareTransferCurve()
{
    computeGain();
    computeInputCapacitance();
    computeOutputScale();

    // Each walk gets its own copy, so the operating point stays fixed as the load reference while
    // the copies move away from it.
    lowerWalkState = operatingPoint;
    upperWalkState = operatingPoint;

    const double lower = walkToLimit(lowerWalkState, -0.1);
    const double upper = walkToLimit(upperWalkState, 0.1);
    tabulateTransferCurve(lower, upper, 0.1);
}

// The walks follow the junction voltage whatever the selected output.
double CathodyneStage::walkToLimit(CathodyneStageState& rec, double step) const
{
    return walkToSettledOutput(
        supplyVoltage, rec, step, [this](double x, CathodyneStageState& r) { solveStaticLoaded(x, r); },
        [](const CathodyneStageState& r) { return r.junctionVoltage; });
}

void CathodyneStage::tabulateTransferCurve(double lower, double upper, double step)
{
    // Begins from the state the downward walk ended in, close to the solution at the table's lower
    // end. The lambda keeps rec between calls, so each solve starts from the previous one.
    CathodyneStageState rec = lowerWalkState;
    transferCurve = TransferCurve::tabulate(lower, upper, step,
                                            [this, &rec](double x)
                                            {
                                                solveStaticLoaded(x, rec);
                                                return selectedOutput(rec);
                                            });
}

} // namespace Vantor
