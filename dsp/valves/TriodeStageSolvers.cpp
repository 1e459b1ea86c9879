#include "dsp/valves/TriodeStageSolvers.h"

#include "dsp/valves/CathodeFollowerInputStages.h"
#include "dsp/valves/NewtonSolver.h"
#include "foundation/CpuDispatch.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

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

// Each Newton solve stops once no node moves by more than this in a step.
constexpr double newtonTolerance = 1e-6;

template <int N>
bool allFinite(const double (&values)[N]) noexcept
{
    bool finite = true;
    for (int k = 0; k < N; ++k)
        finite = finite && std::isfinite(values[k]);
    return finite;
}

// The node voltages per unit source current into each node: the conductance matrix's inverse, column by column.
template <int N>
void formResponse(const double (&conductances)[N][N], double (&response)[N][N]) noexcept
{
    for (int source = 0; source < N; ++source)
    {
        double matrix[N][N], column[N] = {};
        std::copy(&conductances[0][0], &conductances[0][0] + N * N, &matrix[0][0]);
        column[source] = 1.0;
        solveLinearSystem(matrix, column);
        for (int node = 0; node < N; ++node)
            response[node][source] = column[node];
    }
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
    formResponse(conductances, n.response);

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

template <typename Value>
TriodeStageSolver::LaneCircuit<Value> TriodeStageSolver::circuitOf(const TriodeStageSolver* const* solvers) noexcept
{
    using S = TriodeStageSolver;
    LaneCircuit<Value> c;
    c.supplyVoltage = gatherLanes<Value>(solvers, [](const S& s) { return s.supplyVoltage; });
    c.inverseGridResistance = gatherLanes<Value>(solvers, [](const S& s) { return s.inverseGridResistance; });
    c.inversePlateResistance = gatherLanes<Value>(solvers, [](const S& s) { return s.inversePlateResistance; });
    c.inverseCathodeResistance = gatherLanes<Value>(solvers, [](const S& s) { return s.inverseCathodeResistance; });
    c.inverseLoadResistance = gatherLanes<Value>(solvers, [](const S& s) { return s.inverseLoadResistance; });
    c.gGP = gatherLanes<Value>(solvers, [](const S& s) { return s.network.gGP; });
    c.gK = gatherLanes<Value>(solvers, [](const S& s) { return s.network.gK; });
    c.gC = gatherLanes<Value>(solvers, [](const S& s) { return s.network.gC; });
    c.outputScale = gatherLanes<Value>(solvers, [](const S& s) { return s.outputScale; });
    for (int node = 0; node < numNodes; ++node)
    {
        for (int source = 0; source < numNodes; ++source)
            c.response[node][source] =
                gatherLanes<Value>(solvers, [=](const S& s) { return s.network.response[node][source]; });
        for (int valve = 0; valve < 2; ++valve)
            c.currentGain[node][valve] =
                gatherLanes<Value>(solvers, [=](const S& s) { return s.network.currentGain[node][valve]; });
    }
    for (int control = 0; control < 2; ++control)
        for (int valve = 0; valve < 2; ++valve)
            c.controlGain[control][valve] =
                gatherLanes<Value>(solvers, [=](const S& s) { return s.network.controlGain[control][valve]; });
    return c;
}

template <typename Value>
TriodeStageSolver::LaneNodes<Value> TriodeStageSolver::nodesOf(const TriodeStageSolver* const* solvers) noexcept
{
    using S = TriodeStageSolver;
    LaneNodes<Value> l;
    for (int node = 0; node < numNodes; ++node)
    {
        l.present[node] = gatherLanes<Value>(solvers, [=](const S& s) { return s.nodes.present[node]; });
        l.previous[node] = gatherLanes<Value>(solvers, [=](const S& s) { return s.nodes.previous[node]; });
    }
    for (int k = 0; k < 3; ++k)
        l.currents[k] = gatherLanes<Value>(solvers, [=](const S& s) { return s.nodes.currents[k]; });
    return l;
}

template <typename Value>
void TriodeStageSolver::storeNodes(TriodeStageSolver* const* solvers, const LaneNodes<Value>& l,
                                   Value iterations) noexcept
{
    using S = TriodeStageSolver;
    for (int node = 0; node < numNodes; ++node)
    {
        scatterLanes(solvers, l.present[node], [=](S& s) -> double& { return s.nodes.present[node]; });
        scatterLanes(solvers, l.previous[node], [=](S& s) -> double& { return s.nodes.previous[node]; });
    }
    for (int k = 0; k < 3; ++k)
        scatterLanes(solvers, l.currents[k], [=](S& s) -> double& { return s.nodes.currents[k]; });
    const Value steps = iterations;
    if constexpr (std::is_same_v<Value, double>)
        solvers[0]->lastIterations = static_cast<int>(steps);
    else
        for (int lane = 0; lane < 2; ++lane)
            solvers[lane]->lastIterations = static_cast<int>(steps[lane]);
}

namespace
{
// The two laws at the grid-cathode and plate-cathode voltages: currents and their grid and plate slopes.
template <typename GridLaw, typename PlateLaw>
__attribute__((always_inline)) inline void valveLaws(const GridLaw& grid, const PlateLaw& plate, double vgk, double vpk,
                                                     double& ig, double& igG, double& igP, double& ip, double& ipG,
                                                     double& ipP) noexcept
{
    double cathodeSlope;
    grid.currentAndDerivatives(vgk, 0.0, vpk, ig, igG, cathodeSlope, igP);
    plate.currentAndDerivatives(vgk, 0.0, vpk, ip, ipG, cathodeSlope, ipP);
}

__attribute__((always_inline)) inline void valveLaws(const QuadraticToLinearTriodeGridCurrentModel& grid,
                                                     const VantorTriodePlateCurrentModel& plate, SolverLanes vgk,
                                                     SolverLanes vpk, SolverLanes& ig, SolverLanes& igG,
                                                     SolverLanes& igP, SolverLanes& ip, SolverLanes& ipG,
                                                     SolverLanes& ipP) noexcept
{
    grid.currentAndDerivatives(vgk, ig, igG);
    igP = SolverLanes{};
    plate.currentAndDerivatives(vgk, vpk, ip, ipG, ipP);
}

// valveLaws with the plate law's slopes one product from its square root where the laws are the usual pair.
template <typename Value, typename GridLaw, typename PlateLaw>
__attribute__((always_inline)) inline void valveLawsAfterRoot(const GridLaw& grid, const PlateLaw& plate, Value vgk,
                                                              Value vpk, Value& ig, Value& igG, Value& igP, Value& ip,
                                                              Value& ipG, Value& ipP) noexcept
{
    if constexpr (std::is_same_v<Value, double> && std::is_same_v<PlateLaw, VantorTriodePlateCurrentModel>)
    {
        double cathodeSlope;
        grid.currentAndDerivatives(vgk, 0.0, vpk, ig, igG, cathodeSlope, igP);
        plate.currentAndSlopesAfterRoot(vgk, vpk, ip, ipG, ipP);
    }
    else if constexpr (std::is_same_v<Value, SolverLanes> && std::is_same_v<PlateLaw, VantorTriodePlateCurrentModel>)
    {
        grid.currentAndDerivatives(vgk, ig, igG);
        igP = SolverLanes{};
        plate.currentAndSlopesAfterRoot(vgk, vpk, ip, ipG, ipP);
    }
    else
        valveLaws(grid, plate, vgk, vpk, ig, igG, igP, ip, ipG, ipP);
}
} // namespace

template <typename Value, typename GridLaw, typename PlateLaw, bool fromCurrents>
__attribute__((always_inline)) inline Value
TriodeStageSolver::solveLanes(const LaneCircuit<Value>& n, LaneNodes<Value>& state, Value u, const GridLaw& grid,
                              const PlateLaw& plate, Value& iterations) noexcept
{
    const auto& present = state.present;
    const auto& currents = state.currents;

    // Companion sources from the last committed sample: i = g (v - v') - i'.
    const Value vGP0 = present[0] - present[1], vK0 = present[2], vC0 = present[1] - present[3];
    const Value iGP0 = currents[0], iK0 = currents[1], iC0 = currents[2];

    // The linear network's node voltages with no valve current, as a change from the present ones: the node currents
    // without the valve at the present voltages drive the network. Small currents, where the companion sources
    // themselves (g v' + i') would cancel in large terms.
    const Value sources[numNodes] = { (u - present[0]) * n.inverseGridResistance + iGP0,
                                      (n.supplyVoltage - present[1]) * n.inversePlateResistance - iGP0 + iC0,
                                      iK0 - present[2] * n.inverseCathodeResistance,
                                      -iC0 - present[3] * n.inverseLoadResistance };
    // The cathode network stands alone in the linear part: the cathode answers its own node's current only.
    const auto& r = n.response;
    const Value linear[numNodes] = {
        present[0] + (r[0][0] * sources[0] + r[0][1] * sources[1] + r[0][3] * sources[3]),
        present[1] + (r[1][0] * sources[0] + r[1][1] * sources[1] + r[1][3] * sources[3]),
        present[2] + r[2][2] * sources[2],
        present[3] + (r[3][0] * sources[0] + r[3][1] * sources[1] + r[3][3] * sources[3]),
    };
    const Value controls[2] = { linear[0] - linear[2], linear[1] - linear[2] };

    Value x[numNodes];
    for (int k = 0; k < numNodes; ++k)
        x[k] = 2.0 * present[k] - state.previous[k];

    // Newton on the node equations: each step linearises the valve's currents at x and takes the node voltages those
    // currents give through the network. The laws see only differences to the cathode, so their cathode slopes are
    // minus the sum of the other two. A step that is singular or would leave x non-finite is not taken and ends that
    // lane's solve; a lane also ends when every node moved by the tolerance or less, or at the cap.
    SolverMask<Value> solving = allLanes<Value>();
    Value steps = Value{};
    Value vgk = x[0] - x[2], vpk = x[1] - x[2];
    for (int iteration = 1; iteration <= maxIterationsPerSample; ++iteration)
    {
        steps = selectLanes(solving, steps + 1.0, steps);
        if constexpr (!fromCurrents)
            vgk = x[0] - x[2], vpk = x[1] - x[2];
        Value ig, igG, igP, ip, ipG, ipP;
        if constexpr (fromCurrents)
            valveLawsAfterRoot(grid, plate, vgk, vpk, ig, igG, igP, ip, ipG, ipP);
        else
            valveLaws(grid, plate, vgk, vpk, ig, igG, igP, ip, ipG, ipP);

        const Value dgk = controls[0] - vgk, dpk = controls[1] - vpk;
        const Value r0 = ip + (ipG * dgk + ipP * dpk), r1 = ig + (igG * dgk + igP * dpk);
        const auto& k = n.controlGain;
        const Value m00 = 1.0 - (ipG * k[0][0] + ipP * k[1][0]), m01 = -(ipG * k[0][1] + ipP * k[1][1]);
        const Value m10 = -(igG * k[0][0] + igP * k[1][0]), m11 = 1.0 - (igG * k[0][1] + igP * k[1][1]);
        // From the currents, the determinant is m11 less the plate law's slopes times sums of the grid law's, which
        // are ready before them, so that the division waits on the plate law through one product and two sums.
        const Value determinant =
            fromCurrents ? m11 - (ipG * (k[0][0] * m11 - k[0][1] * m10) + ipP * (k[1][0] * m11 - k[1][1] * m10))
                         : m00 * m11 - m01 * m10;
        const Value inverseDeterminant = 1.0 / determinant;
        const Value ipTimesDeterminant = m11 * r0 - m01 * r1, igTimesDeterminant = m00 * r1 - m10 * r0;
        const Value ipNext = ipTimesDeterminant * inverseDeterminant;
        const Value igNext = igTimesDeterminant * inverseDeterminant;

        SolverMask<Value> taken = bothLanes(solving, determinant != 0.0);
        SolverMask<Value> settled = taken;
        Value next[numNodes];
#pragma GCC unroll 4
        for (int node = 0; node < numNodes; ++node)
        {
            const Value response = linear[node] + n.currentGain[node][0] * ipNext + n.currentGain[node][1] * igNext;
            const Value d = x[node] - response;
            next[node] = fromCurrents ? response : x[node] - d;
            taken = bothLanes(taken, finiteLanes(next[node]));
            settled = bothLanes(settled, withinLanes(d, newtonTolerance));
        }
#pragma GCC unroll 4
        for (int node = 0; node < numNodes; ++node)
            x[node] = selectLanes(taken, next[node], x[node]);
        if constexpr (fromCurrents)
        {
            // The network's Vgk and Vpk at the new currents, from the currents times the determinant while the
            // division runs.
            const Value vgkNext =
                controls[0] + (k[0][0] * ipTimesDeterminant + k[0][1] * igTimesDeterminant) * inverseDeterminant;
            const Value vpkNext =
                controls[1] + (k[1][0] * ipTimesDeterminant + k[1][1] * igTimesDeterminant) * inverseDeterminant;
            vgk = selectLanes(taken, vgkNext, vgk);
            vpk = selectLanes(taken, vpkNext, vpk);
        }
        solving = bothLanes(taken, notLane(settled));
        if (!anyLane(solving))
            break;
    }
    iterations = steps;

    const Value newCurrents[3] = { n.gGP * ((x[0] - x[1]) - vGP0) - iGP0, n.gK * (x[2] - vK0) - iK0,
                                   n.gC * ((x[1] - x[3]) - vC0) - iC0 };
    for (int k = 0; k < numNodes; ++k)
    {
        state.previous[k] = present[k];
        state.present[k] = x[k];
    }
    for (int k = 0; k < 3; ++k)
        state.currents[k] = newCurrents[k];
    return state.present[3] * n.outputScale;
}

template <typename GridLaw, typename PlateLaw, typename Beside, bool fromCurrents>
__attribute__((always_inline)) inline Beside TriodeStageSolver::runBlock(const double* input, double* output,
                                                                         int numSamples, const GridLaw& grid,
                                                                         const PlateLaw& plate, Beside beside) noexcept
{
    TriodeStageSolver* const solvers[1] = { this };
    const LaneCircuit<double> circuit = circuitOf<double>(solvers);
    LaneNodes<double> state = nodesOf<double>(solvers);
    double iterations = lastIterations;
    for (int i = 0; i < numSamples; ++i)
    {
        output[i] =
            solveLanes<double, GridLaw, PlateLaw, fromCurrents>(circuit, state, input[i], grid, plate, iterations);
        beside(i);
    }
    storeNodes(solvers, state, iterations);
    return beside;
}

template <typename Beside>
__attribute__((always_inline)) inline Beside TriodeStageSolver::runBlockBeside(const double* input, double* output,
                                                                               int numSamples, Beside beside) noexcept
{
    if (quadraticGrid != nullptr && vantorPlate != nullptr)
        return runBlockWithLaws(input, output, numSamples, *quadraticGrid, *vantorPlate, beside);
    return runBlockWithLaws(input, output, numSamples, *triode->gridCurrentModel, *triode->plateCurrentModel, beside);
}

template <typename GridLaw, typename PlateLaw, typename Beside>
__attribute__((always_inline)) inline Beside
TriodeStageSolver::runBlockWithLaws(const double* input, double* output, int numSamples, const GridLaw& grid,
                                    const PlateLaw& plate, Beside beside) noexcept
{
    if (lawVoltagesFromCurrents)
        return runBlock<GridLaw, PlateLaw, Beside, true>(input, output, numSamples, grid, plate, beside);
    return runBlock(input, output, numSamples, grid, plate, beside);
}

namespace
{
// A stage's run taking a sample of its own arrays after each of the solver's.
template <typename Run>
struct SamplesBeside
{
    Run run;
    const double* input;
    double* output;

    void operator()(int i) noexcept { output[i] = run(input[i]); }
};
} // namespace

double TriodeStageSolver::processSample(double u) noexcept
{
    double y;
    processBlock(&u, &y, 1);
    return y;
}

VANTOR_ALSO_FOR_AVX2 void TriodeStageSolver::processBlock(const double* input, double* output, int numSamples) noexcept
{
    runBlockBeside(input, output, numSamples, [](int) {});
}

VANTOR_ALSO_FOR_AVX2 void TriodeStageSolver::processBlockBeside(const double* input, double* output,
                                                                CathodeFollowerBypassedCathodeInputStage& stage,
                                                                const double* stageInput, double* stageOutput,
                                                                int numSamples) noexcept
{
    stage.withSolvedRun(
        [&](auto run)
        {
            return runBlockBeside(input, output, numSamples,
                                  SamplesBeside<decltype(run)>{ run, stageInput, stageOutput })
                .run;
        });
}

bool TriodeStageSolver::canSolveBesides(const TriodeStageSolver& other) const noexcept
{
    return quadraticGrid != nullptr && vantorPlate != nullptr && quadraticGrid == other.quadraticGrid &&
           vantorPlate == other.vantorPlate && lawVoltagesFromCurrents == other.lawVoltagesFromCurrents;
}

VANTOR_ALSO_FOR_AVX2 void TriodeStageSolver::processBlocksSideBySide(TriodeStageSolver& first, const double* firstInput,
                                                                     double* firstOutput, TriodeStageSolver& second,
                                                                     const double* secondInput, double* secondOutput,
                                                                     int numSamples) noexcept
{
    if (!first.canSolveBesides(second))
    {
        first.processBlock(firstInput, firstOutput, numSamples);
        second.processBlock(secondInput, secondOutput, numSamples);
        return;
    }
    TriodeStageSolver* const solvers[2] = { &first, &second };
    const LaneCircuit<SolverLanes> circuit = circuitOf<SolverLanes>(solvers);
    LaneNodes<SolverLanes> state = nodesOf<SolverLanes>(solvers);
    SolverLanes iterations{ static_cast<double>(first.lastIterations), static_cast<double>(second.lastIterations) };
    const auto run = [&](auto fromCurrents) __attribute__((always_inline))
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const SolverLanes y =
                solveLanes<SolverLanes, QuadraticToLinearTriodeGridCurrentModel, VantorTriodePlateCurrentModel,
                           decltype(fromCurrents)::value>(circuit, state, SolverLanes{ firstInput[i], secondInput[i] },
                                                          *first.quadraticGrid, *first.vantorPlate, iterations);
            firstOutput[i] = y[0];
            secondOutput[i] = y[1];
        }
    };
    if (first.lawVoltagesFromCurrents)
        run(std::true_type{});
    else
        run(std::false_type{});
    storeNodes(solvers, state, iterations);
}

