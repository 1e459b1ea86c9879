/*
 * Passes each sample through an emitter follower, a coupling high-pass, a diode clipper, a tone
 * and level network and a second follower. Each follower forms a base voltage and a drive from its
 * stored capacitor history, has its EmitterSolver find the emitter voltage by Newton steps, then
 * updates that history, so samples have to arrive in order. Drive, diode and capacitance changes
 * wait in atomics until the next block or reset, while tone and level go straight to their
 * smoother. A rate change rebuilds the followers' factors but carries their capacitor voltages and
 * currents over.
 */
#include "dsp/amps/TS999.h"

#include "dsp/amps/ParameterValue.h"
#include "foundation/CpuDispatch.h"

#include <cmath>
#include <memory>

namespace Vantor
{

namespace
{
constexpr double transistorSaturationCurrent = 6.7e-15;
constexpr double inverseThermalVoltage = 38.7596899;
constexpr double minimumFeedbackResistance = 51000.0;
constexpr double legResistance = 4700.0;
constexpr double legCapacitance = 4.7e-8;
constexpr double feedbackCapacitance = 5.1e-11;
constexpr double couplingCutoff = 15.915494309189533; // 1 / (2 pi 10 ms)
constexpr int maxNewtonSteps = 100;

const double clipperDiodeRecord[] = { 2.228224e-8, 17.691988579516337, 1.92e-7 };
// The constructor hands each clipper the address of this one model, so it has to outlive them and
// hold nothing that belongs to a single pedal.
const ShockleyAntiparallelDiodesCurrentModel clipperDiodes(clipperDiodeRecord);

// Both followers rest where the emitter current equals the current into the 10k emitter resistor.
double solveRestingEmitterVoltage() noexcept
{
    // The start is already close to the root: 4.5 - 3.86075 = 0.63925 V across the junction gives
    // about 0.386 mA, matching 3.86075 V over 10k.
    constexpr double emitterConductance = 1.0 / 10000.0, start = 3.86075;
    double e = start;
    for (int step = 0; step < maxNewtonSteps; ++step)
    {
        const double E = std::exp(inverseThermalVoltage * (4.5 - e));
        // Newton step on the transistor current minus the resistor current. Both terms of the
        // slope are negative for any e, so the divisor cannot reach zero.
        const double delta = (transistorSaturationCurrent * (E - 1.0) - emitterConductance * e) /
                             (-inverseThermalVoltage * transistorSaturationCurrent * E - emitterConductance);
        e -= delta;
        if (std::abs(delta) <= 1e-6)
            break;
    }
    return e;
}
} // namespace

double TS999::restingEmitterVoltage() noexcept
{
    // Solved once, on the first call. The member initialisers of both followers make that call
    // during construction, so processing only reads the stored value.
    static const double voltage = solveRestingEmitterVoltage();
    return voltage;
}

template <typename Value>
__attribute__((always_inline)) inline Value TS999::EmitterSolver::startShift(Value f, Value inverseSlope,
                                                                             Value halfCurvatureRatio) noexcept
{
    const Value n = f * inverseSlope;
    const Value nq = n * halfCurvatureRatio;
    // The square term is used only while it stays below half of n; a larger move falls back on the
    // plain Newton step n. With a ratio under 19.4 that covers at least moves up to 0.5 / 19.4,
    // about 26 mV. Written as a select, it also decides lane by lane.
    return (nq < 0.5 && nq > -0.5) ? n + n * nq : n;
}

// Besides the correction to subtract from w, this hands back the current and slope it evaluated,
// so the caller can prepare the next sample's start without another exponential.
template <typename Value>
__attribute__((always_inline)) inline Value TS999::EmitterSolver::newtonStep(Value value, Value w, Value currentFactor,
                                                                             Value slopeFactor, Value balance, Value b,
                                                                             Value& current, Value& slope) noexcept
{
    current = currentFactor * value;
    slope = slopeFactor * value + b;
    return (current + (b * w - balance)) / slope;
}

template <typename Value>
__attribute__((always_inline)) inline Value TS999::EmitterSolver::curvatureRatio(Value current,
                                                                                 Value inverseSlope) noexcept
{
    // Half the second derivative, k * k * current, over the slope. The slope is k * current plus a
    // positive load, so the ratio stays below k / 2, about 19.4.
    return 0.5 * inverseThermalVoltage * inverseThermalVoltage * current * inverseSlope;
}

__attribute__((always_inline)) inline double TS999::EmitterSolver::start(double newDrive) noexcept
{
    double w = baseEmitter;
    if (inverseSlope > 0.0)
        w -= startShift(drive - newDrive, inverseSlope, halfCurvatureRatio);
    // Overwritten only after the shift above has used the previous sample's drive; the next start
    // measures its residual from this one.
    drive = newDrive;
    return w;
}

// The step argument counts Newton steps already taken: solve passes 0 and solvePair passes 1 after
// the shared step, so both paths have the same limit of 100.
__attribute__((always_inline)) inline double
TS999::EmitterSolver::iterate(double w, double newDrive, double currentFactor, double b, int step) noexcept
{
    double current, slope;
    const double slopeFactor = inverseThermalVoltage * currentFactor, balance = currentFactor + newDrive;
    do
    {
        const double delta = newtonStep(exponential.moveTo(inverseThermalVoltage * w), w, currentFactor, slopeFactor,
                                        balance, b, current, slope);
        w -= delta;
        // Not greater also stops on a step that is not a number.
        if (!(std::abs(delta) > 1e-6))
            break;
    } while (++step < maxNewtonSteps);
    // Slope and current belong to the point before the last correction. Once converged that point
    // is within a microvolt of w, close enough for predicting the next start.
    inverseSlope = 1.0 / slope;
    halfCurvatureRatio = curvatureRatio(current, inverseSlope);
    baseEmitter = w;
    return w;
}

__attribute__((always_inline)) inline double TS999::EmitterSolver::solve(double base, double newDrive,
                                                                         double currentFactor, double b) noexcept
{
    return base - iterate(start(newDrive), newDrive, currentFactor, b, 0);
}

__attribute__((always_inline)) inline TS999::Lanes TS999::EmitterSolver::solvePair(EmitterSolver& first,
                                                                                   EmitterSolver& second, Lanes base,
                                                                                   Lanes newDrive, Lanes currentFactor,
                                                                                   Lanes b) noexcept
{
    Lanes w{ first.baseEmitter, second.baseEmitter };
    const Lanes inverseSlope{ first.inverseSlope, second.inverseSlope };
    const Lanes shift = startShift(Lanes{ first.drive, second.drive } - newDrive, inverseSlope,
                                   Lanes{ first.halfCurvatureRatio, second.halfCurvatureRatio });
    // Chosen per lane, so a follower with nothing kept starts from its stored voltage even while
    // the other one is shifted.
    w = inverseSlope > 0.0 ? w - shift : w;
    first.drive = newDrive[0];
    second.drive = newDrive[1];

    const Lanes slopeFactor = inverseThermalVoltage * currentFactor, balance = currentFactor + newDrive;
    Lanes current, slope;
    const Lanes delta =
        newtonStep(TrackedExponential::movePair(first.exponential, second.exponential, inverseThermalVoltage * w), w,
                   currentFactor, slopeFactor, balance, b, current, slope);
    w -= delta;
    const Lanes newInverseSlope = 1.0 / slope;
    const Lanes ratio = curvatureRatio(current, newInverseSlope);
    // Both lanes are stored as if one step had sufficed; a lane that goes on below overwrites its
    // own values in iterate.
    first.inverseSlope = newInverseSlope[0];
    second.inverseSlope = newInverseSlope[1];
    first.halfCurvatureRatio = ratio[0];
    second.halfCurvatureRatio = ratio[1];
    first.baseEmitter = w[0];
    second.baseEmitter = w[1];
    // A lane whose first step was not within the tolerance goes on alone, as its own solve would.
    if (std::abs(delta[0]) > 1e-6)
        w[0] = first.iterate(w[0], newDrive[0], currentFactor[0], b[0], 1);
    // The test is false for a step that is not a number, so such a lane stops here, as it would in
    // iterate.
    if (std::abs(delta[1]) > 1e-6)
        w[1] = second.iterate(w[1], newDrive[1], currentFactor[1], b[1], 1);
    return base - w;
}

void TS999::EmitterSolver::reset() noexcept
{
    baseEmitter = biasVoltage - restingEmitterVoltage();
    exponential.forget();
    // The old drive and curvature ratio can stay: a zero inverse slope keeps them out of the next
    // start, and that solve replaces both.
    inverseSlope = 0.0;
}

void TS999::InputBuffer::setSampleRate(double rate) noexcept
{
    // Recovers C2's current from the stored history, which is conductance times voltage plus
    // current. It has to come before Gc2 changes, because the history was formed with the old
    // value.
    const double outputCurrent = historyOffset / G4 + restingOutputHistory() - Gc2 * outputCapacitorVoltage;
    // Trapezoidal rule: a capacitor acts as a conductance of 2 * rate * C plus a history current.
    // At 48 kHz Gc1 is 0.002592 S and Gc2 is 0.096 S.
    Gc1 = 2.0 * rate * C1;
    Gc2 = 2.0 * rate * C2;
    const double baseDenominator = Gc1 * G2 + G2 * G1 + Gc1 * G1;
    baseFromInput = Gc1 * G1 / baseDenominator;
    baseFromCurrent = G1 / baseDenominator;
    baseAtRest = biasVoltage * G2 * (Gc1 + G1) / baseDenominator;
    const double outputFromCurrent = 1.0 / (Gc2 + G4);
    outputFromEmitter = Gc2 * outputFromCurrent;
    outputFromOffset = outputFromCurrent / G4;
    // The emitter node's equation is multiplied through by Gc2 + G4 to remove the output node's
    // division. Load, current factor and history all carry that factor and have to change
    // together.
    emitterLoad = G3 * G4 + Gc2 * G3 + Gc2 * G4;
    emitterCurrentFactor = transistorSaturationCurrent * (G4 + Gc2);
    restingHistory = G4 * Gc2 * restingEmitterVoltage();
    // The trapezoidal history follows new = 2 * Gc2 * voltage - old. Substituting the output
    // equation leaves one factor for the emitter's move and one for the old offset.
    historyFromEmitter = G4 * 2.0 * Gc2 * (outputFromEmitter - 1.0);
    historyFromOffset = 2.0 * Gc2 * outputFromCurrent - 1.0;
    // Rebuilds the offset from the kept voltage and current with the new Gc2; at rest both parts
    // cancel and it is zero.
    historyOffset = G4 * (Gc2 * outputCapacitorVoltage + outputCurrent - restingOutputHistory());
}

void TS999::InputBuffer::reset() noexcept
{
    previousBase = biasVoltage;
    previousInput = 0.0;
    i1 = 0.0;
    outputCapacitorVoltage = biasVoltage - restingEmitterVoltage();
    historyOffset = 0.0;
    emitter.reset();
}

void TS999::OutputStage::setSampleRate(double rate) noexcept
{
    // As in the input buffer, the capacitor current has to be taken out of the history while Gc
    // and restingHistory still hold the old rate's values.
    const double capacitorCurrent = (restingHistory + historyOffset) / sourceFactor - Gc * capacitorVoltage;
    Gc = 2.0 * rate * C;
    D = Gc * GL + Gs * GL + Gc * Gs;
    // Multiplied through by D, as are the current factor and the history, so the solve needs no
    // division by the output network.
    emitterLoad = GE * D + GL * Gs * Gc;
    emitterCurrentFactor = transistorSaturationCurrent * D;
    outputFactor = Gs / D;
    outputFromEmitter = outputFactor * Gc;
    outputFromHistory = outputFactor / sourceFactor;
    historyFromEmitter = 2.0 * sourceFactor * Gc * (1.0 - loadFactor * outputFactor * Gc);
    historyFromHistory = 2.0 * Gc * loadFactor * outputFactor - 1.0;
    restingHistory = sourceFactor * Gc * restingEmitterVoltage();
    historyOffset = sourceFactor * (Gc * capacitorVoltage + capacitorCurrent) - restingHistory;
}

void TS999::OutputStage::reset() noexcept
{
    capacitorVoltage = restingEmitterVoltage();
    historyOffset = 0.0;
    emitter.reset();
}

TS999::TS999(const String& name, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<double>(name, 6, 1, 1, sampleRate), fs(static_cast<double>(sampleRate)),
      clipper(&clipperDiodes, minimumFeedbackResistance, legResistance, legCapacitance, feedbackCapacitance, fs),
      toneLevel(std::make_unique<TS999ToneLevelCircuit>(0.0, sampleRate), 0.001f, 0.01f),
      couplingFilter(couplingCutoff, fs), pendingResistance(minimumFeedbackResistance),
      pendingCapacitance(legCapacitance),
      pendingDiodePair(0), appliedSettings{ minimumFeedbackResistance, legCapacitance, 0 }
{
    // The followers' factors are zero until this call, so it has to precede the first sample. The
    // clipper settings need no such step, since pending and applied values start equal.
    inputBuffer.setSampleRate(fs);
    outputStage.setSampleRate(fs);
    presetCouplingFilter();
}

double TS999::driveResistance(float drive) noexcept
{
    const float x = ParameterValue::numberOrZero(drive);
    // The denominator falls from 5.5 to 1 as x goes from 0 to 1, which bends the taper: 0 gives
    // 51k, 0.5 gives 0.5 / 3.25 of 1M plus 51k, about 205k, and 1 gives 1.051M.
    const float t = x / (5.5f - 4.5f * x);
    return minimumFeedbackResistance + 1000000.0 * static_cast<double>(t);
}

void TS999::parameterChanged(int index, float value)
{
    switch (index)
    {
        case driveSlot:
            pendingResistance.store(driveResistance(value));
            break;
        case toneSlot:
            toneLevel.setTargetParameter(0, ParameterValue::numberOrZero(value));
            break;
        case levelSlot:
            toneLevel.setTargetParameter(1, ParameterValue::numberOrZero(value));
            break;
        case diodePairSlot:
            // A value that is not a number fails the comparison and selects pair 0, and in the
            // same way the single capacitance below.
            pendingDiodePair.store(value >= 0.5f ? 1 : 0);
            break;
        case capacitanceSlot:
            pendingCapacitance.store(value >= 0.5f ? 9.4e-8 : legCapacitance);
            break;
        default:
            break;
    }
}

void TS999::applyClipperSettings() noexcept
{
    // The three values are loaded separately, so a change arriving between the loads is picked up
    // by the next block's comparison.
    const ClipperSettings wanted{ pendingResistance.load(), pendingCapacitance.load(), pendingDiodePair.load() };
    if (!(wanted != appliedSettings))
        return;
    if (wanted.resistance != appliedSettings.resistance)
        clipper.setResistance(wanted.resistance);
    if (wanted.capacitance != appliedSettings.capacitance)
        clipper.setCapacitance(wanted.capacitance);
    clipper.setDiodePairKind(wanted.diodePair);
    appliedSettings = wanted;
}

void TS999::presetCouplingFilter() noexcept
{
    // The input buffer gives 4.5 V at rest. Starting the high-pass at that level keeps the bias
    // from passing through as a step on the first sample.
    couplingFilter.setState(biasVoltage, 0.0, true);
}

void TS999::updateSampleRate(float rate)
{
    fs = static_cast<double>(rate);
    inputBuffer.setSampleRate(fs);
    clipper.setSampleRate(fs);
    toneLevel.setSampleRate(rate);
    outputStage.setSampleRate(fs);
    couplingFilter.setSampleRate(fs);
}

void TS999::resetState()
{
    // Pending settings go in first, so the clipper is reset with the values the next block will
    // use.
    applyClipperSettings();
    inputBuffer.reset();
    clipper.reset();
    toneLevel.reset();
    outputStage.reset();
    presetCouplingFilter();
}

__attribute__((always_inline)) inline TS999::FollowerDrive TS999::inputBufferDrive(double x) const noexcept
{
    const auto& b = inputBuffer;
    // The base voltage depends only on the input and C1's history, not on the transistor, so it is
    // known before the solve.
    const double u = b.baseFromInput * (x - b.previousInput + b.previousBase) + b.baseFromCurrent * b.i1 + b.baseAtRest;
    return { u, (b.emitterLoad * u - b.restingHistory) + b.historyOffset };
}

__attribute__((always_inline)) inline double TS999::inputBufferSample(double x) noexcept
{
    auto& b = inputBuffer;
    const FollowerDrive d = inputBufferDrive(x);
    return inputBufferFinish(x, d.base, b.emitter.solve(d.base, d.drive, b.emitterCurrentFactor, b.emitterLoad));
}

__attribute__((always_inline)) inline double TS999::inputBufferFinish(double x, double u, double e) noexcept
{
    auto& b = inputBuffer;
    // The node between C1 and R1, found from the current the base resistor draws through R1. This,
    // not u, is what previousBase keeps.
    const double p = b.R1 * ((b.G1 + b.G2) * u - b.G2 * biasVoltage);
    const double fromRest = e - restingEmitterVoltage();
    const double y = biasVoltage + (b.outputFromEmitter * fromRest + b.outputFromOffset * b.historyOffset);

    // Uses the previous base and input, so it has to run before the two assignments that replace
    // them. Likewise y above needs the old historyOffset.
    b.i1 = b.Gc1 * ((p - x) - (b.previousBase - b.previousInput)) - b.i1;
    b.previousBase = p;
    b.previousInput = x;
    b.outputCapacitorVoltage = y - e;
    b.historyOffset = b.historyFromEmitter * fromRest + b.historyFromOffset * b.historyOffset;
    return y;
}

__attribute__((always_inline)) inline TS999::FollowerDrive TS999::outputStageDrive(double v) const noexcept
{
    const auto& o = outputStage;
    // The offset is subtracted here but added in the input buffer, because this capacitor's
    // voltage is counted from emitter to output and C2's from output to emitter.
    return { v, (o.emitterLoad * v - o.restingHistory) - o.historyOffset };
}

__attribute__((always_inline)) inline double TS999::outputStageSample(double v) noexcept
{
    auto& o = outputStage;
    const FollowerDrive d = outputStageDrive(v);
    return outputStageFinish(o.emitter.solve(d.base, d.drive, o.emitterCurrentFactor, o.emitterLoad));
}

__attribute__((always_inline)) inline double TS999::outputStageFinish(double e) noexcept
{
    auto& o = outputStage;
    const double fromRest = e - restingEmitterVoltage();
    // No bias is added: at rest both terms are zero, so the pedal's output sits at 0 V.
    const double y = o.outputFromEmitter * fromRest - o.outputFromHistory * o.historyOffset;
    o.capacitorVoltage = e - y * o.loadFactor;
    o.historyOffset = o.historyFromEmitter * fromRest + o.historyFromHistory * o.historyOffset;
    return y;
}

double TS999::processInputBuffer(double x) noexcept
{
    return inputBufferSample(x);
}

double TS999::processOutputStage(double v) noexcept
{
    return outputStageSample(v);
}

VANTOR_ALSO_FOR_AVX2 void TS999::runBlock(const double* input, double* output, int numSamples) noexcept
{
    // The three solves run in series, but each keeps only its own state: the loop gives them successive samples
    // side by side (the input buffer sample i, the clipper i - 1, the output side i - 2), so that their chains of
    // dependent arithmetic overlap instead of each waiting on the one before. Every stage still takes its samples
    // in order, so the output is what running them one after another gives.
    // Where both followers solve in the same step, they solve as the two lanes of one register.
    const Lanes currentFactors{ inputBuffer.emitterCurrentFactor, outputStage.emitterCurrentFactor };
    const Lanes loads{ inputBuffer.emitterLoad, outputStage.emitterLoad };
    double buffered = 0.0, clipped = 0.0;
    // Two extra passes drain the pipeline, so a block leaves no delay and nothing in flight. With
    // 4 samples, passes 0 and 1 fill, 2 and 3 run all stages together, and 4 and 5 finish; with
    // none, nothing is touched.
    for (int i = 0; i < numSamples + 2; ++i)
    {
        // Both hand-over values are taken before any stage overwrites them, otherwise a stage
        // would receive a sample one step too early.
        const double toClip = buffered, toOutput = clipped;
        if (i >= 2 && i < numSamples)
        {
            const double x = input[i];
            const FollowerDrive in = inputBufferDrive(x);
            const FollowerDrive out = outputStageDrive(toneLevel.processSample(toOutput) + biasVoltage);
            const Lanes e =
                EmitterSolver::solvePair(inputBuffer.emitter, outputStage.emitter, Lanes{ in.base, out.base },
                                         Lanes{ in.drive, out.drive }, currentFactors, loads);
            buffered = couplingFilter.processSample(inputBufferFinish(x, in.base, e[0]));
            clipped = clipper.processSample(toClip);
            // Writing trails reading by two samples, so input and output may be the same buffer.
            output[i - 2] = outputStageFinish(e[1]);
            continue;
        }
        if (i < numSamples)
            buffered = couplingFilter.processSample(inputBufferSample(input[i]));
        if (i >= 1 && i <= numSamples)
            clipped = clipper.processSample(toClip);
        if (i >= 2)
            output[i - 2] = outputStageSample(toneLevel.processSample(toOutput) + biasVoltage);
    }
}

void TS999::processMonoImpl(const double* input, double* output, int numSamples)
{
    applyClipperSettings();
    runBlock(input, output, numSamples);
}

} // namespace Vantor
