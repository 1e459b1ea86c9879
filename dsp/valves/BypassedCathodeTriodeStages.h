#pragma once

#include "dsp/valves/BaseTriodeStage.h"
#include "dsp/valves/TransferCurve.h"
#include "dsp/valves/TriodeModelODESolver.h"
#include "dsp/valves/StageCircuits.h"

#include <memory>

namespace Vantor
{

// A triode stage whose cathode resistor is bridged, wholly or in part, by a bypass
// capacitor. At construction it tabulates the plate current against the grid-cathode
// voltage along the loaded plate line; per sample it solves the grid network in closed
// form, reads the plate current, integrates the cathode capacitor by one Euler step
// and maps the current to a plate voltage through the load line.
class BaseBypassedCathodeTriodeStage : public BaseTriodeStage, public TriodeModelODESolver
{
public:
    // Reads circuit fields 0 to 6 and 9 (the bypass capacitor).
    BaseBypassedCathodeTriodeStage(const TriodeModel* triode, const double* circuit, double sampleRate);

    const TransferCurve& getPlateCurrentCurve() const noexcept { return *plateCurrentCurve; }

protected:
    // Static stage with Vg - Vk imposed; on failure rec is left as it was.
    bool solveAtGridCathodeVoltage(double vgk, TriodeStageState& rec) const;
    // Walks from x in steps until the plate voltage stops moving; returns the limit.
    double findTableLimit(double x, TriodeStageState& rec, double step) const;
    void tabulatePlateCurrent(double lower, double upper, double step);

    // Solves the grid network for input x against the present cathode voltage, reads
    // the plate current off the table and records grid voltage and both currents in
    // the state; returns Ip + Ig, the current the cathode network takes.
    double solveGridAndPlateCurrents(double x) noexcept
    {
        double v = x;
        const double vk = state.cathodeVoltage;
        const double ig = triode->gridCurrentModel->solveGridNode(v, vk, gridResistance, inverseGridResistance);
        const double ip = (*plateCurrentCurve)(v - vk);
        state.gridVoltage = v;
        state.plateCurrent = ip;
        state.gridCurrent = ig;
        return ip + ig;
    }

    // Finishes a sample from the cathode voltage the Euler step reached.
    double finishWithCathodeVoltage(double vk) noexcept
    {
        state.cathodeVoltage = vk;
        return finishSample(state.plateCurrent * inverseLoadLineSlope + cutoffPlateCathodeVoltage + vk);
    }

    // A block of what solveGridAndPlateCurrents, the cathode step (vk, Ip + Ig) -> next vk and
    // finishWithCathodeVoltage give sample by sample, with the grid law called as its final type where it
    // is the softplus one and the state, the curve and the output filter held in locals; input and output
    // may be the same array.
    template <typename CathodeStep>
    void runSolvedBlock(const double* input, double* output, int numSamples, CathodeStep cathodeStep) noexcept
    {
        if (zoelzerGrid != nullptr)
            runSolvedBlock(*zoelzerGrid, input, output, numSamples, cathodeStep);
        else
            runSolvedBlock(*triode->gridCurrentModel, input, output, numSamples, cathodeStep);
    }

    std::unique_ptr<TransferCurve> plateCurrentCurve;
    double inverseCathodeCapacitance;

private:
    template <typename GridLaw, typename CathodeStep>
    void runSolvedBlock(const GridLaw& grid, const double* input, double* output, int numSamples,
                        CathodeStep cathodeStep) noexcept
    {
        const TransferCurve::Reader plateCurrentAt = plateCurrentCurve->reader();
        RCHighPassFilter::Run highPass = outputFilter.startRun();
        TriodeStageState s = state;
        for (int i = 0; i < numSamples; ++i)
        {
            double v = input[i];
            const double ig = grid.solveGridNode(v, s.cathodeVoltage, gridResistance, inverseGridResistance);
            const double ip = plateCurrentAt(v - s.cathodeVoltage);
            s.gridVoltage = v;
            s.plateCurrent = ip;
            s.gridCurrent = ig;
            s.cathodeVoltage = cathodeStep(s.cathodeVoltage, ip + ig);
            output[i] =
                highPass(ip * inverseLoadLineSlope + cutoffPlateCathodeVoltage + s.cathodeVoltage) * outputScale;
        }
        state = s;
        outputFilter.endRun(highPass);
    }

