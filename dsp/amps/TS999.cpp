#include "dsp/amps/TS999.h"

#include "dsp/amps/ParameterValue.h"
#include "dsp/valves/NewtonSolver.h"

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
const ShockleyAntiparallelDiodesCurrentModel clipperDiodes(clipperDiodeRecord);

// Both followers rest where the emitter current equals the current into the 10k emitter resistor.
double solveRestingEmitterVoltage() noexcept
{
    constexpr double emitterConductance = 1.0 / 10000.0, start = 3.86075;
    double e = start;
    for (int step = 0; step < maxNewtonSteps; ++step)
    {
        const double E = std::exp(inverseThermalVoltage * (4.5 - e));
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
    static const double voltage = solveRestingEmitterVoltage();
    return voltage;
}

__attribute__((always_inline)) inline double TS999::EmitterSolver::solve(double base, double newDrive,
                                                                         double currentFactor, double b) noexcept
{
    double w = baseEmitter;
    if (slope > 0.0)
        w -= halleyStep(drive - newDrive, slope, curvature);
    drive = newDrive;

    double current;
    int step = 0;
    do
    {
        current = currentFactor * exponential.moveTo(inverseThermalVoltage * w);
        slope = inverseThermalVoltage * current + b;
        const double delta = ((current - currentFactor) + b * w - newDrive) / slope;
        w -= delta;
        // Not greater also stops on a step that is not a number.
        if (!(std::abs(delta) > 1e-6))
            break;
    } while (++step < maxNewtonSteps);
    curvature = inverseThermalVoltage * inverseThermalVoltage * current;
    baseEmitter = w;
    return base - w;
}

void TS999::EmitterSolver::reset() noexcept
{
    baseEmitter = biasVoltage - restingEmitterVoltage();
    exponential.forget();
    slope = 0.0;
}

void TS999::InputBuffer::setSampleRate(double rate) noexcept
{
    Gc1 = 2.0 * rate * C1;
    Gc2 = 2.0 * rate * C2;
    const double baseDenominator = Gc1 * G2 + G2 * G1 + Gc1 * G1;
    baseFromInput = Gc1 * G1 / baseDenominator;
    baseFromCurrent = G1 / baseDenominator;
    baseAtRest = biasVoltage * G2 * (Gc1 + G1) / baseDenominator;
    outputFromEmitter = Gc2 / (Gc2 + G4);
    outputFromCurrent = 1.0 / (Gc2 + G4);
    outputAtRest = biasVoltage * G4 / (Gc2 + G4);
    emitterLoad = G3 * G4 + Gc2 * G3 + Gc2 * G4;
    emitterCurrentFactor = transistorSaturationCurrent * (G4 + Gc2);
    emitterHistoryFactor = Gc2 * G4;
}

void TS999::InputBuffer::reset() noexcept
{
    previousBase = biasVoltage;
    previousEmitter = restingEmitterVoltage();
    previousInput = 0.0;
    previousOutput = biasVoltage;
    i1 = i2 = 0.0;
    emitter.reset();
}

void TS999::OutputStage::setSampleRate(double rate) noexcept
{
    Gc = 2.0 * rate * C;
    D = Gc * GL + Gs * GL + Gc * Gs;
    emitterLoad = GE * D + GL * Gs * Gc;
    emitterCurrentFactor = transistorSaturationCurrent * D;
    sourceFactor = GL * Gs;
    outputFactor = Gs / D;
}

void TS999::OutputStage::reset() noexcept
{
    capacitorVoltage = restingEmitterVoltage();
    capacitorCurrent = 0.0;
    emitter.reset();
}

TS999::TS999(const String& name, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<double>(name, 6, 1, 1, sampleRate), fs((double)sampleRate),
      clipper(&clipperDiodes, minimumFeedbackResistance, legResistance, legCapacitance, feedbackCapacitance, fs),
      toneLevel(std::make_unique<TS999ToneLevelCircuit>(0.0, sampleRate), 0.001f, 0.01f),
      couplingFilter(couplingCutoff, fs), pendingResistance(minimumFeedbackResistance),
      pendingCapacitance(legCapacitance),
      pendingDiodePair(0), appliedSettings{ minimumFeedbackResistance, legCapacitance, 0 }
{
    inputBuffer.setSampleRate(fs);
    outputStage.setSampleRate(fs);
    presetCouplingFilter();
}

double TS999::driveResistance(float drive) noexcept
{
    const float x = ParameterValue::numberOrZero(drive);
    const float t = x / (5.5f - 4.5f * x);
    return minimumFeedbackResistance + 1000000.0 * (double)t;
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
    couplingFilter.setState(biasVoltage, 0.0, true);
}

void TS999::updateSampleRate(float rate)
{
    fs = (double)rate;
    inputBuffer.setSampleRate(fs);
    clipper.setSampleRate(fs);
    toneLevel.setSampleRate(rate);
    outputStage.setSampleRate(fs);
    couplingFilter.setSampleRate(fs);
}

void TS999::resetState()
{
    applyClipperSettings();
    inputBuffer.reset();
    clipper.reset();
    toneLevel.reset();
    outputStage.reset();
    presetCouplingFilter();
}

__attribute__((always_inline)) inline double TS999::inputBufferSample(double x) noexcept
{
    auto& b = inputBuffer;
    const double u = b.baseFromInput * (x - b.previousInput + b.previousBase) + b.baseFromCurrent * b.i1 + b.baseAtRest;
    const double history = b.emitterHistoryFactor * (b.previousEmitter - b.previousOutput + biasVoltage) - b.G4 * b.i2;
    const double e = b.emitter.solve(u, b.emitterLoad * u - history, b.emitterCurrentFactor, b.emitterLoad);
    const double p = b.R1 * ((b.G1 + b.G2) * u - b.G2 * biasVoltage);
    const double y =
        b.outputAtRest + b.outputFromEmitter * (e - b.previousEmitter + b.previousOutput) + b.outputFromCurrent * b.i2;

    b.i1 = b.Gc1 * ((p - x) - (b.previousBase - b.previousInput)) - b.i1;
    b.i2 = b.Gc2 * ((y - e) - (b.previousOutput - b.previousEmitter)) - b.i2;
    b.previousBase = p;
    b.previousInput = x;
    b.previousEmitter = e;
    b.previousOutput = y;
    return y;
}

__attribute__((always_inline)) inline double TS999::outputStageSample(double v) noexcept
{
    auto& o = outputStage;
    const double history = o.sourceFactor * (o.Gc * o.capacitorVoltage + o.capacitorCurrent);
    const double e = o.emitter.solve(v, o.emitterLoad * v - history, o.emitterCurrentFactor, o.emitterLoad);
    const double y = o.outputFactor * (o.Gc * (e - o.capacitorVoltage) - o.capacitorCurrent);
    const double newCapacitorVoltage = e - y * o.loadFactor;
    o.capacitorCurrent = o.Gc * (newCapacitorVoltage - o.capacitorVoltage) - o.capacitorCurrent;
    o.capacitorVoltage = newCapacitorVoltage;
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

void TS999::processMonoImpl(const double* input, double* output, int numSamples)
{
    applyClipperSettings();
    // The three solves run in series, but each keeps only its own state: the loop gives them successive samples
    // side by side (the input buffer sample i, the clipper i - 1, the output side i - 2), so that their chains of
    // dependent arithmetic overlap instead of each waiting on the one before. Every stage still takes its samples
    // in order, so the output is the same bit for bit.
    double buffered = 0.0, clipped = 0.0;
    for (int i = 0; i < numSamples + 2; ++i)
    {
        const double toClip = buffered, toOutput = clipped;
        if (i < numSamples)
            buffered = couplingFilter.processSample(inputBufferSample(input[i]));
        if (i >= 1 && i <= numSamples)
            clipped = clipper.processSample(toClip);
        if (i >= 2)
            output[i - 2] = outputStageSample(toneLevel.processSample(toOutput) + biasVoltage);
    }
}

} // namespace Vantor
