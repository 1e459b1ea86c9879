#pragma once

#include "dsp/filters/RCHighPassFilter.h"
#include "dsp/valves/TabulatedStageBlock.h"
#include "dsp/valves/TransferCurve.h"
#include "dsp/valves/TriodeCurrentModels.h"
#include "dsp/valves/TriodeStageCircuit.h"
#include "dsp/valves/StageCircuits.h"

#include <memory>

namespace Vantor
{

// One solution of a cathodyne.
struct CathodyneStageState
{
    double gridVoltage = 0.0;
    double cathodeVoltage = 0.0;
    double junctionVoltage = 0.0;
    double plateVoltage = 0.0;
    double plateCurrent = 0.0;
};

// The split-load phase inverter: plate resistor to the supply; in the cathode a bias
// resistor, then the cathode resistor to ground; the grid leak returns to the junction
// between the two. Holds the circuit, the DC operating point, the small-signal values
// and the output coupling high-pass. Output 0 plate, 1 cathode, 2 junction.
//
// Built on the thread that builds the amp model, then used by the audio thread only.
class BaseCathodyneStage
{
public:
    virtual ~BaseCathodyneStage() = default;

    virtual const CathodyneStageState& getOperatingPoint() const { return operatingPoint; }
    // The output filter back to its primed state.
    virtual void reset();

    void setSampleRate(double newSampleRate);

    double getGain() const noexcept { return gain; }
    double getInputCapacitance() const noexcept { return inputCapacitance; }
    double getOutputScale() const noexcept { return outputScale; }
    double getCathodeOutputResistance() const noexcept { return cathodeOutputResistance; }
    double getJunctionOutputResistance() const noexcept { return junctionOutputResistance; }
    // The resistance of the selected output.
    double getOutputResistance() const noexcept;
    int getOutputSelector() const noexcept { return outputSelector; }

    BaseCathodyneStage(const BaseCathodyneStage&) = delete;
    BaseCathodyneStage& operator=(const BaseCathodyneStage&) = delete;

protected:
    // A 13-value record (see CathodyneStageCircuit); selectors outside 0..2 are clamped.
    BaseCathodyneStage(const TriodeModel* triode, const double* circuit, int outputSelector, double sampleRate);

    virtual void computeGain();
    virtual void computeInputCapacitance();
    virtual void computeOutputScale();
    virtual void onReset() {}

    // Unloaded node equations at source voltage vin; returns the iteration count.
    int solveStatic(double vin, CathodyneStageState& rec) const;
    // With the three loads coupled at the operating-point voltages.
    int solveStaticLoaded(double vin, CathodyneStageState& rec) const;

    double selectedOutput(const CathodyneStageState& rec) const noexcept
    {
        return outputSelector == 0 ? rec.plateVoltage
                                   : (outputSelector == 1 ? rec.cathodeVoltage : rec.junctionVoltage);
    }

    void primeOutputFilter() { outputFilter.setState(selectedOutput(operatingPoint), 0.0, true); }

    double finishSample(double stageVoltage) noexcept { return outputFilter.processSample(stageVoltage) * outputScale; }

    double supplyVoltage;
    double gridResistance, inverseGridResistance;
    double gridLeakResistance, inverseGridLeakResistance;
    double plateResistance, inversePlateResistance;
    double biasResistance, inverseBiasResistance;
    double cathodeResistance, inverseCathodeResistance;
    double plateLoadResistance, inversePlateLoadResistance;
    double cathodeLoadResistance, inverseCathodeLoadResistance;
    double junctionLoadResistance, inverseJunctionLoadResistance;
    double extraGridPlateCapacitance;

    double inputCapacitance = 0.0;
    double gain = 0.0;
    double plateOutputResistance = 0.0, cathodeOutputResistance = 0.0, junctionOutputResistance = 0.0;

    const TriodeModel* triode;
    double mu;
    CathodyneStageState operatingPoint, lowerWalkState, upperWalkState;
    RCHighPassFilter outputFilter;
    int outputSelector;
    double outputScale = 1.0;

private:
    int solveNodes(double vin, CathodyneStageState& rec, bool loaded) const;
};

class CathodyneStage final : public BaseCathodyneStage
{
public:
    CathodyneStage(const TriodeModel* triode, const double* circuit, int outputSelector, double sampleRate);
    CathodyneStage(const TriodeModel* triode, const CathodyneCircuit& circuit, int outputSelector, double sampleRate)
        : CathodyneStage(triode, circuit.values().data(), outputSelector, sampleRate)
    {
    }

    double processSampleTabulated(double x) noexcept { return finishSample((*transferCurve)(x)); }
    void processBlockTabulated(const double* input, double* output, int numSamples) noexcept
    {
        runTabulatedStage(*transferCurve, outputFilter, outputScale, input, output, numSamples);
    }

    const TransferCurve& getTransferCurve() const noexcept { return *transferCurve; }

protected:
    void prepareTransferCurve();
    void tabulateTransferCurve(double lower, double upper, double step);

private:
    double walkToLimit(CathodyneStageState& rec, double step) const;

    std::unique_ptr<TransferCurve> transferCurve;
};

} // namespace Vantor
