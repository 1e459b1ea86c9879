#pragma once

#include "dsp/filters/HeldSectionCascade.h"
#include "dsp/valves/SolverLanes.h"
#include "dsp/valves/TriodeCurrentModels.h"
#include "dsp/valves/TriodeStageCircuit.h"
#include "dsp/valves/StageCircuits.h"

#include <algorithm>

namespace Vantor
{

class CathodeFollowerBypassedCathodeInputStage;

// The node record of a per-sample solver: the node voltages of the present and the
// previous sample, the capacitor currents, and the start state that resets return to.
template <int numNodes, int numCurrents>
struct TriodeSolverNodes
{
    // Present and previous become the start state; the capacitor currents clear.
    void restart() noexcept
    {
        std::copy(start, start + numNodes, present);
        std::copy(start, start + numNodes, previous);
        std::fill(currents, currents + numCurrents, 0.0);
    }

    // The present sample becomes the start state, and the record restarts from it.
    void restartFromPresent() noexcept
    {
        std::copy(present, present + numNodes, start);
        restart();
    }

    // A solved sample and its capacitor currents become the present sample.
    void commit(const double (&x)[numNodes], const double (&newCurrents)[numCurrents]) noexcept
    {
        std::copy(present, present + numNodes, previous);
        std::copy(x, x + numNodes, present);
        std::copy(newCurrents, newCurrents + numCurrents, currents);
    }

    double start[numNodes];
    double present[numNodes] = {}, previous[numNodes] = {};
    double currents[numCurrents] = {};
};

// A common-cathode triode solved sample by sample as a small circuit: grid series
// resistor, plate resistor, cathode resistor with bypass capacitor, and an output
// coupling capacitor into a load. Capacitors (including the valve's grid-plate
// capacitance) are trapezoidal companion models. Newton-Raphson on the four node
// voltages: everything but the valve is linear, so the node voltages are the linear
// network's response to the sources plus a fixed matrix times the plate and grid
// currents, and each Newton step reduces to a 2x2 solve for those currents. Each sample
// starts from the linear prediction 2 x[n] - x[n-1].
//
// Built on the thread that builds the amp model, then used by the audio thread only.
class TriodeStageSolver
{
public:
    // A 10-value circuit record (fields 0 to 4, 7 and 9 are read).
    TriodeStageSolver(const TriodeModel* triode, const double* circuit, double sampleRate);
    TriodeStageSolver(const TriodeModel* triode, const TriodeCircuit& circuit, double sampleRate)
        : TriodeStageSolver(triode, circuit.values().data(), sampleRate)
    {
    }

    // Returns the sample period. The linear part is formed anew for the rate; the voltages and
    // currents stay as they are.
    double setSampleRate(double newSampleRate);

    // Back to the start state with every capacitor current cleared.
    void reset();

    // The present voltages become the start state; alsoPrevious also makes them the
    // previous sample and clears the capacitor currents.
    void storeState(bool alsoPrevious);

    // Solves the circuit at DC (every capacitor open, coupling outputs at 0 V) from the present
    // voltages and makes that the present, previous and start state with no capacitor current: the
    // stage then rests exactly, instead of after seconds of decay through its coupling capacitor.
    void solveOperatingPoint();

    // On: the output is scaled by (Rout + RL) / RL. Returns the new scale.
    double setLoadCompensation(bool on);

    double getOutputResistance() const noexcept { return outputResistance; }
    double getOutputScale() const noexcept { return outputScale; }

    // On: each Newton step takes the voltages its laws see next from the plate and grid currents it solves for, while
    // the node voltages it takes (the network's response to those currents) follow beside, and forms its determinant
    // so that the division waits on the plate law through one product; a sample's chain of dependent arithmetic is
    // then shorter. The same steps and stopping rule, rounded otherwise; off (as built), from the node voltages.
    void setLawVoltagesFromCurrents(bool on) noexcept { lawVoltagesFromCurrents = on; }

    // u is the source voltage in front of the grid resistor.
    double processSample(double u) noexcept;
    // processSample on each sample in turn, the state held in registers across the block; input and output may be
    // the same array.
    void processBlock(const double* input, double* output, int numSamples) noexcept;

