#pragma once

#include "dsp/filters/RCHighPassFilter.h"
#include "dsp/valves/NewtonSolver.h"
#include "dsp/valves/PentodeCurrentModels.h"
#include "dsp/valves/TransferCurve.h"

#include <memory>

namespace Vantor
{

// Field indices of a pentode circuit record: eleven doubles that the amp models pass
// and the stages copy. Loads are coupled through capacitors that hold the operating
// point; an open load is given as 1e50 ohms.
struct PentodeStageCircuit
{
    static constexpr int plateSupplyVoltage = 0; // B+
    static constexpr int screenSupplyVoltage = 1;
    static constexpr int gridResistance = 2;    // drive source to control grid
    static constexpr int screenResistance = 3;  // screen supply to screen
    static constexpr int plateResistance = 4;   // B+ to plate
    static constexpr int cathodeResistance = 5; // cathode to ground
    static constexpr int plateLoadResistance = 6;
    static constexpr int cathodeLoadResistance = 7;
    static constexpr int extraGridPlateCapacitance = 8; // added to Cgp for the input capacitance
    static constexpr int size = 11;                     // the last two fields are not read
};

// One solution of a pentode stage at a drive voltage (the source in front of the
// series grid resistance).
struct PentodeStageState
{
    double driveVoltage = -45.0;
    double gridVoltage = 0.0;
    double cathodeVoltage = 0.0;
    double screenVoltage = 0.0;
    double plateVoltage = 0.0;
    double screenCurrent = 0.0; // through the screen resistance
    double plateCurrent = 0.0;  // through the plate resistance, less the plate load's share
    double gridCurrent = 0.0;   // through the series grid resistance
};

// The three static curves of a pentode stage against its drive voltage. Curves are
// immutable, so stages built for the same circuit can share them. Only the output voltage
// is read per sample; the currents are held in the compact form.
struct PentodeStageCurves
{
    std::shared_ptr<const TransferCurve> outputVoltage;
    std::shared_ptr<const HeldTransferCurve> screenCurrent, gridCurrent;
};

// A power pentode with its grid, screen, plate and cathode resistors. The DC operating
// point at -45 V drive is solved at construction by Newton iteration on the four
// electrode voltages; afterwards only the sample rate and the output high-pass change.
//
// Built on the thread that builds the amp model, then used by the audio thread only.
class BasePentodeStage
{
public:
    // Reads the eleven fields of PentodeStageCircuit. The pentode is not owned.
    BasePentodeStage(const PentodeModel* pentode, const double* circuit, double sampleRate);
    virtual ~BasePentodeStage() = default;

    virtual void setSampleRate(double newSampleRate);
    // The output high-pass back to its primed state.
    virtual void reset();
    virtual double getOutputResistance() const { return 0.0; }
    virtual double getInputCapacitance() const { return inputCapacitance; }

    const PentodeStageState& getOperatingPoint() const noexcept { return operatingPoint; }
    double getGain() const noexcept { return gain; }
    double getOutputScale() const noexcept { return outputScale; }
    double getSampleRate() const noexcept { return sampleRate; }

    // Node equations at drive vin without the output loads, from and into rec.
    NewtonOutcome solveUnloaded(double vin, PentodeStageState& rec) const;
    // The same with both loads coupled at the operating-point voltages.
    NewtonOutcome solveLoaded(double vin, PentodeStageState& rec) const;

    static constexpr int maxIterations = 100;

    BasePentodeStage(const BasePentodeStage&) = delete;
    BasePentodeStage& operator=(const BasePentodeStage&) = delete;

protected:
    virtual void onReset() {}

    double sampleRate = 0.0;

    double plateSupplyVoltage, screenSupplyVoltage;
    double gridResistance, inverseGridResistance;
    double screenResistance, inverseScreenResistance;
    double plateResistance, inversePlateResistance;
    double cathodeResistance, inverseCathodeResistance;
    double plateLoadResistance, inversePlateLoadResistance;
    double cathodeLoadResistance, inverseCathodeLoadResistance;
    double extraGridPlateCapacitance;

    const PentodeModel* pentode;
    PentodeStageState operatingPoint;

    double inputCapacitance = 0.0;
    double gain = 0.0, outputScale = 1.0;

    RCHighPassFilter outputFilter;

private:
    NewtonOutcome solveNodes(double vin, PentodeStageState& rec, double plateLoadConductance,
                             double cathodeLoadConductance) const;
};

// A pentode without cathode capacitor, whose output (plate for selector 0, cathode for
// selector 1) is a static function of its drive: it tabulates, or is given, the
// output-voltage, screen-current and grid-current curves against the drive voltage.
// The grid-current curve exists only where the grid draws more than 1e-18 A.
class BaseUnbypassedCathodePentodeStage : public BasePentodeStage
{
public:
    double getOutputResistance() const override
    {
        return outputSelector != 0 ? cathodeOutputResistance : plateOutputResistance;
    }

    // Gain, input capacitance, output resistances and scale; with tabulate set also the
    // three curves over the drive range in which the output still moves.
    void computeSmallSignal(bool tabulate);

    // Install precomputed curves (n >= 2 points of uniform spacing); each copies the
    // arrays and replaces the curve held before.
    void setOutputVoltageTable(const double* x, const double* y, int n);
    void setScreenCurrentTable(const double* x, const double* y, int n);
    void setGridCurrentTable(const double* x, const double* y, int n);

    // All three curves at once, shared rather than copied.
    void setCurves(PentodeStageCurves newCurves) noexcept { curves = std::move(newCurves); }
    const PentodeStageCurves& getCurves() const noexcept { return curves; }
    bool hasGridCurrentCurve() const noexcept { return curves.gridCurrent != nullptr; }

    // The output-voltage curve at drive v; 0 while the stage holds no such curve.
    double outputVoltage(double v) const noexcept
    {
        return curves.outputVoltage != nullptr ? (*curves.outputVoltage)(v) : 0.0;
    }

    int getOutputSelector() const noexcept { return outputSelector; }
    double getCathodeOutputResistance() const noexcept { return cathodeOutputResistance; }

    // Steps the drive from start by step until the output stops moving, the solve
    // fails or the drive passes the plate supply; returns the last drive that moved,
    // truncated to whole volts. rec carries the solution from step to step.
    double findCurveLimit(double start, PentodeStageState& rec, double step) const;

    // Solves the curve points from lower to upper (starting from rec) and installs the
    // curves.
    void tabulate(double lower, double upper, double step, PentodeStageState rec);

protected:
    // Selectors outside 0..1 are clamped.
    BaseUnbypassedCathodePentodeStage(const PentodeModel* pentode, const double* circuit, int outputSelector,
                                      double sampleRate);

    double selectedOutput(const PentodeStageState& rec) const noexcept
    {
        return outputSelector == 0 ? rec.plateVoltage : rec.cathodeVoltage;
    }

    PentodeStageCurves curves;
    int outputSelector;
    double plateOutputResistance = 0.0, cathodeOutputResistance = 0.0;
};

// One side of a push-pull power stage: plate output, curves tabulated at construction
// or installed afterwards.
class PushPullPentodeStage final : public BaseUnbypassedCathodePentodeStage
{
public:
    PushPullPentodeStage(const PentodeModel* pentode, const double* circuit, double sampleRate, bool tabulate);
};

} // namespace Vantor
