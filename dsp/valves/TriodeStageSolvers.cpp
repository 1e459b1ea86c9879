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
void solveStatic(Solver& solver, Nodes& nodes, double sampleRate)
{
    nodes.restartFromPresent();
    solver.setSampleRate(0.0);
    solver.processSample(0.0);
    solver.processSample(0.0);
    solver.setSampleRate(sampleRate);
    nodes.restartFromPresent();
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
    quadraticGrid = dynamic_cast<const QuadraticToLinearTriodeGridCurrentModel*>(triode->gridCurrentModel);
    vantorPlate = dynamic_cast<const VantorTriodePlateCurrentModel*>(triode->plateCurrentModel);
    formLinearNetwork();
    nodes.restart();
}

void TriodeStageSolver::formLinearNetwork() noexcept
{
    auto& n = network;
    const double twoFs = 2.0 * sampleRate;
    n.gGP = twoFs * gridPlateCapacitance;
    n.gK = twoFs * cathodeCapacitance;
    n.gC = twoFs * couplingCapacitance;

    // The node equations without the valve: conductance matrix times node voltages = source currents.
    const double conductances[numNodes][numNodes] = {
        { inverseGridResistance + n.gGP, -n.gGP, 0.0, 0.0 },
        { -n.gGP, inversePlateResistance + n.gGP + n.gC, 0.0, -n.gC },
        { 0.0, 0.0, inverseCathodeResistance + n.gK, 0.0 },
        { 0.0, -n.gC, 0.0, n.gC + inverseLoadResistance },
    };
    for (int source = 0; source < numNodes; ++source)
    {
        double matrix[numNodes][numNodes], column[numNodes] = {};
        std::copy(&conductances[0][0], &conductances[0][0] + numNodes * numNodes, &matrix[0][0]);
        column[source] = 1.0;
        solveLinearSystem(matrix, column);
        for (int node = 0; node < numNodes; ++node)
            n.response[node][source] = column[node];
    }

    // The plate current leaves the plate for the cathode, the grid current the grid for the cathode.
    for (int node = 0; node < numNodes; ++node)
    {
        n.currentGain[node][0] = n.response[node][2] - n.response[node][1];
        n.currentGain[node][1] = n.response[node][2] - n.response[node][0];
    }
    for (int valve = 0; valve < 2; ++valve)
    {
        n.controlGain[0][valve] = n.currentGain[0][valve] - n.currentGain[2][valve];
        n.controlGain[1][valve] = n.currentGain[1][valve] - n.currentGain[2][valve];
    }
}

double TriodeStageSolver::setSampleRate(double newSampleRate)
{
    sampleRate = newSampleRate;
    formLinearNetwork();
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
    if (quadraticGrid != nullptr && vantorPlate != nullptr)
        return solveSample(u, *quadraticGrid, *vantorPlate);
    return solveSample(u, *triode->gridCurrentModel, *triode->plateCurrentModel);
}

template <typename GridLaw, typename PlateLaw>
double TriodeStageSolver::solveSample(double u, const GridLaw& grid, const PlateLaw& plate) noexcept
{
    const auto& n = network;
    const auto& present = nodes.present;
    const auto& currents = nodes.currents;

    // Companion sources from the last committed sample: i = g (v - v') - i'.
    const double vGP0 = present[0] - present[1], vK0 = present[2], vC0 = present[1] - present[3];
    const double iGP0 = currents[0], iK0 = currents[1], iC0 = currents[2];

    // The linear network's node voltages with no valve current, as a change from the present ones: the node currents
    // without the valve at the present voltages drive the network. Small currents, where the companion sources
    // themselves (g v' + i') would cancel in large terms.
    const double sources[numNodes] = { (u - present[0]) * inverseGridResistance + iGP0,
                                       (supplyVoltage - present[1]) * inversePlateResistance - iGP0 + iC0,
                                       iK0 - present[2] * inverseCathodeResistance,
                                       -iC0 - present[3] * inverseLoadResistance };
    // The cathode network stands alone in the linear part: the cathode answers its own node's current only.
    const auto& r = n.response;
    const double linear[numNodes] = {
        present[0] + (r[0][0] * sources[0] + r[0][1] * sources[1] + r[0][3] * sources[3]),
        present[1] + (r[1][0] * sources[0] + r[1][1] * sources[1] + r[1][3] * sources[3]),
        present[2] + r[2][2] * sources[2],
        present[3] + (r[3][0] * sources[0] + r[3][1] * sources[1] + r[3][3] * sources[3]),
    };
    const double controls[2] = { linear[0] - linear[2], linear[1] - linear[2] };

    double x[numNodes];
    for (int k = 0; k < numNodes; ++k)
        x[k] = 2.0 * present[k] - nodes.previous[k];

    // A Newton step on the node equations: the valve's currents linearised at x, and the node voltages those
    // currents give through the network. The laws see only differences to the cathode, so their cathode slopes are
    // minus the sum of the other two.
    const NewtonOutcome outcome = iterateNewton(
        x, 100, [&](const double(&v)[numNodes], double(&d)[numNodes]) __attribute__((always_inline)) {
            double ig, igG, igK, igP, ip, ipG, ipK, ipP;
            grid.currentAndDerivatives(v[0], v[2], v[1], ig, igG, igK, igP);
            plate.currentAndDerivatives(v[0], v[2], v[1], ip, ipG, ipK, ipP);

            const double dgk = controls[0] - (v[0] - v[2]), dpk = controls[1] - (v[1] - v[2]);
            const double r0 = ip + (ipG * dgk + ipP * dpk), r1 = ig + (igG * dgk + igP * dpk);
            const auto& k = n.controlGain;
            const double m00 = 1.0 - (ipG * k[0][0] + ipP * k[1][0]), m01 = -(ipG * k[0][1] + ipP * k[1][1]);
            const double m10 = -(igG * k[0][0] + igP * k[1][0]), m11 = 1.0 - (igG * k[0][1] + igP * k[1][1]);
            const double determinant = m00 * m11 - m01 * m10;
            if (!(determinant != 0.0))
                return false;
            const double inverseDeterminant = 1.0 / determinant;
            const double ipNext = (m11 * r0 - m01 * r1) * inverseDeterminant;
            const double igNext = (m00 * r1 - m10 * r0) * inverseDeterminant;

#pragma GCC unroll 4
            for (int node = 0; node < numNodes; ++node)
                d[node] = v[node] - (linear[node] + n.currentGain[node][0] * ipNext + n.currentGain[node][1] * igNext);
            return true;
        });
    lastIterations = outcome.iterations;

    const double iGP = n.gGP * ((x[0] - x[1]) - vGP0) - iGP0;
    const double iK = n.gK * (x[2] - vK0) - iK0;
    const double iC = n.gC * ((x[1] - x[3]) - vC0) - iC0;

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
