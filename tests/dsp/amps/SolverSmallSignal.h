#pragma once

#include "dsp/valves/TriodeCurrentModels.h"
#include "dsp/valves/TriodeStageCircuit.h"
#include "foundation/MathConstants.h"
#include "tests/dsp/amps/NodalNetwork.h"

#include <cmath>
#include <complex>

// The small-signal response of a per-sample triode solver at rest, for the models' response tests:
// its circuit with each valve replaced by the slopes of its grid and plate currents at the resting
// node voltages (a current into the cathode for each node the law reads). The solvers' capacitors
// are trapezoidal, so a solver's digital response is this network's analog response at the warped
// frequency 2 fs tan(pi f / fs) / 2 pi; the output is scaled by the solver's load compensation.
namespace SolverSmallSignal
{
using Complex = std::complex<double>;
using Vantor::TriodeStageCircuit;

struct Voltages
{
    double grid, plate, cathode;
};

// The valve's currents from plate to cathode and from grid to cathode as controlled sources.
inline void addTriode(NodalNetwork& net, const Vantor::TriodeModel& triode, int grid, int plate, int cathode,
                      const Voltages& v)
{
    double i, dG, dK, dP;
    triode.plateCurrentModel->currentAndDerivatives(v.grid, v.cathode, v.plate, i, dG, dK, dP);
    net.controlledCurrent(plate, cathode, grid, dG);
    net.controlledCurrent(plate, cathode, cathode, dK);
    net.controlledCurrent(plate, cathode, plate, dP);
    if (grid >= 0)
    {
        triode.gridCurrentModel->currentAndDerivatives(v.grid, v.cathode, v.plate, i, dG, dK, dP);
        net.controlledCurrent(grid, cathode, grid, dG);
        net.controlledCurrent(grid, cathode, cathode, dK);
        net.controlledCurrent(grid, cathode, plate, dP);
    }
}

// circuit: the solver's record (10 values, or 14 with the idle triode); voltages: its node voltages
// (grid, plate, cathode, output, then idle plate and idle output when idle is set).
inline Complex response(const Vantor::TriodeModel& triode, const double* circuit, const double* voltages, bool idle,
                        double outputScale, double hz, double sampleRate)
{
    using C = TriodeStageCircuit;
    const double warped = sampleRate / Vantor::pi<double> * std::tan(Vantor::pi<double> * hz / sampleRate);
    // Nodes: 0 source, 1 grid, 2 plate, 3 cathode, 4 output, 5 idle plate, 6 idle output.
    NodalNetwork net(idle ? 7 : 5, warped);
    net.resistor(0, 1, circuit[C::gridResistance]);
    net.capacitor(1, 2, triode.gridPlateCapacitance);
    net.resistor(2, -1, circuit[C::plateResistance]);
    net.capacitor(2, 4, circuit[C::couplingCapacitance]);
    net.resistor(4, -1, circuit[C::plateLoadResistance]);
    net.resistor(3, -1, circuit[C::cathodeResistance]);
    net.capacitor(3, -1, circuit[C::cathodeCapacitance]);
    addTriode(net, triode, 1, 2, 3, { voltages[0], voltages[1], voltages[2] });
    if (idle)
    {
        net.capacitor(5, -1, triode.gridPlateCapacitance);
        net.resistor(5, -1, circuit[C::idlePlateResistance]);
        net.capacitor(5, 6, circuit[C::idleCouplingCapacitance]);
        net.resistor(6, -1, circuit[C::idleLoadResistance]);
        addTriode(net, triode, -1, 5, 3, { 0.0, voltages[4], voltages[2] });
    }
    return outputScale * net.solve(4);
}
} // namespace SolverSmallSignal