    // Whether this solver and another run the same inlined laws in the same form, so that they can solve side by side.
    bool canSolveBesides(const TriodeStageSolver& other) const noexcept;
    // processBlock of two solvers at once, their samples as the two lanes of one register where they can solve side
    // by side (otherwise one after the other): each gets what its own processBlock gives, bit for bit, and its chain
    // of dependent arithmetic overlaps the other's. Each input may be its own output array.
    static void processBlocksSideBySide(TriodeStageSolver& first, const double* firstInput, double* firstOutput,
                                        TriodeStageSolver& second, const double* secondInput, double* secondOutput,
                                        int numSamples) noexcept;
    // The first solver, a run of sections, the second solver and a second run as a chain in one loop: between takes
    // each sample the first gives, the second solves between's output a few samples behind, the two solvers as the two
    // lanes of one register where they can solve side by side, and after takes each sample the second gives. Each gets
    // what its own block loop gives, bit for bit. input may be output.
    static void processChainSideBySide(TriodeStageSolver& first, const double* input, HeldSectionRun<double>& between,
                                       TriodeStageSolver& second, HeldSectionRun<double>& after, double* output,
                                       int numSamples) noexcept;
    // processBlock of this solver while the stage takes its own samples in the same loop, a sample of each in turn:
    // each gets what its own block loop gives, bit for bit, and its chain of dependent arithmetic overlaps the other's.
    // The stage's input and output may be one array, apart from this solver's.
    void processBlockBeside(const double* input, double* output, CathodeFollowerBypassedCathodeInputStage& stage,
                            const double* stageInput, double* stageOutput, int numSamples) noexcept;

    // Node voltages in the order grid, plate, cathode, output.
    const double* getVoltages() const noexcept { return nodes.present; }
    const double* getPreviousVoltages() const noexcept { return nodes.previous; }
    const double* getCapacitorCurrents() const noexcept { return nodes.currents; }
    int getLastIterationCount() const noexcept { return lastIterations; }

    static constexpr int maxIterationsPerSample = 100;

private:
    static constexpr int numNodes = 4;
    // How far processChainSideBySide's second solver runs behind the first: enough that the run's output it takes
    // waits on no solve still in flight.
    static constexpr int chainLag = 4;

    // The linear part of the circuit at the present rate: the node voltages are the response to the
    // node currents without the valve plus currentGain times (plate current, grid current).
    struct CompanionNetwork
    {
        double gGP, gK, gC;
        double response[numNodes][numNodes]; // node voltages per unit source current into each node
        double currentGain[numNodes][2];
        double controlGain[2][2]; // (Vgk, Vpk) per unit plate and grid current
    };

    // What a solve reads of one or (as lanes) two solvers: their circuits at the present rate and their node records.
    template <typename Value>
    struct LaneCircuit
    {
        Value supplyVoltage, inverseGridResistance, inversePlateResistance, inverseCathodeResistance;
        Value inverseLoadResistance, gGP, gK, gC, outputScale;
        Value response[numNodes][numNodes], currentGain[numNodes][2], controlGain[2][2];
    };
    template <typename Value>
    struct LaneNodes
    {
        Value present[numNodes], previous[numNodes], currents[3];
    };
    template <typename Value>
    static LaneCircuit<Value> circuitOf(const TriodeStageSolver* const* solvers) noexcept;
    template <typename Value>
    static LaneNodes<Value> nodesOf(const TriodeStageSolver* const* solvers) noexcept;
    template <typename Value>
    static void storeNodes(TriodeStageSolver* const* solvers, const LaneNodes<Value>& lanes, Value iterations) noexcept;

    // One sample of each lane: the Newton solve and the commit; iterations becomes each lane's count of steps.
    template <typename Value, typename GridLaw, typename PlateLaw, bool fromCurrents = false>
    static Value solveLanes(const LaneCircuit<Value>& circuit, LaneNodes<Value>& nodes, Value u, const GridLaw& grid,
                            const PlateLaw& plate, Value& iterations) noexcept;
    // The solves of a block, with beside(i) after each sample's; returns beside as it is after the block.
    template <typename GridLaw, typename PlateLaw, typename Beside, bool fromCurrents = false>
    Beside runBlock(const double* input, double* output, int numSamples, const GridLaw& grid, const PlateLaw& plate,
                    Beside beside) noexcept;
    // runBlock with the laws as their final types where they are the usual pair.
    template <typename Beside>
    Beside runBlockBeside(const double* input, double* output, int numSamples, Beside beside) noexcept;
    // runBlock in the form setLawVoltagesFromCurrents picked.
    template <typename GridLaw, typename PlateLaw, typename Beside>
    Beside runBlockWithLaws(const double* input, double* output, int numSamples, const GridLaw& grid,
                            const PlateLaw& plate, Beside beside) noexcept;

    void formLinearNetwork() noexcept;

