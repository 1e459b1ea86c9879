#pragma once

#include "dsp/filters/RCHighPassFilter.h"
#include "dsp/valves/TabulatedStageBlock.h"
#include "dsp/valves/TransferCurve.h"
#include "dsp/valves/TriodeCurrentModels.h"
#include "dsp/valves/TriodeModelODESolver.h"
#include "dsp/valves/StageCircuits.h"
#include "dsp/valves/TriodeStageCircuit.h"

#include <memory>

namespace Vantor
{

// One solution of two coupled triodes: the gain stage, then the follower.
struct CoupledStagesState
{
    TriodeStageState first, second;
};

// Two triodes of one type wired directly together: a common-cathode gain stage whose
// plate drives the grid of a cathode follower; the follower's cathode is the output,
// behind a 10 Hz coupling high-pass. The circuit is two 10-value triode records back
// to back (gain stage, follower).
//
// Built on the thread that builds the amp model, then used by the audio thread only.
class BaseCoupledStages
{
public:
    virtual ~BaseCoupledStages() = default;

    virtual CoupledStagesState& getState() { return state; }
    virtual const CoupledStagesState& getState() const { return state; }
    virtual const CoupledStagesState& getOperatingPoint() const { return operatingPoint; }
    // Output filter back to its saved state, working state back to its rest state: the operating
    // point, unless storeRestState was called.
    virtual void reset();
    virtual void saveFilterState() { outputFilter.saveState(); }
    // The present working and output-filter states become what reset returns to. A stage stepped per
    // sample rests where its interpolated curves balance, slightly off the solved operating point;
    // an amp model calls this once its settle step has brought the chain to rest there.
    void storeRestState()
    {
        restState = state;
        outputFilter.saveState();
    }

    void setSampleRate(double newSampleRate);

    double getGainStageGain() const noexcept { return gains[0]; }
    double getFollowerGain() const noexcept { return gains[1]; }
    double getGainStageInputCapacitance() const noexcept { return inputCapacitances[0]; }
    double getFollowerInputCapacitance() const noexcept { return inputCapacitances[1]; }
    double getGainStageOutputResistance() const noexcept { return outputResistances[0]; }
    // The source resistance the follower presents to what it drives.
    double getFollowerOutputResistance() const noexcept { return outputResistances[1]; }
    double getOutputScale() const noexcept { return outputScale; }

    BaseCoupledStages(const BaseCoupledStages&) = delete;
    BaseCoupledStages& operator=(const BaseCoupledStages&) = delete;

protected:
    BaseCoupledStages(const TriodeModel* triode, const double* circuit, double sampleRate);

    virtual void computeGain() = 0;
    virtual void computeInputCapacitance();
    virtual void computeOutputScale() = 0;
    virtual void onReset() {}

    enum class Drive
    {
        sourceVoltage,
        gridCathodeVoltage
    };

    // Newton on (Vg1, Vk1, Vp1, Vk2) from and into rec, driven either by the source
    // voltage in front of the grid resistor or by an imposed gain-stage Vg - Vk; the
    // loaded form couples the follower's load at the operating-point voltage.
    struct Outcome
    {
        int iterations;
        bool converged;
    };
    Outcome solvePair(CoupledStagesState& rec, double drive, Drive kind, bool loaded, int maxIterations) const;

    // Loaded point by source voltage (up to 10000 iterations; the last iterate stands).
    void solveLoadedAtInput(double x, CoupledStagesState& rec) const;
    // Loaded point by gain-stage Vg - Vk; on failure rec is left as it was.
    bool solveLoadedAtGridCathodeVoltage(double v, CoupledStagesState& rec) const;

    // The follower's output resistance and the output scale, the same for both stages.
    void computeFollowerOutputAndScale();

    double finishSample(double y) noexcept { return outputFilter.processSample(y) * outputScale; }

    double samplePeriod = 0.0;
    double gainSupply, followerSupply;
    double gridResistance, inverseGridResistance;
    double gainPlateResistance, inverseGainPlateResistance;
    double gainCathodeResistance, inverseGainCathodeResistance;
    double followerCathodeResistance, inverseFollowerCathodeResistance;
    double followerLoadResistance, inverseFollowerLoadResistance;
    double gainExtraGridPlateCapacitance, followerExtraGridPlateCapacitance;

    double inputCapacitances[2] = {};
    double gains[2] = {};
    double outputResistances[2] = {};
    double outputScale = 1.0;

    const TriodeModel* triode;
    double mu;
    CoupledStagesState operatingPoint, lowerWalkState, upperWalkState, state, restState;
    RCHighPassFilter outputFilter;
};

// Finds the pair's DC operating point at input 0 and primes the output filter there.
class BaseCathodeFollowerCoupledStage : public BaseCoupledStages
{
protected:
    BaseCathodeFollowerCoupledStage(const TriodeModel* triode, const double* circuit, double sampleRate);
};

// Gain stage with a plain cathode resistor: the whole pair is one tabulated curve from
// source voltage to follower cathode voltage.
class CathodeFollowerUnbypassedCathodeInputStage final : public BaseCathodeFollowerCoupledStage
{
public:
    // Without tabulation the stage holds no curve and must not be processed.
    CathodeFollowerUnbypassedCathodeInputStage(const TriodeModel* triode, const double* circuit, double sampleRate,
                                               bool tabulate);
    CathodeFollowerUnbypassedCathodeInputStage(const TriodeModel* triode, const CoupledTriodeCircuit& circuit,
                                               double sampleRate, bool tabulate)
        : CathodeFollowerUnbypassedCathodeInputStage(triode, circuit.values().data(), sampleRate, tabulate)
    {
    }

