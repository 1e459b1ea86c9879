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
    const DiodeClipperStage& getClipper() const { return clipper; }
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
    // One emitter follower's Newton solve, in its base-emitter voltage w = base - e: Is a (exp(k w) - 1) + b w = J,
    // the emitter node's balance (a the conductance factor of the emitter current, b that of the emitter load, J what
    // the base and the stage's history drive). The last sample balanced its own J at its own w, so its residual here
    // is that J less this one; a Halley step from its w (with the slope and curvature of its last iterate) starts the
    // solve within a few microvolts.
    struct EmitterSolver
    {
        TrackedExponential exponential;
        double baseEmitter = biasVoltage - restingEmitterVoltage();
        double drive = 0.0, slope = 0.0, curvature = 0.0; // slope 0: nothing kept

        // The emitter voltage; currentFactor is Is a.
        double solve(double base, double newDrive, double currentFactor, double b) noexcept;
        // Back to rest; the next solve starts from the resting base-emitter voltage alone.
        void reset() noexcept;
    };

    struct InputBuffer
    {
        static constexpr double C1 = 2.7e-8, C2 = 1e-6;
        static constexpr double R1 = 1000.0, G1 = 1.0 / 1000.0, G2 = 1.0 / 510000.0, G3 = 1.0 / 10000.0,
                                G4 = 1.0 / 10000.0;
        double Gc1 = 0, Gc2 = 0, emitterLoad = 0, emitterCurrentFactor = 0, emitterHistoryFactor = 0;
        // The base and output node equations as factors, formed at each rate change instead of divided per sample.
        double baseFromInput = 0, baseFromCurrent = 0, baseAtRest = 0;
        double outputFromEmitter = 0, outputFromCurrent = 0, outputAtRest = 0;
        double previousBase = biasVoltage, previousEmitter = restingEmitterVoltage(), previousInput = 0.0,
               previousOutput = biasVoltage;
        double i1 = 0.0, i2 = 0.0;
        EmitterSolver emitter;

        void setSampleRate(double fs) noexcept;
        void reset() noexcept;
    };

    struct OutputStage
    {
        static constexpr double C = 1e-5;
        static constexpr double GE = 1.0 / 10000.0, Gs = 1.0 / 100.0, GL = 1.0 / 10000.0;
        static constexpr double loadFactor = 1.0 + GL / Gs; // 1 + Rs / RL
        double Gc = 0, D = 0, emitterLoad = 0, emitterCurrentFactor = 0, sourceFactor = 0, outputFactor = 0;
        double capacitorVoltage = restingEmitterVoltage(), capacitorCurrent = 0.0;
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
    void applyClipperSettings() noexcept;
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