VANTOR_ALSO_FOR_AVX2 void TriodeStageSolver::processChainSideBySide(TriodeStageSolver& first, const double* input,
                                                                    HeldSectionRun<double>& between,
                                                                    TriodeStageSolver& second,
                                                                    HeldSectionRun<double>& after, double* output,
                                                                    int numSamples) noexcept
{
    // Local copies, which no store to output can reach, may stay out of memory.
    HeldSectionRun<double> firstRun = between, secondRun = after;
    auto throughFirstRun = [&](int i) { output[i] = firstRun(output[i]); };
    if (!first.canSolveBesides(second))
    {
        first.runBlockBeside(input, output, numSamples, throughFirstRun);
        second.runBlockBeside(output, output, numSamples, [&](int i) { output[i] = secondRun(output[i]); });
        between = firstRun;
        after = secondRun;
        return;
    }
    const auto& grid = *first.quadraticGrid;
    const auto& plate = *first.vantorPlate;
    const int lag = std::min(chainLag, numSamples);
    first.runBlockWithLaws(input, output, lag, grid, plate, throughFirstRun);

    TriodeStageSolver* const solvers[2] = { &first, &second };
    const LaneCircuit<SolverLanes> circuit = circuitOf<SolverLanes>(solvers);
    LaneNodes<SolverLanes> state = nodesOf<SolverLanes>(solvers);
    SolverLanes iterations{ static_cast<double>(first.lastIterations), static_cast<double>(second.lastIterations) };
    const auto run = [&](auto fromCurrents) __attribute__((always_inline))
    {
        for (int i = lag; i < numSamples; ++i)
        {
            const SolverLanes y = solveLanes<SolverLanes, QuadraticToLinearTriodeGridCurrentModel,
                                             VantorTriodePlateCurrentModel, decltype(fromCurrents)::value>(
                circuit, state, SolverLanes{ input[i], output[i - lag] }, grid, plate, iterations);
            output[i - lag] = secondRun(y[1]);
            output[i] = firstRun(y[0]);
        }
    };
    if (first.lawVoltagesFromCurrents)
        run(std::true_type{});
    else
        run(std::false_type{});
    storeNodes(solvers, state, iterations);

    double* const tail = output + numSamples - lag;
    second.runBlockWithLaws(tail, tail, lag, grid, plate, [&](int i) { tail[i] = secondRun(tail[i]); });
    between = firstRun;
    after = secondRun;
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
    quadraticGrid = dynamic_cast<const QuadraticToLinearTriodeGridCurrentModel*>(triode->gridCurrentModel);
    vantorPlate = dynamic_cast<const VantorTriodePlateCurrentModel*>(triode->plateCurrentModel);
    formLinearNetwork();
    nodes.restart();
}

