#pragma once

#include "dsp/filters/RCHighPassFilter.h"
#include "dsp/valves/TriodeCurrentModels.h"
#include "dsp/valves/TriodeStageCircuit.h"

namespace Vantor
{

// Common part of a common-cathode triode gain stage: circuit values, the DC operating
// point, the loaded cut-off point, the straight load line through both, the
// small-signal values the concrete stages compute, and the 10 Hz output coupling
// high-pass. Everything is solved at construction; afterwards only the sample rate,
// the working state and the filter change.
//
// Built on the thread that builds the amp model, then used by the audio thread only.
class BaseTriodeStage
{
public:
    // Reads circuit fields 0 to 6 (see TriodeStageCircuit). The triode is not owned.
    BaseTriodeStage(const TriodeModel* triode, const double* circuit, double sampleRate);
    virtual ~BaseTriodeStage() = default;

    virtual void setSampleRate(double newSampleRate);
    virtual double getOutputResistance() const { return outputResistance; }
    virtual double getInputCapacitance() const { return inputCapacitance; }
    virtual TriodeStageState& getState() { return state; }
    virtual const TriodeStageState& getState() const { return state; }
    virtual const TriodeStageState& getOperatingPoint() const { return operatingPoint; }

    // Output filter back to its saved state, working state back to its rest state: the operating
    // point, unless storeRestState was called.
    virtual void reset();
    // The present working and output-filter states become what reset returns to. A stage stepped per
    // sample rests where its tabulated current and its capacitor's step balance, slightly off the
    // solved operating point; an amp model calls this once its settle step has brought the chain to
    // rest there.
    void storeRestState()
    {
        restState = state;
        outputFilter.saveState();
    }

    double getGain() const noexcept { return gain; }
    double getOutputScale() const noexcept { return outputScale; }
    const TriodeStageState& getCutoffPoint() const noexcept { return cutoffPoint; }
    double getLoadLineSlope() const noexcept { return loadLineSlope; }
    double getCutoffPlateCathodeVoltage() const noexcept { return cutoffPlateCathodeVoltage; }

    BaseTriodeStage(const BaseTriodeStage&) = delete;
    BaseTriodeStage& operator=(const BaseTriodeStage&) = delete;

protected:
    virtual void computeGain() = 0;
    // Needs the gain: concrete constructors call gain, capacitance, scale in that order.
    virtual void computeInputCapacitance() = 0;
    virtual void computeOutputScale() = 0;
    virtual void onReset() {}

    // Unloaded node equations at source voltage vin, from and into rec; returns the
    // iteration count (at most 100).
    int solveStatic(double vin, TriodeStageState& rec) const;
    // The same with the loads coupled at the operating-point voltages.
    int solveStaticLoaded(double vin, TriodeStageState& rec) const;

    // Miller input capacitance shared by every concrete stage.
    void computeMillerInputCapacitance();

    // Primes the output filter so that an input equal to restingVoltage gives 0.
    void primeOutputFilter(double restingVoltage);

    double finishSample(double stageVoltage) noexcept { return outputFilter.processSample(stageVoltage) * outputScale; }

    double samplePeriod = 0.0;

    double supplyVoltage;
    double gridResistance, inverseGridResistance;
    double plateResistance, inversePlateResistance;
    double cathodeResistance, inverseCathodeResistance;
    double plateLoadResistance, inversePlateLoadResistance;
    double cathodeLoadResistance, inverseCathodeLoadResistance;
    double extraGridPlateCapacitance;

    double inputCapacitance = 0.0;
    double gain = 0.0;
    double outputResistance = 0.0;
    double outputScale = 1.0;

    const TriodeModel* triode;
    double mu;

    TriodeStageState operatingPoint, cutoffPoint, lowerWalkState, upperWalkState, state, restState;

    double loadLineSlope = 0.0, inverseLoadLineSlope = 0.0, cutoffPlateCathodeVoltage = 0.0;

    RCHighPassFilter outputFilter;

private:
    int solveNodes(double vin, TriodeStageState& rec, double cathodeLoadConductance, double plateLoadConductance) const;
};

} // namespace Vantor