    const ZoelzerTriodeGridCurrentModel* zoelzerGrid;
};

// Bypass capacitor across the whole cathode resistor.
class FullyBypassedCathodeTriodeStage final : public BaseBypassedCathodeTriodeStage
{
public:
    // A 10-value circuit record.
    FullyBypassedCathodeTriodeStage(const TriodeModel* triode, const double* circuit, double sampleRate);
    FullyBypassedCathodeTriodeStage(const TriodeModel* triode, const TriodeCircuit& circuit, double sampleRate)
        : FullyBypassedCathodeTriodeStage(triode, circuit.values().data(), sampleRate)
    {
    }

    double processSampleSolved(double x) noexcept
    {
        const double cathodeCurrent = solveGridAndPlateCurrents(x);
        return finishWithCathodeVoltage(cathodeStep(state.cathodeVoltage, cathodeCurrent));
    }
    // processSampleSolved on each sample in turn; input and output may be the same array.
    void processBlockSolved(const double* input, double* output, int numSamples) noexcept
    {
        runSolvedBlock(input, output, numSamples,
                       [this](double vk, double cathodeCurrent) { return cathodeStep(vk, cathodeCurrent); });
    }

protected:
    void computeGain() override;
    void computeInputCapacitance() override { computeMillerInputCapacitance(); }
    void computeOutputScale() override;

private:
    // One Euler step of the bypass capacitor from the cathode voltage and the current the cathode takes.
    double cathodeStep(double vk, double cathodeCurrent) const noexcept
    {
        return vk + samplePeriod * (cathodeCurrent - vk * inverseCathodeResistance) * inverseCathodeCapacitance;
    }
};

// Bypass capacitor across one part of the cathode resistor; the other part stays in
// series, unbypassed.
class HalfBypassedCathodeTriodeStage final : public BaseBypassedCathodeTriodeStage
{
public:
    // A 12-value circuit record: cathodeResistance is the sum of fields 10 and 11.
    HalfBypassedCathodeTriodeStage(const TriodeModel* triode, const double* circuit, double sampleRate);
    HalfBypassedCathodeTriodeStage(const TriodeModel* triode, const HalfBypassedTriodeCircuit& circuit,
                                   double sampleRate)
        : HalfBypassedCathodeTriodeStage(triode, circuit.values().data(), sampleRate)
    {
    }

    double processSampleSolved(double x) noexcept
    {
        const double cathodeCurrent = solveGridAndPlateCurrents(x);
        return finishWithCathodeVoltage(cathodeStep(state.cathodeVoltage, cathodeCurrent));
    }
    // processSampleSolved on each sample in turn; input and output may be the same array.
    void processBlockSolved(const double* input, double* output, int numSamples) noexcept
    {
        runSolvedBlock(input, output, numSamples,
                       [this](double vk, double cathodeCurrent) { return cathodeStep(vk, cathodeCurrent); });
    }

protected:
    void computeGain() override;
    void computeInputCapacitance() override { computeMillerInputCapacitance(); }
    void computeOutputScale() override;

private:
    // Integrated as if Vk moved with the voltage across the bypassed part, Vk - Ru (Ip + Ig).
    double cathodeStep(double vk, double cathodeCurrent) const noexcept
    {
        return vk + samplePeriod *
                        ((1.0 + unbypassedResistance * inverseBypassedResistance) * cathodeCurrent -
                         vk * inverseBypassedResistance) *
                        inverseCathodeCapacitance;
    }

    double inverseBypassedResistance;
    double unbypassedResistance;
};

} // namespace Vantor
