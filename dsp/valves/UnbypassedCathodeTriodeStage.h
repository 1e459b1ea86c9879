#pragma once

#include "dsp/valves/BaseTriodeStage.h"
#include "dsp/valves/TabulatedStageBlock.h"
#include "dsp/valves/TransferCurve.h"
#include "dsp/valves/StageCircuits.h"

#include <memory>

namespace Vantor
{

// A triode stage with a plain cathode resistor: without state of its own, its output is
// a fixed function of its input, tabulated at construction over the input range in
// which the output still moves and read per sample. The output is the plate
// (selector 0) or the cathode (selector 1).
class BaseUnbypassedCathodeTriodeStage : public BaseTriodeStage
{
public:
    double getOutputResistance() const override
    {
        return outputSelector != 0 ? cathodeOutputResistance : plateOutputResistance;
    }

    double processSampleTabulated(double x) noexcept { return finishSample((*transferCurve)(x)); }
    void processBlockTabulated(const double* input, double* output, int numSamples) noexcept
    {
        runTabulatedStage(*transferCurve, outputFilter, outputScale, input, output, numSamples);
    }

    const TransferCurve& getTransferCurve() const noexcept { return *transferCurve; }
    int getOutputSelector() const noexcept { return outputSelector; }

protected:
    // Selectors outside 0..1 are clamped.
    BaseUnbypassedCathodeTriodeStage(const TriodeModel* triode, const double* circuit, int outputSelector,
                                     double sampleRate);

    void computeGain() override;
    void computeInputCapacitance() override { computeMillerInputCapacitance(); }
    void computeOutputScale() override;

    void prepareTransferCurve();
    void tabulateTransferCurve(double lower, double upper, double step);

    double selectedOutput(const TriodeStageState& rec) const noexcept
    {
        return outputSelector == 0 ? rec.plateVoltage : rec.cathodeVoltage;
    }

    std::unique_ptr<TransferCurve> transferCurve;
    int outputSelector;
    double plateOutputResistance = 0.0, cathodeOutputResistance = 0.0;

private:
    double walkToLimit(TriodeStageState& rec, double step) const;
};

class UnbypassedCathodeTriodeStage final : public BaseUnbypassedCathodeTriodeStage
{
public:
    // A 9-value circuit record; selector 0 plate output, 1 cathode output.
    UnbypassedCathodeTriodeStage(const TriodeModel* triode, const double* circuit, int outputSelector,
                                 double sampleRate);
    UnbypassedCathodeTriodeStage(const TriodeModel* triode, const TriodeCircuit& circuit, int outputSelector,
                                 double sampleRate)
        : UnbypassedCathodeTriodeStage(triode, circuit.values().data(), outputSelector, sampleRate)
    {
    }
};

} // namespace Vantor
