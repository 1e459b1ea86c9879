#pragma once

#include "dsp/amps/TS999ToneLevelCircuit.h"
#include "dsp/filters/FilterParameterChangeSmoother.h"
#include "dsp/filters/RCHighPassFilter.h"
#include "dsp/valves/DiodeClipperStage.h"
#include "dsp/valves/TrackedExponential.h"
#include "framework/ProgrammableSpecializedAudioProcessor.h"

#include <atomic>

namespace Vantor
{

// The overdrive pedal, solved sample by sample: emitter-follower input buffer, coupling high-pass,
// op-amp diode clipper, tone and level network and emitter-follower output buffer. Voltages are in
// volts; the circuit is biased at 4.5 V inside and AC-coupled at both ends.
//
// Parameter slots (left as unnamed placeholders): 1 drive, 2 tone, 3 level, 4 diode pair (from 0.5
// asymmetric), 5 clipper capacitance (from 0.5 doubled); slot 0 has no effect, the pedal being
// switched by its processing state. Changes may come from another thread than processing: they
// cross through atomics and take effect at the next block (drive, diodes, capacitance) or glide
// from the next sample on (tone, level).
class TS999 : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    TS999(const String& name, float sampleRate);

    enum Slot
    {
        driveSlot = 1,
        toneSlot = 2,
        levelSlot = 3,
        diodePairSlot = 4,
        capacitanceSlot = 5
    };

    // The clipper's feedback resistance for a drive value (log-taper 1M pot after 51k).
    static double driveResistance(float drive) noexcept;

    double processInputBuffer(double x) noexcept;
    double processOutputStage(double v) noexcept;

    const FilterParameterChangeSmoother<double, TS999ToneLevelBase>& getToneLevelSmoother() const { return toneLevel; }
    double getAppliedDriveResistance() const noexcept { return appliedSettings.resistance; }

protected:
    void parameterChanged(int index, float value) override;
    void updateSampleRate(float rate) override;
    void resetState() override;
    void processMonoImpl(const double* input, double* output, int numSamples) override;
    using AudioProcessor::processMonoImpl;

private:
    static constexpr double biasVoltage = 4.5;

public:
    // Emitter voltage of both followers at rest (about 3.86075 V), solved to full precision so
    // that a silent input leaves no transient for a high-gain amp to amplify.
    static double restingEmitterVoltage() noexcept;

private:
    using Lanes = TrackedExponential::Lanes;

    // One emitter follower's Newton solve, in its base-emitter voltage w = base - e: Is a (exp(k w) - 1) + b w = J,
    // the emitter node's balance (a the conductance factor of the emitter current, b that of the emitter load, J what
    // the base and the stage's history drive). The last sample balanced its own J at its own w, so its residual here
    // is that J less this one; the residual's inverse series to second order from its w (n + q n^2, n the residual
    // times the inverse slope of its last iterate, q half its curvature over its slope) starts the solve within a few
    // microvolts, with a multiply where a Halley step would divide.
    struct EmitterSolver
    {
        TrackedExponential exponential;
        double baseEmitter = biasVoltage - restingEmitterVoltage();
        double drive = 0.0, inverseSlope = 0.0, halfCurvatureRatio = 0.0; // inverse slope 0: nothing kept

        // The emitter voltage; currentFactor is Is a.
        double solve(double base, double newDrive, double currentFactor, double b) noexcept;
        // Two followers' solves in the two lanes, each giving exactly what its own solve gives.
        static Lanes solvePair(EmitterSolver& first, EmitterSolver& second, Lanes base, Lanes newDrive,
                               Lanes currentFactor, Lanes b) noexcept;
        // The start of a solve, and its Newton steps from step on (returning w).
        double start(double newDrive) noexcept;
        double iterate(double w, double newDrive, double currentFactor, double b, int step) noexcept;
        // The arithmetic both solves share, in a double or in two lanes, so that a lane gives what its own solve
        // gives: the start's shift from the residual f, one Newton step from exp(k w), the kept curvature ratio.
        template <typename Value>
        static Value startShift(Value f, Value inverseSlope, Value halfCurvatureRatio) noexcept;
        template <typename Value>
        static Value newtonStep(Value value, Value w, Value currentFactor, Value slopeFactor, Value balance, Value b,
                                Value& current, Value& slope) noexcept;
        template <typename Value>
        static Value curvatureRatio(Value current, Value inverseSlope) noexcept;
        // Back to rest; the next solve starts from the resting base-emitter voltage alone.
        void reset() noexcept;
    };

