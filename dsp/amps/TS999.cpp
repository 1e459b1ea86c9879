#include "dsp/amps/TS999.h"

#include "dsp/amps/ParameterValue.h"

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

// Emitter voltage of an emitter follower: f(e) = Is a (E - 1) - b e + c with E = exp(k (base - e)).
double solveEmitter(double base, double start, double a, double b, double c) noexcept
{
    double e = start;
    for (int step = 0; step < maxNewtonSteps; ++step)
    {
        const double E = std::exp(inverseThermalVoltage * (base - e));
        const double f = transistorSaturationCurrent * a * (E - 1.0) - b * e + c;
        const double slope = -inverseThermalVoltage * transistorSaturationCurrent * a * E - b;
        const double delta = f / slope;
        e -= delta;
        if (std::abs(delta) <= 1e-6)
            break;
    }
    return e;
}
// Both followers rest where the emitter current equals the current into the 10k emitter resistor.
double solveRestingEmitterVoltage() noexcept
{
    constexpr double emitterConductance = 1.0 / 10000.0;
    return solveEmitter(4.5, 3.86075, 1.0, emitterConductance, 0.0);
}
} // namespace

double TS999::restingEmitterVoltage() noexcept
{
    static const double voltage = solveRestingEmitterVoltage();
    return voltage;
}

void TS999::InputBuffer::setSampleRate(double rate) noexcept
{
    Gc1 = 2.0 * rate * C1;
    Gc2 = 2.0 * rate * C2;
    baseDenominator = Gc1 * G2 + G2 * G1 + Gc1 * G1;
    emitterLoad = G3 * G4 + Gc2 * G3 + Gc2 * G4;
    diodeFactor = G4 + Gc2;
}

void TS999::InputBuffer::reset() noexcept
{
    previousBase = biasVoltage;
    previousEmitter = restingEmitterVoltage();
    previousInput = 0.0;
    previousOutput = biasVoltage;
    i1 = i2 = 0.0;
}

void TS999::OutputStage::setSampleRate(double rate) noexcept
{
    Gc = 2.0 * rate * C;
    D = Gc * GL + Gs * GL + Gc * Gs;
    emitterLoad = GE * D + GL * Gs * Gc;
    sourceFactor = GL * Gs;
}

void TS999::OutputStage::reset() noexcept
{
    capacitorVoltage = restingEmitterVoltage();
    capacitorCurrent = 0.0;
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

double TS999::processInputBuffer(double x) noexcept
{
    auto& b = inputBuffer;
    const double u =
        (b.Gc1 * b.G1 * (x - b.previousInput + b.previousBase) + b.G1 * b.i1 + biasVoltage * b.G2 * (b.Gc1 + b.G1)) /
        b.baseDenominator;
    // A cubic fit of the emitter voltage, taken as given and only a starting point: Newton refines it to 1 uV.
    const double start = ((-0.001072 * u + 0.01882) * u + 0.8821) * u - 0.3925;
    const double e = solveEmitter(u, start, b.diodeFactor, b.emitterLoad,
                                  b.Gc2 * b.G4 * (b.previousEmitter - b.previousOutput + biasVoltage) - b.G4 * b.i2);
    const double p = b.R1 * ((b.G1 + b.G2) * u - b.G2 * biasVoltage);
    const double y = (biasVoltage * b.G4 + b.Gc2 * (e - b.previousEmitter + b.previousOutput) + b.i2) / (b.Gc2 + b.G4);

    b.i1 = b.Gc1 * ((p - x) - (b.previousBase - b.previousInput)) - b.i1;
    b.i2 = b.Gc2 * ((y - e) - (b.previousOutput - b.previousEmitter)) - b.i2;
    b.previousBase = p;
    b.previousInput = x;
    b.previousEmitter = e;
    b.previousOutput = y;
    return y;
}

double TS999::processOutputStage(double v) noexcept
{
    auto& o = outputStage;
    // A cubic fit of the emitter voltage, taken as given and only a starting point: Newton refines it to 1 uV.
    const double start = ((-0.001114 * v + 0.01836) * v + 0.8893) * v - 0.4114;
    const double e =
        solveEmitter(v, start, o.D, o.emitterLoad, o.sourceFactor * (o.Gc * o.capacitorVoltage + o.capacitorCurrent));
    const double y = o.Gs * (o.Gc * (e - o.capacitorVoltage) - o.capacitorCurrent) / o.D;
    const double newCapacitorVoltage = e - y * (1.0 + o.GL / o.Gs);
    o.capacitorCurrent = o.Gc * (newCapacitorVoltage - o.capacitorVoltage) - o.capacitorCurrent;
    o.capacitorVoltage = newCapacitorVoltage;
    return y;
}

void TS999::processMonoImpl(const double* input, double* output, int numSamples)
{
    applyClipperSettings();
    for (int i = 0; i < numSamples; ++i)
    {
        const double buffered = couplingFilter.processSample(processInputBuffer(input[i]));
        const double clipped = clipper.processSample(buffered);
        output[i] = processOutputStage(toneLevel.processSample(clipped) + biasVoltage);
    }
}

} // namespace Vantor