    const TriodeModel* triode;
    // The laws as their final types when they are the usual pair, so that they inline.
    const QuadraticToLinearTriodeGridCurrentModel* quadraticGrid;
    const VantorTriodePlateCurrentModel* vantorPlate;
    double sampleRate;
    double supplyVoltage;
    double inverseGridResistance, inversePlateResistance, inverseCathodeResistance;
    double loadResistance, inverseLoadResistance;
    double cathodeCapacitance, couplingCapacitance;
    double gridPlateCapacitance;
    double outputResistance;
    double outputScale = 1.0;
    bool lawVoltagesFromCurrents = false;

    CompanionNetwork network;

    // Currents: grid-plate, cathode bypass, output coupling.
    TriodeSolverNodes<numNodes, 3> nodes{ { 0.0, 300.0, 2.0, 0.0 } };
    int lastIterations = 0;
};

// TriodeStageSolver with the idle second triode of the same envelope: its grid at 0 V,
// its plate fed through its own resistor and coupled into its own load, its cathode
// sharing the active stage's cathode network. The stiffer circuit is solved by damped
// Newton with restarts from the last committed sample. The linear network is eliminated
// as in TriodeStageSolver, so that each Newton step is a 3x3 solve for the plate, grid
// and idle plate currents.
class LoadedTriodeStageSolver
{
public:
    // A 14-value circuit record: the 10 of TriodeStageSolver, then the idle triode's
    // supply, plate resistor, load and coupling capacitor.
    LoadedTriodeStageSolver(const TriodeModel* triode, const double* circuit, double sampleRate);
    LoadedTriodeStageSolver(const TriodeModel* triode, const LoadedTriodeCircuit& circuit, double sampleRate)
        : LoadedTriodeStageSolver(triode, circuit.values().data(), sampleRate)
    {
    }

    double setSampleRate(double newSampleRate);
    void reset();
    // The present voltages become the start state; nothing else changes.
    void storeState();
    // As TriodeStageSolver::solveOperatingPoint, for both triodes.
    void solveOperatingPoint();
    double setLoadCompensation(bool on);

    double getOutputResistance() const noexcept { return outputResistance; }
    double getOutputScale() const noexcept { return outputScale; }

    double processSample(double u) noexcept;
    void processBlock(const double* input, double* output, int numSamples) noexcept;

    // Node voltages in the order grid, plate, cathode, output, idle plate, idle output.
    const double* getVoltages() const noexcept { return nodes.present; }
    const double* getPreviousVoltages() const noexcept { return nodes.previous; }
    const double* getCapacitorCurrents() const noexcept { return nodes.currents; }
    int getLastIterationCount() const noexcept { return lastIterations; }

    // Rounds of at most 6, 11, 21, 41, 81 and 1 iterations, each damped by a further 0.73.
    static constexpr int maxIterationsPerSample = 161;

private:
    static constexpr int numNodes = 6;
    static constexpr int numValveCurrents = 3; // plate, grid, idle plate

    // The linear part at the present rate, as in TriodeStageSolver: the node voltages are the response to the
    // node currents without the valves plus currentGain times (plate, grid, idle plate current).
    struct CompanionNetwork
    {
        double gGP, gK, gC, gC2;
        double response[numNodes][numNodes];
        double currentGain[numNodes][numValveCurrents];
        // (Vgk, Vpk, Vk, Vp2k), the voltages the laws see, per unit of each valve current.
        double controlGain[4][numValveCurrents];
    };

    void formLinearNetwork() noexcept;
    template <typename GridLaw, typename PlateLaw>
    double solveSample(double u, const GridLaw& grid, const PlateLaw& plate) noexcept;

    const TriodeModel* triode;
    // The laws as their final types when they are the usual pair, so that they inline.
    const QuadraticToLinearTriodeGridCurrentModel* quadraticGrid;
    const VantorTriodePlateCurrentModel* vantorPlate;
    double sampleRate;
    double supplyVoltage, idleSupplyVoltage;
    double inverseGridResistance, inversePlateResistance, inverseIdlePlateResistance, inverseCathodeResistance;
    double loadResistance, inverseLoadResistance, inverseIdleLoadResistance;
    double cathodeCapacitance, couplingCapacitance, idleCouplingCapacitance;
    double gridPlateCapacitance;
    double outputResistance;
    double outputScale = 1.0;

    CompanionNetwork network;

    // Currents: grid-plate, cathode bypass, output coupling, idle grid-plate, idle coupling.
    TriodeSolverNodes<numNodes, 5> nodes{ { 0.0, 300.0, 2.0, 0.0, 300.0, 0.0 } };
    int lastIterations = 0;
};

} // namespace Vantor