void LoadedTriodeStageSolver::formLinearNetwork() noexcept
{
    auto& n = network;
    const double twoFs = 2.0 * sampleRate;
    n.gGP = twoFs * gridPlateCapacitance;
    n.gK = twoFs * cathodeCapacitance;
    n.gC = twoFs * couplingCapacitance;
    n.gC2 = twoFs * idleCouplingCapacitance;

    // Nodes: grid, plate, cathode, output, idle plate, idle output. The idle grid is at 0 V, so its grid-plate
    // capacitance ties the idle plate to ground.
    const double conductances[numNodes][numNodes] = {
        { inverseGridResistance + n.gGP, -n.gGP, 0.0, 0.0, 0.0, 0.0 },
        { -n.gGP, inversePlateResistance + n.gGP + n.gC, 0.0, -n.gC, 0.0, 0.0 },
        { 0.0, 0.0, inverseCathodeResistance + n.gK, 0.0, 0.0, 0.0 },
        { 0.0, -n.gC, 0.0, n.gC + inverseLoadResistance, 0.0, 0.0 },
        { 0.0, 0.0, 0.0, 0.0, inverseIdlePlateResistance + n.gGP + n.gC2, -n.gC2 },
        { 0.0, 0.0, 0.0, 0.0, -n.gC2, n.gC2 + inverseIdleLoadResistance },
    };
    formResponse(conductances, n.response);

    // Each valve current leaves its plate (or the grid) for the shared cathode.
    for (int node = 0; node < numNodes; ++node)
    {
        n.currentGain[node][0] = n.response[node][2] - n.response[node][1];
        n.currentGain[node][1] = n.response[node][2] - n.response[node][0];
        n.currentGain[node][2] = n.response[node][2] - n.response[node][4];
    }
    for (int valve = 0; valve < numValveCurrents; ++valve)
    {
        n.controlGain[0][valve] = n.currentGain[0][valve] - n.currentGain[2][valve];
        n.controlGain[1][valve] = n.currentGain[1][valve] - n.currentGain[2][valve];
        n.controlGain[2][valve] = n.currentGain[2][valve];
        n.controlGain[3][valve] = n.currentGain[4][valve] - n.currentGain[2][valve];
    }
}