    double processSampleTabulated(double x) noexcept { return finishSample((*outputCurve)(x)); }
    void processBlockTabulated(const double* input, double* output, int numSamples) noexcept
    {
        runTabulatedStage(*outputCurve, outputFilter, outputScale, input, output, numSamples);
    }

    const TransferCurve* getOutputCurve() const noexcept { return outputCurve.get(); }

protected:
    void computeGain() override;
    void computeOutputScale() override;

private:
    double sweep(CoupledStagesState& rec, double step, bool continuation) const;
    void tabulate(double lower, double upper, double step);

    std::unique_ptr<TransferCurve> outputCurve;
};

// Gain stage with a bypassed cathode resistor: two curves over the gain stage's
// grid-cathode voltage (follower output, gain-stage plate current) and one Euler step
// of the cathode capacitor per sample.
class CathodeFollowerBypassedCathodeInputStage final : public BaseCathodeFollowerCoupledStage,
                                                       public TriodeModelODESolver
{
public:
    CathodeFollowerBypassedCathodeInputStage(const TriodeModel* triode, const double* circuit, double sampleRate);
    CathodeFollowerBypassedCathodeInputStage(const TriodeModel* triode, const CoupledTriodeCircuit& circuit,
                                             double sampleRate)
        : CathodeFollowerBypassedCathodeInputStage(triode, circuit.values().data(), sampleRate)
    {
    }

    double processSampleSolved(double x) noexcept
    {
        double v = x;
        double vk = state.first.cathodeVoltage;
        const double ig = triode->gridCurrentModel->solveGridNode(v, vk, gridResistance, inverseGridResistance);
        state.first.gridCurrent = ig;
        const double ip = (*plateCurrentCurve)(v - vk);
        state.first.plateCurrent = ip;
        state.first.gridVoltage = v;
        vk = cathodeStep(vk, ig, ip, samplePeriod, inverseGainCathodeResistance, inverseCathodeCapacitance);
        state.first.cathodeVoltage = vk;
        return finishSample((*outputCurve)(v - vk));
    }
    // processSampleSolved on each sample in turn, with the grid law called as its final type where it is the
    // softplus one and the state, both curves and the output filter held in locals; input and output may be the
    // same array.
    void processBlockSolved(const double* input, double* output, int numSamples) noexcept
    {
        withSolvedRun(
            [&](auto run)
            {
                for (int i = 0; i < numSamples; ++i)
                    output[i] = run(input[i]);
                return run;
            });
    }

    // processSampleSolved with the state, both curves, the output filter and the circuit's values in fields, for a
    // loop that runs it beside other work.
    template <typename GridLaw>
    struct SolvedRun
    {
        const GridLaw& grid;
        TransferCurve::Reader plateCurrentAt, outputAt;
        RCHighPassFilter::Run highPass;
        TriodeStageState s;
        double gridResistance, inverseGridResistance, samplePeriod, inverseGainCathodeResistance;
        double inverseCathodeCapacitance, outputScale;

        double operator()(double v) noexcept
        {
            const double ig = grid.solveGridNode(v, s.cathodeVoltage, gridResistance, inverseGridResistance);
            const double ip = plateCurrentAt(v - s.cathodeVoltage);
            s.gridCurrent = ig;
            s.plateCurrent = ip;
            s.gridVoltage = v;
            s.cathodeVoltage = cathodeStep(s.cathodeVoltage, ig, ip, samplePeriod, inverseGainCathodeResistance,
                                           inverseCathodeCapacitance);
            return highPass(outputAt(v - s.cathodeVoltage)) * outputScale;
        }
    };
    // Calls body with a run, the grid law as its final type where it is the softplus one; body returns the run
    // after its samples, and the stage takes its state back from it.
    template <typename Body>
    void withSolvedRun(Body&& body) noexcept
    {
        if (zoelzerGrid != nullptr)
            endSolvedRun(body(startSolvedRun(*zoelzerGrid)));
        else
            endSolvedRun(body(startSolvedRun(*triode->gridCurrentModel)));
    }

    const TransferCurve& getOutputCurve() const noexcept { return *outputCurve; }
    const TransferCurve& getPlateCurrentCurve() const noexcept { return *plateCurrentCurve; }

protected:
    void computeGain() override;
    void computeOutputScale() override;

private:
    double sweep(CoupledStagesState& rec, double start, double step, bool continuation) const;
    void tabulate(double lower, double upper, double step);

    // One Euler step of the gain stage's bypass capacitor.
    static double cathodeStep(double vk, double ig, double ip, double samplePeriod, double inverseGainCathodeResistance,
                              double inverseCathodeCapacitance) noexcept
    {
        return vk + samplePeriod * (ig + ip - vk * inverseGainCathodeResistance) * inverseCathodeCapacitance;
    }

    template <typename GridLaw>
    SolvedRun<GridLaw> startSolvedRun(const GridLaw& grid) noexcept
    {
        return { grid,
                 plateCurrentCurve->reader(),
                 outputCurve->reader(),
                 outputFilter.startRun(),
                 state.first,
                 gridResistance,
                 inverseGridResistance,
                 samplePeriod,
                 inverseGainCathodeResistance,
                 inverseCathodeCapacitance,
                 outputScale };
    }
    template <typename GridLaw>
    void endSolvedRun(const SolvedRun<GridLaw>& run) noexcept
    {
        state.first = run.s;
        outputFilter.endRun(run.highPass);
    }

    std::unique_ptr<TransferCurve> outputCurve, plateCurrentCurve;
    double inverseCathodeCapacitance;
    const ZoelzerTriodeGridCurrentModel* zoelzerGrid;
};

} // namespace Vantor
