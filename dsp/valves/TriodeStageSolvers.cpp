#include "dsp/valves/TriodeStageSolvers.h"

#include "dsp/valves/NewtonSolver.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Vantor
{

using C = TriodeStageCircuit;

namespace
{
// A solver at zero rate has no capacitor conductances, so one sample is a solve of the static circuit;
// a second one starts from that solution and confirms it.
template <typename Solver, typename Nodes>
void solveStatic(Solver& solver, Nodes& nodes, double& sampleRate)
{
    const double rate = sampleRate;
    nodes.restartFromPresent();
    sampleRate = 0.0;
    solver.processSample(0.0);
    solver.processSample(0.0);
    sampleRate = rate;
    nodes.restartFromPresent();
}

// j d = f for the common-cathode stage's Jacobian, nodes in the order grid, plate, cathode, output. The output node
// couples to the plate alone, through the coupling capacitor and the load, so it is eliminated first; the grid,
// plate and cathode rows left are solved by their cofactors. Straight-line arithmetic where Gaussian elimination
// would search pivots among the output row's zeros; d is left in f. False when singular.
bool solveCommonCathodeStep(double (&j)[4][4], double (&f)[4]) noexcept
{
    const double outputDiagonal = j[3][3];
    if (!(outputDiagonal != 0.0))
        return false;
    const double fromOutput = j[1][3] / outputDiagonal;
    const double a00 = j[0][0], a01 = j[0][1], a02 = j[0][2];
    const double a10 = j[1][0], a11 = j[1][1] - fromOutput * j[3][1], a12 = j[1][2];
    const double a20 = j[2][0], a21 = j[2][1], a22 = j[2][2];
    const double b0 = f[0], b1 = f[1] - fromOutput * f[3], b2 = f[2];

    const double c00 = a11 * a22 - a12 * a21, c01 = a12 * a20 - a10 * a22, c02 = a10 * a21 - a11 * a20;
    const double determinant = a00 * c00 + a01 * c01 + a02 * c02;
    if (!(determinant != 0.0))
        return false;
    const double c10 = a02 * a21 - a01 * a22, c11 = a00 * a22 - a02 * a20, c12 = a01 * a20 - a00 * a21;
    const double c20 = a01 * a12 - a02 * a11, c21 = a02 * a10 - a00 * a12, c22 = a00 * a11 - a01 * a10;

    f[0] = (c00 * b0 + c10 * b1 + c20 * b2) / determinant;
    f[1] = (c01 * b0 + c11 * b1 + c21 * b2) / determinant;
    f[2] = (c02 * b0 + c12 * b1 + c22 * b2) / determinant;
    f[3] = (f[3] - j[3][1] * f[1]) / outputDiagonal;
    return true;
}
} // namespace

TriodeStageSolver::TriodeStageSolver(const TriodeModel* triodeModel, const double* circuit, double newSampleRate)
    : triode(triodeModel), sampleRate(newSampleRate), supplyVoltage(circuit[C::supplyVoltage]),
      inverseGridResistance(1.0 / circuit[C::gridResistance]),
      inversePlateResistance(1.0 / circuit[C::plateResistance]),
      inverseCathodeResistance(1.0 / circuit[C::cathodeResistance]), loadResistance(circuit[C::plateLoadResistance]),
      inverseLoadResistance(1.0 / circuit[C::plateLoadResistance]), cathodeCapacitance(circuit[C::cathodeCapacitance]),
      couplingCapacitance(circuit[C::couplingCapacitance]), gridPlateCapacitance(triodeModel->gridPlateCapacitance),
      outputResistance(circuit[C::plateResistance] * triodeModel->plateResistance /
                       (circuit[C::plateResistance] + triodeModel->plateResistance))
{
    nodes.restart();
}

double TriodeStageSolver::setSampleRate(double newSampleRate)
{
    sampleRate = newSampleRate;
    return 1.0 / newSampleRate;
}

void TriodeStageSolver::reset()
{
    nodes.restart();
}

void TriodeStageSolver::storeState(bool alsoPrevious)
{
    std::copy(nodes.present, nodes.present + numNodes, nodes.start);
    if (alsoPrevious)
        nodes.restart();
}

void TriodeStageSolver::solveOperatingPoint()
{
    solveStatic(*this, nodes, sampleRate);
}

double TriodeStageSolver::setLoadCompensation(bool on)
{
    outputScale = on ? (outputResistance + loadResistance) / loadResistance : 1.0;
    return outputScale;
}

double TriodeStageSolver::processSample(double u) noexcept
{
    const double twoFs = 2.0 * sampleRate;
    const double gGP = twoFs * gridPlateCapacitance, gK = twoFs * cathodeCapacitance, gC = twoFs * couplingCapacitance;
    const double gR1 = inverseGridResistance, gRp = inversePlateResistance, gRk = inverseCathodeResistance,
                 gRL = inverseLoadResistance;

    const auto& present = nodes.present;
    const auto& currents = nodes.currents;

    // Companion sources from the last committed sample: i = g (v - v') - i'.
    const double vGP0 = present[0] - present[1], vK0 = present[2], vC0 = present[1] - present[3];
    const double iGP0 = currents[0], iK0 = currents[1], iC0 = currents[2];

    double x[numNodes];
    for (int k = 0; k < numNodes; ++k)
        x[k] = 2.0 * present[k] - nodes.previous[k];

    const NewtonOutcome outcome = solveNewtonWith(
        x, 100,
        [&](const double(&v)[numNodes], double(&f)[numNodes], double(&j)[numNodes][numNodes])
        {
            const double vg = v[0], vp = v[1], vk = v[2], vo = v[3];
            double ig, igG, igK, igP, ip, ipG, ipK, ipP;
            triode->gridCurrentModel->currentAndDerivatives(vg, vk, vp, ig, igG, igK, igP);
            triode->plateCurrentModel->currentAndDerivatives(vg, vk, vp, ip, ipG, ipK, ipP);

            const double iGP = gGP * ((vg - vp) - vGP0) - iGP0;
            const double iK = gK * (vk - vK0) - iK0;
            const double iC = gC * ((vp - vo) - vC0) - iC0;

            f[0] = (u - vg) * gR1 - ig - iGP;
            f[1] = (supplyVoltage - vp) * gRp - ip + iGP - iC;
            f[2] = ip + ig - vk * gRk - iK;
            f[3] = iC - vo * gRL;

            j[0][0] = -gR1 - igG - gGP;
            j[0][1] = -igP + gGP;
            j[0][2] = -igK;
            j[0][3] = 0.0;
            j[1][0] = -ipG + gGP;
            j[1][1] = -gRp - ipP - gGP - gC;
            j[1][2] = -ipK;
            j[1][3] = gC;
            j[2][0] = ipG + igG;
            j[2][1] = ipP + igP;
            j[2][2] = ipK + igK - gRk - gK;
            j[2][3] = 0.0;
            j[3][0] = 0.0;
            j[3][1] = gC;
            j[3][2] = 0.0;
            j[3][3] = -gC - gRL;
        },
        solveCommonCathodeStep);
    lastIterations = outcome.iterations;

    const double iGP = gGP * ((x[0] - x[1]) - vGP0) - iGP0;
    const double iK = gK * (x[2] - vK0) - iK0;
    const double iC = gC * ((x[1] - x[3]) - vC0) - iC0;

    nodes.commit(x, { iGP, iK, iC });
    return present[3] * outputScale;
}

LoadedTriodeStageSolver::LoadedTriodeStageSolver(const TriodeModel* triodeModel, const double* circuit,
                                                 double newSampleRate)
    : triode(triodeModel), sampleRate(newSampleRate), supplyVoltage(circuit[C::supplyVoltage]),
      idleSupplyVoltage(circuit[C::idleSupplyVoltage]), inverseGridResistance(1.0 / circuit[C::gridResistance]),
      inversePlateResistance(1.0 / circuit[C::plateResistance]),
      inverseIdlePlateResistance(1.0 / circuit[C::idlePlateResistance]),
      inverseCathodeResistance(1.0 / circuit[C::cathodeResistance]), loadResistance(circuit[C::plateLoadResistance]),
      inverseLoadResistance(1.0 / circuit[C::plateLoadResistance]),
      inverseIdleLoadResistance(1.0 / circuit[C::idleLoadResistance]),
      cathodeCapacitance(circuit[C::cathodeCapacitance]), couplingCapacitance(circuit[C::couplingCapacitance]),
      idleCouplingCapacitance(circuit[C::idleCouplingCapacitance]),
      gridPlateCapacitance(triodeModel->gridPlateCapacitance),
      outputResistance(circuit[C::plateResistance] * triodeModel->plateResistance /
                       (circuit[C::plateResistance] + triodeModel->plateResistance))
{
    nodes.restart();
}

double LoadedTriodeStageSolver::setSampleRate(double newSampleRate)
{
    sampleRate = newSampleRate;
    return 1.0 / newSampleRate;
}

void LoadedTriodeStageSolver::reset()
{
    nodes.restart();
}

void LoadedTriodeStageSolver::storeState()
{
    std::copy(nodes.present, nodes.present + numNodes, nodes.start);
}

void LoadedTriodeStageSolver::solveOperatingPoint()
{
    solveStatic(*this, nodes, sampleRate);
}

double LoadedTriodeStageSolver::setLoadCompensation(bool on)
{
    outputScale = on ? (outputResistance + loadResistance) / loadResistance : 1.0;
    return outputScale;
}

void LoadedTriodeStageSolver::evaluate(const double (&v)[numNodes], double u, double (&f)[numNodes],
                                       double (&j)[numNodes][numNodes]) const noexcept
{
    const auto& present = nodes.present;
    const auto& currents = nodes.currents;
    const double twoFs = 2.0 * sampleRate;
    const double gGP = twoFs * gridPlateCapacitance, gK = twoFs * cathodeCapacitance;
    const double gC = twoFs * couplingCapacitance, gC2 = twoFs * idleCouplingCapacitance;
    const double gR1 = inverseGridResistance, gRp = inversePlateResistance, gRp2 = inverseIdlePlateResistance;
    const double gRk = inverseCathodeResistance, gRL = inverseLoadResistance, gRL2 = inverseIdleLoadResistance;

    const double vg = v[0], vp = v[1], vk = v[2], vo = v[3], vp2 = v[4], vo2 = v[5];
    double ig, igG, igK, igP, ip, ipG, ipK, ipP, ip2, ip2G, ip2K, ip2P;
    triode->gridCurrentModel->currentAndDerivatives(vg, vk, vp, ig, igG, igK, igP);
    triode->plateCurrentModel->currentAndDerivatives(vg, vk, vp, ip, ipG, ipK, ipP);
    triode->plateCurrentModel->currentAndDerivatives(0.0, vk, vp2, ip2, ip2G, ip2K, ip2P);

    const double iGP = gGP * ((vg - vp) - (present[0] - present[1])) - currents[0];
    const double iK = gK * (vk - present[2]) - currents[1];
    const double iC = gC * ((vp - vo) - (present[1] - present[3])) - currents[2];
    const double iGP2 = gGP * ((0.0 - vp2) - (0.0 - present[4])) - currents[3];
    const double iC2 = gC2 * ((vp2 - vo2) - (present[4] - present[5])) - currents[4];

    f[0] = (u - vg) * gR1 - ig - iGP;
    f[1] = (supplyVoltage - vp) * gRp - ip + iGP - iC;
    f[2] = ip + ig + ip2 - vk * gRk - iK;
    f[3] = iC - vo * gRL;
    f[4] = (idleSupplyVoltage - vp2) * gRp2 - ip2 + iGP2 - iC2;
    f[5] = iC2 - vo2 * gRL2;

    for (auto& row : j)
        std::fill(std::begin(row), std::end(row), 0.0);

    j[0][0] = -gR1 - igG - gGP;
    j[0][1] = -igP + gGP;
    j[0][2] = -igK;
    j[1][0] = -ipG + gGP;
    j[1][1] = -gRp - ipP - gGP - gC;
    j[1][2] = -ipK;
    j[1][3] = gC;
    j[2][0] = ipG + igG;
    j[2][1] = ipP + igP;
    j[2][2] = ipK + igK + ip2K - gRk - gK;
    j[2][4] = ip2P;
    j[3][1] = gC;
    j[3][3] = -gC - gRL;
    j[4][2] = -ip2K;
    j[4][4] = -gRp2 - ip2P - gGP - gC2;
    j[4][5] = gC2;
    j[5][4] = gC2;
    j[5][5] = -gC2 - gRL2;
}

double LoadedTriodeStageSolver::processSample(double u) noexcept
{
    const auto& present = nodes.present;
    const auto& currents = nodes.currents;

    double x[numNodes];
    for (int k = 0; k < numNodes; ++k)
        x[k] = 2.0 * present[k] - nodes.previous[k];

    // Rounds of growing length, each restarting from the last committed sample with a
    // smaller step factor, until the steps settle or the last round gives up.
    int limit = 5, count = 0, total = 0;
    double alpha = 1.0;

    for (;;)
    {
        if (count > limit)
        {
            alpha *= 0.73;
            std::copy(present, present + numNodes, x);
            limit *= 2;
            count = 0;
        }

        double f[numNodes], j[numNodes][numNodes];
        evaluate(x, u, f, j);
        ++count;
        ++total;

        if (!solveLinearSystem(j, f))
            break;

        double next[numNodes];
        bool finite = true, settled = true;
        for (int k = 0; k < numNodes; ++k)
        {
            next[k] = x[k] - alpha * f[k];
            finite = finite && std::isfinite(next[k]);
            settled = settled && std::abs(next[k] - x[k]) <= 1e-6;
        }

        if (!finite)
            break; // keep the last finite iterate

        std::copy(next, next + numNodes, x);

        if (settled || limit >= 100)
            break;
    }
    lastIterations = total;

    const double twoFs = 2.0 * sampleRate;
    const double gGP = twoFs * gridPlateCapacitance, gK = twoFs * cathodeCapacitance;
    const double gC = twoFs * couplingCapacitance, gC2 = twoFs * idleCouplingCapacitance;
    const double newCurrents[5] = {
        gGP * ((x[0] - x[1]) - (present[0] - present[1])) - currents[0],
        gK * (x[2] - present[2]) - currents[1],
        gC * ((x[1] - x[3]) - (present[1] - present[3])) - currents[2],
        gGP * ((0.0 - x[4]) - (0.0 - present[4])) - currents[3],
        gC2 * ((x[4] - x[5]) - (present[4] - present[5])) - currents[4],
    };

    nodes.commit(x, newCurrents);
    return present[3] * outputScale;
}

} // namespace Vantor
