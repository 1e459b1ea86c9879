/*
 * Solves the DC node voltages of a pentode stage and turns them into static curves against the
 * drive voltage. Construction first finds the unloaded operating point; loaded solves then measure
 * their load currents from it, so it has to be settled before they run. For the curves, two walks
 * from the operating point find the drive range, and a sweep across it records output, screen
 * current and grid current. Each solve starts from the voltages the previous one left in the state
 * record, which keeps neighbouring points close to their starting guess.
 */
#include "dsp/valves/PentodeStage.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Vantor
{

BasePentodeStage::BasePentodeStage(const PentodeModel* pentodeModel, const double* c, double newSampleRate)
    : plateSupplyVoltage(c[PentodeStageCircuit::plateSupplyVoltage]),
      screenSupplyVoltage(c[PentodeStageCircuit::screenSupplyVoltage]),
      gridResistance(c[PentodeStageCircuit::gridResistance]), inverseGridResistance(1.0 / gridResistance),
      screenResistance(c[PentodeStageCircuit::screenResistance]), inverseScreenResistance(1.0 / screenResistance),
      plateResistance(c[PentodeStageCircuit::plateResistance]), inversePlateResistance(1.0 / plateResistance),
      cathodeResistance(c[PentodeStageCircuit::cathodeResistance]), inverseCathodeResistance(1.0 / cathodeResistance),
      plateLoadResistance(c[PentodeStageCircuit::plateLoadResistance]),
      inversePlateLoadResistance(1.0 / plateLoadResistance),
      cathodeLoadResistance(c[PentodeStageCircuit::cathodeLoadResistance]),
      inverseCathodeLoadResistance(1.0 / cathodeLoadResistance),
      extraGridPlateCapacitance(c[PentodeStageCircuit::extraGridPlateCapacitance]), pentode(pentodeModel),
      outputFilter(1.0, 44100.0)
{
    // During construction this runs the base version even if a derived class overrides it.
    setSampleRate(newSampleRate);

    // Starting guess for Newton: no grid current, the screen at its supply, and the plate pulled
    // down to 0 so that the plate resistor carries its largest current. With 400 V, 2000 ohms and
    // 100 ohms in the cathode, the cathode starts at 20 V.
    operatingPoint.gridVoltage = operatingPoint.driveVoltage;
    operatingPoint.cathodeVoltage = (plateSupplyVoltage / plateResistance) * cathodeResistance;
    operatingPoint.screenVoltage = screenSupplyVoltage;
    operatingPoint.plateVoltage = 0.0;
    // Solved without loads because their currents are measured from the very voltages being sought
    // here.
    solveUnloaded(operatingPoint.driveVoltage, operatingPoint);

    outputFilter.setCutoffFrequency(10.0);
    // Primes the high-pass with the resting plate voltage, the state reset() goes back to.
    outputFilter.setState(operatingPoint.plateVoltage, 0.0, true);
}

void BasePentodeStage::setSampleRate(double newSampleRate)
{
    sampleRate = newSampleRate;
    outputFilter.setSampleRate(newSampleRate);
}

void BasePentodeStage::reset()
{
    // Only the filter is restored. The operating point does not depend on the signal, and derived
    // stages clear their own state in onReset().
    outputFilter.restoreState();
    onReset();
}

NewtonOutcome BasePentodeStage::solveUnloaded(double vin, PentodeStageState& rec) const
{
    return solveNodes(vin, rec, 0.0, 0.0);
}

NewtonOutcome BasePentodeStage::solveLoaded(double vin, PentodeStageState& rec) const
{
    return solveNodes(vin, rec, inversePlateLoadResistance, inverseCathodeLoadResistance);
}

// Unknowns (Vg, Vk, Vg2, Vp); residuals are the currents into the grid, screen, plate
// and cathode nodes. A load conductance of 0 drops that load.
NewtonOutcome BasePentodeStage::solveNodes(double vin, PentodeStageState& rec, double gp, double gk) const
{
    const PentodeGridCurrentModel& gridLaw = *pentode->gridCurrentModel;
    const PentodeScreenCurrentModel& screenLaw = *pentode->screenCurrentModel;
    const PentodePlateCurrentModel& plateLaw = *pentode->plateCurrentModel;
    // Copied by value because rec may be operatingPoint itself, as in the constructor, and is
    // overwritten at the end.
    const double vpOp = operatingPoint.plateVoltage, vkOp = operatingPoint.cathodeVoltage;

    double x[4] = { rec.gridVoltage, rec.cathodeVoltage, rec.screenVoltage, rec.plateVoltage };

    const NewtonOutcome outcome =
        solveNewton<4>(x, maxIterations,
                       [&](const double(&v)[4], double(&f)[4], double(&j)[4][4])
                       {
                           const double vg = v[0], vk = v[1], vg2 = v[2], vp = v[3];

                           double ig, igG, igK, igS, igP, is, isG, isK, isS, isP, ip, ipG, ipK, ipS, ipP;
                           gridLaw.currentAndDerivatives(vg, vk, vg2, vp, ig, igG, igK, igS, igP);
                           screenLaw.currentAndDerivatives(vg, vk, vg2, vp, is, isG, isK, isS, isP);
                           // Unlike the other two laws, this one takes the plate before the screen
                           // and returns the derivatives in that order too.
                           plateLaw.currentAndDerivatives(vg, vk, vp, vg2, ip, ipG, ipK, ipP, ipS);

                           // Rows run grid, screen, plate, cathode while the unknowns run Vg, Vk,
                           // Vg2, Vp, so a diagonal entry is not always a node's own conductance.
                           // The elimination's pivoting copes with that.
                           f[0] = (vin - vg) / gridResistance - ig;
                           f[1] = (screenSupplyVoltage - vg2) / screenResistance - is;
                           // The load current is proportional to the distance from the operating
                           // point, because the coupling capacitor holds the resting voltage; at
                           // vp = vpOp the load draws nothing.
                           f[2] = (plateSupplyVoltage - vp) / plateResistance - ip - (vp - vpOp) * gp;
                           // Signed the other way round from the rows above: current leaving
                           // through the resistor and load, minus the three tube currents
                           // arriving.
                           f[3] = vk / cathodeResistance + (vk - vkOp) * gk - ip - ig - is;

                           // Each entry is the derivative of its residual and must change along
                           // with it. Load conductances appear only where a node's own voltage is
                           // the variable, in the plate and cathode rows.
                           j[0][0] = -inverseGridResistance - igG;
                           j[0][1] = -igK;
                           j[0][2] = -igS;
                           j[0][3] = -igP;
                           j[1][0] = -isG;
                           j[1][1] = -isK;
                           j[1][2] = -inverseScreenResistance - isS;
                           j[1][3] = -isP;
                           j[2][0] = -ipG;
                           j[2][1] = -ipK;
                           j[2][2] = -ipS;
                           j[2][3] = -inversePlateResistance - gp - ipP;
                           j[3][0] = -(ipG + igG + isG);
                           j[3][1] = inverseCathodeResistance + gk - (ipK + igK + isK);
                           j[3][2] = -(ipS + igS + isS);
                           j[3][3] = -(ipP + igP + isP);
                       });

    // Written whatever the outcome, since x holds the last finite iterate even after a refused
    // step. The currents come from the resistor drops, not the tube laws; the two agree once the
    // solve has converged.
    rec.driveVoltage = vin;
    rec.gridVoltage = x[0];
    rec.cathodeVoltage = x[1];
    rec.screenVoltage = x[2];
    rec.plateVoltage = x[3];
    rec.screenCurrent = (screenSupplyVoltage - x[2]) / screenResistance;
    rec.plateCurrent = (plateSupplyVoltage - x[3]) / plateResistance - (x[3] - vpOp) * gp;
    rec.gridCurrent = (vin - x[0]) / gridResistance;
    return outcome;
}

BaseUnbypassedCathodePentodeStage::BaseUnbypassedCathodePentodeStage(const PentodeModel* pentodeModel,
                                                                     const double* circuit, int selector,
                                                                     double newSampleRate)
    : BasePentodeStage(pentodeModel, circuit, newSampleRate), outputSelector(std::clamp(selector, 0, 1))
{
}

void BaseUnbypassedCathodePentodeStage::computeSmallSignal(bool tabulateCurves)
{
    const double mu = pentode->getMu(), rp = pentode->plateResistance;
    const double r4 = plateResistance, r5 = cathodeResistance;

    // Magnitude of the plate gain, with the cathode resistor reducing it. For mu = 8, r4 = 2000,
    // r5 = 100 and rp = 5100 it is 16000 / 8000 = 2, so the grid-plate capacitance below counts
    // three times (Miller effect).
    gain = mu * r4 / ((mu + 1.0) * r5 + r4 + rp);
    inputCapacitance =
        (gain + 1.0) * (pentode->gridPlateCapacitance + extraGridPlateCapacitance) + pentode->gridCathodeCapacitance;

    const double cathodeTerm = r5 * (mu + 1.0) + rp;
    // The plate resistor in parallel with the tube seen from the plate: 2000 ohms beside 900 +
    // 5100 gives 1500. The cathode side is formed likewise, with rp + r4 divided by mu + 1.
    plateOutputResistance = r4 * cathodeTerm / (cathodeTerm + r4);
    const double r = (rp + r4) / (mu + 1.0);
    cathodeOutputResistance = r5 * r / (r + r5);

    // Inverse of the divider formed by output resistance and load: 1500 ohms into 6000 gives 1.25,
    // and an open load of 1e50 ohms gives 1.
    outputScale = outputSelector != 0 ? (cathodeOutputResistance + cathodeLoadResistance) / cathodeLoadResistance
                                      : (plateOutputResistance + plateLoadResistance) / plateLoadResistance;

    if (!tabulateCurves)
        return;

    // Separate copies let both walks start at the operating point and leave it untouched. The
    // lower one is kept because it ends next to the first point of the table.
    PentodeStageState lowerWalk = operatingPoint, upperWalk = operatingPoint;
    const double lower = findCurveLimit(operatingPoint.driveVoltage, lowerWalk, -0.1);
    const double upper = findCurveLimit(operatingPoint.driveVoltage, upperWalk, 0.1);
    tabulate(lower, upper, 0.1, lowerWalk);
}

double BaseUnbypassedCathodePentodeStage::findCurveLimit(double a, PentodeStageState& rec, double b) const
{
    // Number of parts for the in-between solves that ease large upward steps: 1 V gives 5, so four
    // extra solves. A step of 0.1 V gives 0.5, which rounds to 0 in the default mode, and negative
    // steps give no extra solves either.
    const long substeps = std::lrint(5.0 * b);
    double previous = 0.0;

    for (int steps = 0; steps < maxWalkSteps; ++steps)
    {
        // The supply bounds only an upward walk. A downward one ends when the output settles, a
        // solve fails or maxWalkSteps is reached.
        if (std::isnan(previous) || plateSupplyVoltage < a)
            break;

        const bool solved = solveLoaded(a, rec).finite;
        const double out = selectedOutput(rec);
        const double change = out - previous;
        // The change is compared with exact zero, without a tolerance, so the walk goes on while
        // even the last bit of the output moves. A solve that merely ran out of iterations still
        // counts as solved.
        if (!solved || change == 0.0 || std::isnan(change))
            break;

        for (long k = 1; k < substeps; ++k)
            solveLoaded(a + static_cast<double>(k) * b / static_cast<double>(substeps), rec);

        a += b;
        previous = out;
    }

    // Steps back to the last drive that moved and truncates towards zero: -87.3 becomes -87 and
    // 42.7 becomes 42.
    const double limit = std::trunc(a - b);
    solveLoaded(a, rec);
    return limit;
}

void BaseUnbypassedCathodePentodeStage::tabulate(double lower, double upper, double step, PentodeStageState rec)
{
    // Rounded rather than truncated because 0.1 has no exact binary form. From -87 to 42 there are
    // 1290 intervals and so 1291 points.
    const long intervals = std::lrint(std::abs(upper - lower) / step);
    const size_t points = static_cast<size_t>(intervals) + 1;

    std::vector<double> xs, outputs, screens, gridXs, gridCurrents;
    xs.reserve(points);
    outputs.reserve(points);
    screens.reserve(points);

    double a = lower;
    for (size_t i = 0; i < points; ++i, a += step)
    {
        solveLoaded(a, rec);
        xs.push_back(a);
        outputs.push_back(selectedOutput(rec));
        screens.push_back(rec.screenCurrent);

        const double g = (a - rec.gridVoltage) / gridResistance;
        if (g > 1e-18)
        {
            // The first conducting point is preceded by a zero one step earlier, so the curve
            // rises from 0. That extra point is the + 1 in the reserved size.
            if (gridXs.empty())
            {
                gridXs.reserve(points - i + 1);
                gridCurrents.reserve(points - i + 1);
                gridXs.push_back(a - step);
                gridCurrents.push_back(0.0);
            }
            gridXs.push_back(a);
            gridCurrents.push_back(g);
        }
    }

    // The three curves read one table of inputs; the grid current's are its last ones where they are
    // the same values (its zero point one step before the first conducting one lands on the table).
    curves.outputVoltage = std::make_shared<const TransferCurve>(std::move(xs), std::move(outputs));
    // Read back from the curve because xs has been moved into it.
    const TransferCurve::Inputs& inputs = curves.outputVoltage->getInputs();
    curves.screenCurrent = std::make_shared<const HeldTransferCurve>(inputs, std::move(screens));
    // Drops any earlier curve, so a stage whose grid never conducts reports none.
    curves.gridCurrent = nullptr;
    if (gridXs.empty())
        return;

    const std::vector<double>& table = *inputs.table;
    // Compares from the end, after the size test that keeps std::equal inside the table. With 1291
    // inputs and 421 grid points, the shared curve starts at index 870. Values must match exactly;
    // a zero point ahead of the table, or one that rounds differently, gives the curve its own
    // inputs.
    if (gridXs.size() <= table.size() && std::equal(gridXs.rbegin(), gridXs.rend(), table.rbegin()))
        curves.gridCurrent = std::make_shared<const HeldTransferCurve>(
            TransferCurve::Inputs{ inputs.table, table.size() - gridXs.size() }, std::move(gridCurrents));
    else
        curves.gridCurrent = std::make_shared<const HeldTransferCurve>(std::move(gridXs), std::move(gridCurrents));
}

void BaseUnbypassedCathodePentodeStage::setOutputVoltageTable(const double* x, const double* y, int n)
{
    curves.outputVoltage = std::make_shared<const TransferCurve>(x, y, n);
}

void BaseUnbypassedCathodePentodeStage::setScreenCurrentTable(const double* x, const double* y, int n)
{
    curves.screenCurrent = std::make_shared<const HeldTransferCurve>(x, y, n);
}

void BaseUnbypassedCathodePentodeStage::setGridCurrentTable(const double* x, const double* y, int n)
{
    // Once installed, hasGridCurrentCurve() reports true, whatever the tabulation found.
    curves.gridCurrent = std::make_shared<const HeldTransferCurve>(x, y, n);
}

PushPullPentodeStage::PushPullPentodeStage(const PentodeModel* pentodeModel, const double* circuit,
                                           double newSampleRate, bool tabulateCurves)
    : BaseUnbypassedCathodePentodeStage(pentodeModel, circuit, 0, newSampleRate)
{
    // Relies on the operating point solved by the base constructor. Without tabulation the curves
    // stay empty and outputVoltage() returns 0 until some are installed.
    computeSmallSignal(tabulateCurves);
    outputFilter.setState(operatingPoint.plateVoltage, 0.0, true);
}

} // namespace Vantor
