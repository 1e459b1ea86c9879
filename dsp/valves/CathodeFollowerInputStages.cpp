/*
 * Solves and tabulates a gain stage whose plate is wired straight to the grid of a cathode
 * follower. Both triodes are solved together in solvePair, because the follower's grid current
 * loads the gain stage's plate. The unloaded operating point comes first, since the loaded solves
 * refer to its follower cathode voltage. The concrete classes then walk outwards from it to find
 * the range of their input, and walk that range again to fill the curves. One class takes the
 * source voltage as the curve's input, the other the gain stage's grid-cathode voltage, for which
 * it also stores the plate current.
 */
#include "dsp/valves/CathodeFollowerInputStages.h"

#include "dsp/valves/NewtonSolver.h"

#include <cmath>
#include <vector>

namespace Vantor
{

using C = TriodeStageCircuit;

namespace
{
// The follower's values use the same field indices as the gain stage's, moved up by this offset in
// one circuit array.
constexpr int follower = C::followerOffset;
}

// Stores circuit values and sets up the output filter, but solves nothing; the operating point is
// left to the derived constructor, which also primes the filter.
BaseCoupledStages::BaseCoupledStages(const TriodeModel* triodeModel, const double* circuit, double newSampleRate)
    : gainSupply(circuit[C::supplyVoltage]), followerSupply(circuit[follower + C::supplyVoltage]),
      gridResistance(circuit[C::gridResistance]), inverseGridResistance(1.0 / circuit[C::gridResistance]),
      gainPlateResistance(circuit[C::plateResistance]), inverseGainPlateResistance(1.0 / circuit[C::plateResistance]),
      gainCathodeResistance(circuit[C::cathodeResistance]),
      inverseGainCathodeResistance(1.0 / circuit[C::cathodeResistance]),
      followerCathodeResistance(circuit[follower + C::cathodeResistance]),
      inverseFollowerCathodeResistance(1.0 / circuit[follower + C::cathodeResistance]),
      followerLoadResistance(circuit[follower + C::cathodeLoadResistance]),
      inverseFollowerLoadResistance(1.0 / circuit[follower + C::cathodeLoadResistance]),
      gainExtraGridPlateCapacitance(circuit[C::extraGridPlateCapacitance]),
      followerExtraGridPlateCapacitance(circuit[follower + C::extraGridPlateCapacitance]), triode(triodeModel),
      mu(triodeModel->getMu()), outputFilter(1.0, 44100.0)
{
    samplePeriod = 1.0 / newSampleRate;
    outputFilter.setSampleRate(newSampleRate);
    outputFilter.setCutoffFrequency(10.0);
}

void BaseCoupledStages::setSampleRate(double newSampleRate)
{
    samplePeriod = 1.0 / newSampleRate;
    outputFilter.setSampleRate(newSampleRate);
}

void BaseCoupledStages::reset()
{
    outputFilter.restoreState();
    state = restState;
    onReset();
}

// Reads both gains, so computeGain must have run.
void BaseCoupledStages::computeInputCapacitance()
{
    const double cgk = triode->gridCathodeCapacitance, cgp = triode->gridPlateCapacitance;
    // The gain stage inverts, so the plate moves against the grid and the grid-plate capacitance
    // counts 1 + gain times.
    inputCapacitances[0] = cgk + (1.0 + gains[0]) * (cgp + gainExtraGridPlateCapacitance);
    // The follower's plate stays at its supply, so the grid-plate capacitance counts once. Its
    // cathode moves with the grid, so little of the grid-cathode part remains: with a gain of 0.98
    // and 1.6 pF, 0.032 pF.
    inputCapacitances[1] = cgp + followerExtraGridPlateCapacitance + cgk * (1.0 - gains[1]);
}

void BaseCoupledStages::computeFollowerOutputAndScale()
{
    const double rf = (triode->plateResistance + gainPlateResistance) / (mu + 1.0);
    outputResistances[1] = rf * followerCathodeResistance / (rf + followerCathodeResistance);
    // Inverse of the divider of output resistance and load. An output resistance of 2k into 100k
    // gives 1.02.
    outputScale = (outputResistances[1] + followerLoadResistance) / followerLoadResistance;
}

// Newton solve for four unknowns: the gain stage's grid, cathode and plate, and the follower's
// cathode. The entry voltages in rec are the starting guess and are overwritten even if the solve
// does not converge, so a caller that needs the old ones must keep a copy. Currents in rec are not
// updated.
BaseCoupledStages::Outcome BaseCoupledStages::solvePair(CoupledStagesState& rec, double drive, Drive kind, bool loaded,
                                                        int maxIterations) const
{
    const double gG = inverseGridResistance, gP1 = inverseGainPlateResistance, gK1 = inverseGainCathodeResistance;
    const double gK2 = inverseFollowerCathodeResistance;
    // The load returns to the follower's resting cathode voltage and so draws nothing at rest.
    // With gL at 0 that voltage has no effect, which allows rec to be the operating point still
    // being solved.
    const double gL = loaded ? inverseFollowerLoadResistance : 0.0;
    const double restingFollowerCathode = operatingPoint.second.cathodeVoltage;
    const bool imposed = kind == Drive::gridCathodeVoltage;

    double x[4] = { rec.first.gridVoltage, rec.first.cathodeVoltage, rec.first.plateVoltage,
                    rec.second.cathodeVoltage };

    const NewtonOutcome outcome = solveNewton(
        x, maxIterations,
        [&](const double(&v)[4], double(&f)[4], double(&j)[4][4])
        {
            const double vg1 = v[0], vk1 = v[1], vp1 = v[2], vk2 = v[3];
            double ig1, ig1G, ig1K, ig1P, ip1, ip1G, ip1K, ip1P;
            double ig2, ig2G, ig2K, ig2P, ip2, ip2G, ip2K, ip2P;
            triode->gridCurrentModel->currentAndDerivatives(vg1, vk1, vp1, ig1, ig1G, ig1K, ig1P);
            triode->plateCurrentModel->currentAndDerivatives(vg1, vk1, vp1, ip1, ip1G, ip1K, ip1P);
            // The follower's grid is the gain stage's plate and its plate is fixed at the supply.
            // Derivatives by grid voltage therefore belong to vp1, and those by plate voltage are
            // not used.
            triode->gridCurrentModel->currentAndDerivatives(vp1, vk2, followerSupply, ig2, ig2G, ig2K, ig2P);
            triode->plateCurrentModel->currentAndDerivatives(vp1, vk2, followerSupply, ip2, ip2G, ip2K, ip2P);

            if (imposed)
            {
                // Here drive is the grid-cathode voltage itself; the grid resistor plays no part
                // and the grid voltage simply follows the cathode.
                f[0] = vg1 - vk1 - drive;
                j[0][0] = 1.0;
                j[0][1] = -1.0;
                j[0][2] = 0.0;
                j[0][3] = 0.0;
            }
            else
            {
                // Here drive is the source voltage, and the current through the grid resistor must
                // equal the grid current.
                f[0] = (drive - vg1) * gG - ig1;
                j[0][0] = -gG - ig1G;
                j[0][1] = -ig1K;
                j[0][2] = -ig1P;
                j[0][3] = 0.0;
            }

            f[1] = vk1 * gK1 - ig1 - ip1;
            // The gain stage's plate resistor feeds its own plate current and the follower's grid
            // current; ig2 is what ties the two stages together in both directions.
            f[2] = (gainSupply - vp1) * gP1 - ip1 - ig2;
            f[3] = vk2 * gK2 + (vk2 - restingFollowerCathode) * gL - ip2 - ig2;

            // Partial derivatives of f[1] to f[3], in the order vg1, vk1, vp1, vk2. The zeros are
            // exact: the gain stage's cathode does not see the follower's cathode, and the
            // follower sees the gain stage through vp1 alone.
            j[1][0] = -ig1G - ip1G;
            j[1][1] = gK1 - ig1K - ip1K;
            j[1][2] = -ig1P - ip1P;
            j[1][3] = 0.0;
            j[2][0] = -ip1G;
            j[2][1] = -ip1K;
            j[2][2] = -gP1 - ip1P - ig2G;
            j[2][3] = -ig2K;
            j[3][0] = 0.0;
            j[3][1] = 0.0;
            j[3][2] = -ip2G - ig2G;
            j[3][3] = gK2 + gL - ip2K - ig2K;
        });

    rec.first.gridVoltage = x[0];
    rec.first.cathodeVoltage = x[1];
    rec.first.plateVoltage = x[2];
    // Not an unknown of its own, but a copy of the gain stage's plate voltage, so that the
    // follower's record is complete.
    rec.second.gridVoltage = x[2];
    rec.second.cathodeVoltage = x[3];
    rec.second.plateVoltage = followerSupply;
    return { outcome.iterations, outcome.converged };
}

void BaseCoupledStages::solveLoadedAtInput(double x, CoupledStagesState& rec) const
{
    // The outcome is not passed on, so callers judge the result by the voltages in rec.
    solvePair(rec, x, Drive::sourceVoltage, true, 10000);
}

bool BaseCoupledStages::solveLoadedAtGridCathodeVoltage(double v, CoupledStagesState& rec) const
{
    const int maxIterations = 100;
    // solvePair overwrites rec in any case, so this copy is what makes a failed call leave no
    // trace. The walks rely on that: the next solve then starts from the last good solution.
    const CoupledStagesState entry = rec;
    const Outcome outcome = solvePair(rec, v, Drive::gridCathodeVoltage, true, maxIterations);
    // A solve that needs the full 100 iterations counts as failed, even if it converged on the
    // last one.
    if (outcome.converged && outcome.iterations < maxIterations)
        return true;
    rec = entry;
    return false;
}

// Finds the resting point of the pair with no signal and no load, and makes it the working state,
// the rest state and the filter's resting input.
BaseCathodeFollowerCoupledStage::BaseCathodeFollowerCoupledStage(const TriodeModel* triodeModel, const double* circuit,
                                                                 double newSampleRate)
    : BaseCoupledStages(triodeModel, circuit, newSampleRate)
{
    // First guess: half the supply at the gain stage's plate and the same voltage at the
    // follower's cathode, which sits near its grid. The gain stage's cathode follows from the
    // plate resistor's current.
    TriodeStageState& first = operatingPoint.first;
    first.gridVoltage = 0.0;
    first.plateVoltage = 0.5 * gainSupply;
    first.cathodeVoltage = ((gainSupply - first.plateVoltage) / gainPlateResistance) * gainCathodeResistance;
    operatingPoint.second.cathodeVoltage = 0.5 * gainSupply;
    operatingPoint.second.plateVoltage = followerSupply;

    solvePair(operatingPoint, 0.0, Drive::sourceVoltage, false, 100);
    // Taken from the triode's law and not from the plate resistor, because that resistor also
    // carries the follower's grid current.
    first.plateCurrent =
        triode->plateCurrentModel->current(first.gridVoltage, first.cathodeVoltage, first.plateVoltage);
    // The cathode resistor carries both currents, so what the plate current leaves over is the
    // grid current.
    first.gridCurrent = first.cathodeVoltage * inverseGainCathodeResistance - first.plateCurrent;

    state = restState = operatingPoint;
    // The follower's cathode is the output, so its resting voltage is what the high-pass has to
    // remove.
    outputFilter.setState(operatingPoint.second.cathodeVoltage, 0.0, true);
}

CathodeFollowerUnbypassedCathodeInputStage::CathodeFollowerUnbypassedCathodeInputStage(const TriodeModel* triodeModel,
                                                                                       const double* circuit,
                                                                                       double newSampleRate,
                                                                                       bool tabulateCurve)
    : BaseCathodeFollowerCoupledStage(triodeModel, circuit, newSampleRate)
{
    computeGain();
    computeInputCapacitance();
    computeOutputScale();

    // Without this step the constructor leaves outputCurve unfilled; the gains, capacitances and
    // scale above are computed either way.
    if (tabulateCurve)
    {
        lowerWalkState = operatingPoint;
        upperWalkState = operatingPoint;
        // The downward walk goes without intermediate solves, since their offsets are positive and
        // would lead back up.
        const double lower = sweep(lowerWalkState, -0.1, false);
        const double upper = sweep(upperWalkState, 0.1, true);
        tabulate(lower, upper, 0.1);
    }
}

void CathodeFollowerUnbypassedCathodeInputStage::computeGain()
{
    const double rp = triode->plateResistance;
    // The whole cathode resistor feeds back. With mu 100, 100k, 1.5k and an internal 62.5k this is
    // 10000k / 314k, about 31.8.
    gains[0] = mu * gainPlateResistance / ((mu + 1.0) * gainCathodeResistance + gainPlateResistance + rp);
    // Stays below 1 for positive values; with mu 100, 100k and 62.5k it is about 0.98.
    gains[1] = mu * followerCathodeResistance / ((mu + 1.0) * followerCathodeResistance + rp);
}

void CathodeFollowerUnbypassedCathodeInputStage::computeOutputScale()
{
    const double rp = triode->plateResistance;
    const double cathodeTerm = rp + (mu + 1.0) * gainCathodeResistance;
    outputResistances[0] = gainPlateResistance * cathodeTerm / (gainPlateResistance + cathodeTerm);
    computeFollowerOutputAndScale();
}

// Steps the source voltage from 0 until the follower's output moves by at most 1 nV, the
// input passes the gain stage's supply, or the gain plate leaves it.
double CathodeFollowerUnbypassedCathodeInputStage::sweep(CoupledStagesState& rec, double step, bool continuation) const
{
    static const double intermediates[] = { 0.02, 0.04, 0.06, 0.08 };
    double v = 0.0, previous = 0.0;

    // The NaN test ends the walk after a solve that gave no usable output, since comparisons with
    // NaN would not trigger the break below.
    for (int steps = 0; steps < maxWalkSteps && rec.first.plateVoltage <= gainSupply && !std::isnan(previous) &&
                        -gainSupply <= v && v <= gainSupply;
         ++steps)
    {
        solveLoadedAtInput(v, rec);
        const double d = rec.second.cathodeVoltage - previous;
        // The input advances only if the output moved, so an exact repeat returns the input just
        // solved, while a tiny movement returns the one after it.
        if (d != 0.0)
        {
            // Intermediate solves give Newton close starting guesses: from 1.0 V it passes 1.02,
            // 1.04, 1.06 and 1.08 before 1.1. The offsets fit an upward step of 0.1.
            if (continuation)
                for (double offset : intermediates)
                    solveLoadedAtInput(v + offset, rec);
            v += step;
        }
        previous = rec.second.cathodeVoltage;
        if (std::abs(d) <= 1e-9)
            break;
    }
    return v;
}

// Starts from the state where the downward walk ended, close to the lowest table input, and
// carries rec from point to point.
void CathodeFollowerUnbypassedCathodeInputStage::tabulate(double lower, double upper, double step)
{
    CoupledStagesState rec = lowerWalkState;
    outputCurve = TransferCurve::tabulate(lower, upper, step,
                                          [this, &rec, step](double x)
                                          {
                                              solveLoadedAtInput(x, rec);
                                              // Read before the loop below, which moves rec on
                                              // towards the next input. With a step of 0.1 its
                                              // solves lie 0.02 V apart.
                                              const double output = rec.second.cathodeVoltage;
                                              for (int j = 1; j <= 4; ++j)
                                                  solveLoadedAtInput(x + step / 5.0 * j, rec);
                                              return output;
                                          });
}

CathodeFollowerBypassedCathodeInputStage::CathodeFollowerBypassedCathodeInputStage(const TriodeModel* triodeModel,
                                                                                   const double* circuit,
                                                                                   double newSampleRate)
    : BaseCathodeFollowerCoupledStage(triodeModel, circuit, newSampleRate),
      inverseCathodeCapacitance(1.0 / circuit[C::cathodeCapacitance]),
      zoelzerGrid(dynamic_cast<const ZoelzerTriodeGridCurrentModel*>(triodeModel->gridCurrentModel))
{
    computeGain();
    computeInputCapacitance();
    computeOutputScale();

    lowerWalkState = operatingPoint;
    upperWalkState = operatingPoint;
    const double start = std::nearbyint(operatingPoint.first.gridVoltage - operatingPoint.first.cathodeVoltage);
    // Both walks start from the same rounded voltage, each with its own copy of the operating
    // point, so the first does not disturb the second.
    const double lower = sweep(lowerWalkState, start, -0.1, false);
    const double upper = sweep(upperWalkState, start, 0.1, true);
    tabulate(lower, upper, 0.1);
}

void CathodeFollowerBypassedCathodeInputStage::computeGain()
{
    const double rp = triode->plateResistance;
    // Unlike the unbypassed stage, this has no cathode resistor term, because the capacitor is
    // taken to hold the cathode still for signals.
    gains[0] = mu * gainPlateResistance / (gainPlateResistance + rp);
    gains[1] = mu * followerCathodeResistance / ((mu + 1.0) * followerCathodeResistance + rp);
}

void CathodeFollowerBypassedCathodeInputStage::computeOutputScale()
{
    const double rp = triode->plateResistance;
    outputResistances[0] = rp * gainPlateResistance / (rp + gainPlateResistance);
    computeFollowerOutputAndScale();
}

// Steps the gain stage's Vg - Vk until the follower output repeats exactly or a solve
// fails; a failed last solve steps back to the last input that solved.
double CathodeFollowerBypassedCathodeInputStage::sweep(CoupledStagesState& rec, double v, double step,
                                                       bool continuation) const
{
    static const double intermediates[] = { 0.02, 0.04, 0.06, 0.08 };

    bool ok = solveLoadedAtGridCathodeVoltage(v, rec);
    double last = rec.second.cathodeVoltage;

    // No walk is made if the first output is zero or NaN.
    if (!(last == 0.0 || std::isnan(last)))
    {
        for (int steps = 0; steps < maxWalkSteps; ++steps)
        {
            if (continuation)
                for (double offset : intermediates)
                    solveLoadedAtGridCathodeVoltage(v + offset, rec);
            v += step;
            ok = solveLoadedAtGridCathodeVoltage(v, rec);
            const double output = rec.second.cathodeVoltage;
            // In the walk without intermediate solves, a failed solve also ends here, as it
            // restores rec and the output repeats. If -5.0 V solves and -5.1 V fails, the code
            // below returns to -5.0 V.
            if (output == last || std::isnan(output))
                break;
            last = output;
        }
    }

    if (!ok)
    {
        v -= step;
        solveLoadedAtGridCathodeVoltage(v, rec);
    }
    return v;
}

// Fills both curves from one pass, so they share the same inputs and a point of one belongs to the
// same solved state as that point of the other.
void CathodeFollowerBypassedCathodeInputStage::tabulate(double lower, double upper, double step)
{
    // The plate current is a second curve over the same inputs, gathered in the same walk.
    std::vector<double> currentXs, currents;
    CoupledStagesState rec = lowerWalkState;
    outputCurve = TransferCurve::tabulate(
        lower, upper, step,
        [&, this](double x)
        {
            solveLoadedAtGridCathodeVoltage(x, rec); // a failed solve repeats the previous point
            currentXs.push_back(x);
            // Evaluated from the triode's law, because solvePair does not update the currents in
            // rec. It has to come before the intermediate solves, which change these voltages.
            currents.push_back(triode->plateCurrentModel->current(rec.first.gridVoltage, rec.first.cathodeVoltage,
                                                                  rec.first.plateVoltage));
            const double output = rec.second.cathodeVoltage;
            for (int j = 1; j <= 4; ++j)
                solveLoadedAtGridCathodeVoltage(x + step / 5.0 * j, rec);
            return output;
        });

    // Built after tabulate has returned, once each sampled input has added its pair; the vectors
    // are moved from and not used again.
    plateCurrentCurve = std::make_unique<TransferCurve>(std::move(currentXs), std::move(currents));
}

} // namespace Vantor
