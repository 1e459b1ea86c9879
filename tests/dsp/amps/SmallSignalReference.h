#pragma once

#include "dsp/filters/RCHighPassFilter.h"
#include "dsp/valves/BypassedCathodeTriodeStages.h"
#include "dsp/valves/CathodeFollowerInputStages.h"
#include "dsp/valves/PushPullPentodeStages.h"
#include "dsp/valves/StageCircuits.h"
#include "dsp/valves/TriodeStageSolvers.h"
#include "foundation/MathConstants.h"
#include "tests/AnalogResponse.h"
#include "tests/dsp/amps/NodalNetwork.h"

#include <cmath>
#include <complex>

// How a model's small-signal response is worked out for its response test: at a level where every
// valve stage is linear, the model is the product of
//   - each stage filter's analog response, read at the frequency the bilinear transform maps f to
//     (2 fs tan(pi f / fs) / 2 pi), so that the product is the digital filters' response exactly;
//   - each tabulated valve stage's slope at its resting input times its output scale, then its
//     10 Hz output coupling high-pass, whose digital response is a (1 - 1/z) / (1 - a / z);
//   - a per-sample triode solver's linearised circuit, and a bypassed-cathode pair's slopes with its
//     one-step cathode update (the functions below say how);
//   - the push-pull stage's slope: first side's output curve slope at its resting grid voltage plus
//     the circuit's second-side drive times the second side's, then its own 10 Hz high-pass;
//   - the model's output gain.
// Slopes are read off the stages' own curves by central differences around the resting input.
namespace SmallSignalReference
{
using Complex = std::complex<double>;

inline double warped(double hz, double sampleRate)
{
    return sampleRate / Vantor::pi<double> * std::tan(Vantor::pi<double> * hz / sampleRate);
}

// A stage filter's digital response at hz, from its analog coefficients.
template <typename Filter>
Complex filterResponse(const Filter& filter, double hz, double sampleRate)
{
    return analogResponse(filter.analogNumerator, filter.analogDenominator, warped(hz, sampleRate));
}

// The 10 Hz output coupling high-pass of every valve stage.
inline Complex couplingHighPass(double hz, double sampleRate)
{
    const Vantor::RCHighPassFilter reference(10.0, sampleRate);
    const double a = reference.getCoefficient();
    const Complex zInverse = std::polar(1.0, -2.0 * Vantor::pi<double> * hz / sampleRate);
    return a * (1.0 - zInverse) / (1.0 - a * zInverse);
}

template <typename Curve>
double slope(const Curve& curve, double at)
{
    const double h = 1e-4;
    return (curve(at + h) - curve(at - h)) / (2.0 * h);
}

// The push-pull stage at its resting drive for the selected type, before its high-pass: the first
// side's slope less the second drive times the second side's (the second side is subtracted).
inline double pushPullSlope(const Vantor::ParametricPushPullPentodeCoupledStages& power)
{
    const int type = power.getTubeType();
    const double correction = Vantor::ParametricPushPullPentodeCoupledStages::biasCorrections[type];
    const auto& pair = *power.getStages(type);
    const double bias = power.getGridBias() + correction;
    return slope([&](double g) { return pair.getFirstSide().outputVoltage(g); }, bias + power.getFirstOffset()) -
           power.getSecondDrive() *
               slope([&](double g) { return pair.getSecondSide().outputVoltage(g); }, bias + power.getSecondOffset());
}

// A per-sample triode solver (TriodeStageSolver) at the rest it holds: its trapezoidal capacitors
// are the bilinear transform's, so its digital response is the linearised circuit's analog response
// at the warped frequency. The valve enters as its two current laws' derivatives at rest, the output
// as the output node times the solver's output scale.
inline Complex triodeSolverResponse(const Vantor::TriodeStageSolver& solver, const Vantor::TriodeModel& triode,
                                    const Vantor::TriodeCircuit& circuit, double hz, double sampleRate)
{
    const double* v = solver.getVoltages();
    double i, dG, dK, dP;
    // Nodes: 0 source, 1 grid, 2 plate, 3 cathode, 4 output.
    NodalNetwork net(5, warped(hz, sampleRate));
    triode.plateCurrentModel->currentAndDerivatives(v[0], v[2], v[1], i, dG, dK, dP);
    net.transconductance(2, 3, 1, -1, dG);
    net.transconductance(2, 3, 3, -1, dK);
    net.transconductance(2, 3, 2, -1, dP);
    triode.gridCurrentModel->currentAndDerivatives(v[0], v[2], v[1], i, dG, dK, dP);
    net.transconductance(1, 3, 1, -1, dG);
    net.transconductance(1, 3, 3, -1, dK);
    net.transconductance(1, 3, 2, -1, dP);
    net.resistor(0, 1, circuit.gridResistance);
    net.capacitor(1, 2, triode.gridPlateCapacitance);
    net.resistor(2, -1, circuit.plateResistance);
    net.resistor(3, -1, circuit.cathodeResistance);
    net.capacitor(3, -1, circuit.cathodeCapacitance);
    net.capacitor(2, 4, circuit.couplingCapacitance);
    net.resistor(4, -1, circuit.plateLoadResistance);
    return net.solve(4) * solver.getOutputScale();
}

// The bypassed-cathode gain stage and its follower at rest (the grid below its cathode draws no
// current). Per sample the follower reads its curve at v - vk, vk after one forward-Euler step of
// the cathode capacitor: vk' = vk + T (ip(v - vk) - vk / Rk) / Ck. Linearised with the slopes gm of
// the plate-current curve and A of the output curve at the resting v - vk, with c = T / Ck and
// p = 1 - c (gm + 1 / Rk): vk' / v = c gm / (1 - p / z), and the stage is A (1 - vk' / v), scaled
// and high-passed as every stage.
inline Complex bypassedFollowerResponse(const Vantor::CathodeFollowerBypassedCathodeInputStage& stage,
                                        const Vantor::CoupledTriodeCircuit& circuit, double hz, double sampleRate)
{
    const double restingDrive = -stage.getState().first.cathodeVoltage;
    const double gm = slope(stage.getPlateCurrentCurve(), restingDrive);
    const double a = slope(stage.getOutputCurve(), restingDrive);
    const double c = 1.0 / (sampleRate * circuit.gainStage.cathodeCapacitance);
    const double p = 1.0 - c * (gm + 1.0 / circuit.gainStage.cathodeResistance);
    const Complex zInverse = std::polar(1.0, -2.0 * Vantor::pi<double> * hz / sampleRate);
    const Complex cathode = c * gm / (1.0 - p * zInverse);
    return a * (1.0 - cathode) * stage.getOutputScale() * couplingHighPass(hz, sampleRate);
}
// A bypassed-cathode stage stepped per sample (BypassedCathodeTriodeStages.h) at rest: the plate
// current follows the grid-cathode voltage with its curve's slope gm (the grid below its cathode draws
// no current), the cathode capacitor takes one forward-Euler step per sample through the bypassed
// part Rb of the cathode resistor with the part Ru unbypassed, the plate follows the load line, then
// the stage is scaled and high-passed as every stage. Per sample, with k = 1 + Ru / Rb and c = T / C:
//   ip = gm (v - vk),  vk' = (1 - c (k gm + 1 / Rb)) vk + c k gm v,  plate = ip / loadLineSlope + vk'.
inline Complex bypassedStageResponse(const Vantor::BaseBypassedCathodeTriodeStage& stage, double bypassed,
                                     double unbypassed, double capacitance, double hz, double sampleRate)
{
    const Vantor::TriodeStageState& rest = stage.getState();
    const double gm = slope(stage.getPlateCurrentCurve(), rest.gridVoltage - rest.cathodeVoltage);
    const double k = 1.0 + unbypassed / bypassed;
    const double c = 1.0 / (sampleRate * capacitance);
    const double p = 1.0 - c * (k * gm + 1.0 / bypassed);
    const Complex zInverse = std::polar(1.0, -2.0 * Vantor::pi<double> * hz / sampleRate);
    const Complex cathode = c * k * gm * zInverse / (1.0 - p * zInverse); // vk per unit v
    const Complex plate = gm * (1.0 - cathode) / stage.getLoadLineSlope() + (p * cathode + c * k * gm);
    return plate * stage.getOutputScale() * couplingHighPass(hz, sampleRate);
}

} // namespace SmallSignalReference