    struct InputBuffer
    {
        static constexpr double C1 = 2.7e-8, C2 = 1e-6;
        static constexpr double R1 = 1000.0, G1 = 1.0 / 1000.0, G2 = 1.0 / 510000.0, G3 = 1.0 / 10000.0,
                                G4 = 1.0 / 10000.0;
        double Gc1 = 0, Gc2 = 0, emitterLoad = 0, emitterCurrentFactor = 0;
        // The base and output node equations as factors, formed at each rate change instead of divided per sample.
        double baseFromInput = 0, baseFromCurrent = 0, baseAtRest = 0;
        // The output side (C2 from the emitter to the output, G4 to the bias) as the history it puts on the emitter
        // node, kept as its offset from rest: the next sample's history is a multiply-add on this sample's emitter
        // voltage, so the next solve does not wait on the output and the capacitor, and rest stays rest exactly.
        // The output is rest plus factors of the emitter's move from rest and of the offset.
        double outputFromEmitter = 0, outputFromOffset = 0;
        double restingHistory = 0, historyFromEmitter = 0, historyFromOffset = 0;
        double previousBase = biasVoltage, previousInput = 0.0;
        double i1 = 0.0;
        // C2's voltage, for a rate change to keep.
        double outputCapacitorVoltage = biasVoltage - restingEmitterVoltage(), historyOffset = 0.0;
        EmitterSolver emitter;

        // C2's history at rest before the offset (Gc2 times its resting voltage).
        double restingOutputHistory() const noexcept { return Gc2 * (biasVoltage - restingEmitterVoltage()); }
        void setSampleRate(double fs) noexcept;
        void reset() noexcept;
    };

    struct OutputStage
    {
        static constexpr double C = 1e-5;
        static constexpr double GE = 1.0 / 10000.0, Gs = 1.0 / 100.0, GL = 1.0 / 10000.0;
        static constexpr double loadFactor = 1.0 + GL / Gs; // 1 + Rs / RL
        static constexpr double sourceFactor = GL * Gs;
        double Gc = 0, D = 0, emitterLoad = 0, emitterCurrentFactor = 0, outputFactor = 0;
        // The output capacitor's history on the emitter node as its offset from rest, as the input buffer's.
        double outputFromEmitter = 0, outputFromHistory = 0, historyFromEmitter = 0, historyFromHistory = 0;
        double restingHistory = 0;
        // The capacitor's voltage, for a rate change to keep.
        double capacitorVoltage = restingEmitterVoltage(), historyOffset = 0.0;
        EmitterSolver emitter;

        void setSampleRate(double fs) noexcept;
        void reset() noexcept;
    };

    struct ClipperSettings
    {
        double resistance;
        double capacitance;
        int diodePair;
        bool operator!=(const ClipperSettings& o) const noexcept
        {
            return resistance != o.resistance || capacitance != o.capacitance || diodePair != o.diodePair;
        }
    };

    // The bodies of processInputBuffer and processOutputStage, inlined into the block loop.
    double inputBufferSample(double x) noexcept;
    double outputStageSample(double v) noexcept;
    // Each follower's sample in two halves around its solve: the base and drive it solves for, then the rest of its
    // circuit from the emitter voltage.
    struct FollowerDrive
    {
        double base, drive;
    };
    FollowerDrive inputBufferDrive(double x) const noexcept;
    double inputBufferFinish(double x, double u, double e) noexcept;
    FollowerDrive outputStageDrive(double v) const noexcept;
    double outputStageFinish(double e) noexcept;
    void applyClipperSettings() noexcept;
    // The block loop, built for AVX2 as well where the compiler can (the same arithmetic, fewer instructions).
    void runBlock(const double* input, double* output, int numSamples) noexcept;
    void presetCouplingFilter() noexcept;

    double fs;
    InputBuffer inputBuffer;
    DiodeClipperStage clipper;
    FilterParameterChangeSmoother<double, TS999ToneLevelBase> toneLevel;
    OutputStage outputStage;
    RCHighPassFilter couplingFilter;

    std::atomic<double> pendingResistance;
    std::atomic<double> pendingCapacitance;
    std::atomic<int> pendingDiodePair;
    ClipperSettings appliedSettings;
};

} // namespace Vantor