double LoadedTriodeStageSolver::setSampleRate(double newSampleRate)
{
    sampleRate = newSampleRate;
    formLinearNetwork();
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

template <typename GridLaw, typename PlateLaw>
__attribute__((always_inline)) inline double LoadedTriodeStageSolver::solveSample(double u, const GridLaw& grid,
                                                                                  const PlateLaw& plate) noexcept
{
    const auto& n = network;
    const auto& present = nodes.present;
    const auto& currents = nodes.currents;

    // The linear network's node voltages with no valve current, as a change from the present ones (see
    // TriodeStageSolver). Grid, plate and output; the cathode; the idle plate and output: three networks apart.
    const double sources[numNodes] = {
        (u - present[0]) * inverseGridResistance + currents[0],
        (supplyVoltage - present[1]) * inversePlateResistance - currents[0] + currents[2],
        currents[1] - present[2] * inverseCathodeResistance,
        -currents[2] - present[3] * inverseLoadResistance,
        (idleSupplyVoltage - present[4]) * inverseIdlePlateResistance - currents[3] + currents[4],
        -currents[4] - present[5] * inverseIdleLoadResistance
    };
    const auto& r = n.response;
    const double linearChange[numNodes] = {
        r[0][0] * sources[0] + r[0][1] * sources[1] + r[0][3] * sources[3],
        r[1][0] * sources[0] + r[1][1] * sources[1] + r[1][3] * sources[3],
        r[2][2] * sources[2],
        r[3][0] * sources[0] + r[3][1] * sources[1] + r[3][3] * sources[3],
        r[4][4] * sources[4] + r[4][5] * sources[5],
        r[5][4] * sources[4] + r[5][5] * sources[5],
    };
    double linear[numNodes];
    for (int k = 0; k < numNodes; ++k)
        linear[k] = present[k] + linearChange[k];
    const double controls[4] = { linear[0] - linear[2], linear[1] - linear[2], linear[2], linear[4] - linear[2] };

    // The three networks again: the active triode's currents reach grid, plate and output, the idle one's its plate
    // and output, and all three the cathode, the same way.
    const auto& g = n.currentGain;
    const auto& k = n.controlGain;
    const double cathodeGain = g[2][0];
    auto responseTo = [&](double ip, double ig, double ip2, double(&change)[numNodes]) __attribute__((always_inline))
    {
        change[0] = g[0][0] * ip + g[0][1] * ig;
        change[1] = g[1][0] * ip + g[1][1] * ig;
        change[2] = cathodeGain * (ip + ig + ip2);
        change[3] = g[3][0] * ip + g[3][1] * ig;
        change[4] = g[4][2] * ip2;
        change[5] = g[5][2] * ip2;
    };

    // The valve currents of a Newton step from the laws' voltages (Vgk, Vpk for the active triode; Vk and Vp2k, the
    // idle one's being -Vk and Vp2k): the currents linearised there, and those whose response through the network
    // meets them. Each comes as its value times the step's determinant, with the determinant's inverse (Cramer's
    // rule, one division). False when the step's system is singular. The laws see only differences to the cathode,
    // so their cathode slopes are minus the sum of the other two.
    struct CurrentStep
    {
        double timesDeterminant[numValveCurrents];
        double inverseDeterminant;
        double current(int c) const noexcept { return timesDeterminant[c] * inverseDeterminant; }
    };
    auto solveCurrents = [&](double vgk, double vpk, double vk, double vp2k, CurrentStep& step)
        __attribute__((always_inline))
    {
        double ig, igG, igK, igP, ip, ipG, ipK, ipP, ip2, ip2G, ip2K, ip2P;
        grid.currentAndDerivatives(vgk, 0.0, vpk, ig, igG, igK, igP);
        if constexpr (std::is_same_v<PlateLaw, VantorTriodePlateCurrentModel>)
        {
            // Both triodes' plate laws side by side.
            VantorTriodePlateCurrentModel::Lanes i, slopeG, slopeP;
            plate.currentAndDerivatives(VantorTriodePlateCurrentModel::Lanes{ vgk, -vk },
                                        VantorTriodePlateCurrentModel::Lanes{ vpk, vp2k }, i, slopeG, slopeP);
            ip = i[0], ipG = slopeG[0], ipP = slopeP[0];
            ip2 = i[1], ip2G = slopeG[1], ip2P = slopeP[1];
        }
        else
        {
            plate.currentAndDerivatives(vgk, 0.0, vpk, ip, ipG, ipK, ipP);
            plate.currentAndDerivatives(-vk, 0.0, vp2k, ip2, ip2G, ip2K, ip2P);
        }

        const double dgk = controls[0] - vgk, dpk = controls[1] - vpk;
        const double dk = controls[2] - vk, dp2k = controls[3] - vp2k;
        const double r0 = ip + (ipG * dgk + ipP * dpk), r1 = ig + (igG * dgk + igP * dpk);
        const double r2 = ip2 + (ip2P * dp2k - ip2G * dk);

        const double idleCathode = ip2G * cathodeGain;
        double m[3][3];
#pragma GCC unroll 3
        for (int c = 0; c < numValveCurrents; ++c)
        {
            m[0][c] = -(ipG * k[0][c] + ipP * k[1][c]);
            m[1][c] = -(igG * k[0][c] + igP * k[1][c]);
            m[2][c] = -(ip2P * k[3][c] - idleCathode);
        }
        m[0][0] += 1.0;
        m[1][1] += 1.0;
        m[2][2] += 1.0;

        const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
        const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
        const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
        const double determinant = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
        if (!(determinant != 0.0))
            return false;
        step.inverseDeterminant = 1.0 / determinant;
        step.timesDeterminant[0] =
            c00 * r0 + (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * r1 + (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * r2;
        step.timesDeterminant[1] =
            c01 * r0 + (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * r1 + (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * r2;
        step.timesDeterminant[2] =
            c02 * r0 + (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * r1 + (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * r2;
        return true;
    };

    double x[numNodes];
    for (int node = 0; node < numNodes; ++node)
        x[node] = 2.0 * present[node] - nodes.previous[node];

    // Rounds of growing length, each restarting from the last committed sample with a
    // smaller step factor, until the steps settle or the last round gives up.
    int limit = 5, count = 0, total = 0;
    double alpha = 1.0;
    bool finished = false;

    // The first round takes full steps, so every iterate after the prediction is the network's response to its
    // currents (see TriodeStageSolver): it is carried in the currents, and the next voltages the laws see come from
    // them directly, off the node voltages' path.
    {
        double vgk = x[0] - x[2], vpk = x[1] - x[2], vk = x[2], vp2k = x[4] - x[2];
        double ip = 0.0, ig = 0.0, ip2 = 0.0;
        bool onNetwork = false; // the iterate is the response to (ip, ig, ip2), not the prediction
        while (count <= limit)
        {
            ++count;
            ++total;
            CurrentStep currentStep;
            if (!solveCurrents(vgk, vpk, vk, vp2k, currentStep))
            {
                finished = true; // singular: the last iterate stands
                break;
            }
            const double ipNext = currentStep.current(0), igNext = currentStep.current(1);
            const double ip2Next = currentStep.current(2);

            // As changes from the present voltages: the cathode's change is a small difference of large terms (its
            // network's response and the valves' current through it), and at rest it must come out as none at all,
            // or the bypass capacitor would gather its rounding sample by sample.
            double step[numNodes];
            if (onNetwork)
                responseTo(ip - ipNext, ig - igNext, ip2 - ip2Next, step);
            else
            {
                double change[numNodes];
                responseTo(ipNext, igNext, ip2Next, change);
                for (int node = 0; node < numNodes; ++node)
                    step[node] = (x[node] - present[node]) - (linearChange[node] + change[node]);
            }
            bool settled = true;
            for (int node = 0; node < numNodes; ++node)
                settled = settled && std::abs(step[node]) <= newtonTolerance;
            if (!settled && !allFinite(step))
            {
                finished = true; // a step to a non-finite point is not taken
                break;
            }

            ip = ipNext;
            ig = igNext;
            ip2 = ip2Next;
            onNetwork = true;
            if (settled)
            {
                finished = true;
                break;
            }
            const double* t = currentStep.timesDeterminant;
            const double inverse = currentStep.inverseDeterminant;
            vgk = controls[0] + (k[0][0] * t[0] + k[0][1] * t[1] + k[0][2] * t[2]) * inverse;
            vpk = controls[1] + (k[1][0] * t[0] + k[1][1] * t[1] + k[1][2] * t[2]) * inverse;
            vk = controls[2] + (cathodeGain * (t[0] + t[1] + t[2])) * inverse;
            vp2k = controls[3] + (k[3][0] * t[0] + k[3][1] * t[1] + k[3][2] * t[2]) * inverse;
        }
        if (onNetwork)
        {
            double change[numNodes];
            responseTo(ip, ig, ip2, change);
            for (int node = 0; node < numNodes; ++node)
                x[node] = present[node] + (linearChange[node] + change[node]);
        }
    }

    // The damped rounds, from x[n] on, in the node voltages.
    while (!finished)
    {
        if (count > limit)
        {
            alpha *= 0.73;
            std::copy(present, present + numNodes, x);
            limit *= 2;
            count = 0;
        }

        CurrentStep currentStep;
        const bool solved = solveCurrents(x[0] - x[2], x[1] - x[2], x[2], x[4] - x[2], currentStep);
        ++count;
        ++total;
        if (!solved)
            break;

        double change[numNodes], next[numNodes];
        responseTo(currentStep.current(0), currentStep.current(1), currentStep.current(2), change);
        for (int node = 0; node < numNodes; ++node)
            next[node] = x[node] - alpha * ((x[node] - present[node]) - (linearChange[node] + change[node]));
        if (!allFinite(next))
            break; // keep the last finite iterate

        bool settled = true;
        for (int node = 0; node < numNodes; ++node)
            settled = settled && std::abs(next[node] - x[node]) <= newtonTolerance;
        std::copy(next, next + numNodes, x);
        finished = settled || limit >= 100;
    }
    lastIterations = total;

    const double newCurrents[5] = {
        n.gGP * ((x[0] - x[1]) - (present[0] - present[1])) - currents[0],
        n.gK * (x[2] - present[2]) - currents[1],
        n.gC * ((x[1] - x[3]) - (present[1] - present[3])) - currents[2],
        n.gGP * ((0.0 - x[4]) - (0.0 - present[4])) - currents[3],
        n.gC2 * ((x[4] - x[5]) - (present[4] - present[5])) - currents[4],
    };

    nodes.commit(x, newCurrents);
    return present[3] * outputScale;
}

double LoadedTriodeStageSolver::processSample(double u) noexcept
{
    double y;
    processBlock(&u, &y, 1);
    return y;
}

VANTOR_ALSO_FOR_AVX2 void LoadedTriodeStageSolver::processBlock(const double* input, double* output,
                                                                int numSamples) noexcept
{
    if (quadraticGrid != nullptr && vantorPlate != nullptr)
        for (int i = 0; i < numSamples; ++i)
            output[i] = solveSample(input[i], *quadraticGrid, *vantorPlate);
    else
        for (int i = 0; i < numSamples; ++i)
            output[i] = solveSample(input[i], *triode->gridCurrentModel, *triode->plateCurrentModel);
}

} // namespace Vantor
