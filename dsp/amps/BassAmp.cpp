/*
 * Builds the bass amp's chain of valve stages and filters and runs blocks through it. Knob values
 * arrive in knobChanged, which either queues them for a factorized network or stores them in
 * atomics. Each block on the circuit path first redesigns the filters whose setting has changed,
 * then takes one snapshot of the remaining values and works through the stages in place in the
 * output buffer. The constructor follows the same route once, so that the circuit settles with its
 * default settings.
 */
#include "dsp/amps/BassAmp.h"

#include "dsp/valves/ValveConstants.h"

#include <algorithm>

namespace Vantor
{

namespace
{
constexpr int circuitPath = 0;
constexpr int plateOutput = 0, cathodeOutput = 1;

// Fixed gains of the chain: into the cathodyne, into the power stage (two factors, applied in turn)
// and after it.
constexpr double cathodyneDrive = 1.5;
constexpr double powerStageDrive = 0.025, powerStageDriveScale = 0.25;
constexpr double powerStageGain = 4.0;

// "Ch1 Ultra Low" position 2: +3 dB at 50 Hz.
constexpr float ultraLowBoost = 1.4125376f;

CoupledTriodeCircuit inputStageCircuit()
{
    CoupledTriodeCircuit c;
    c.gainStage.supplyVoltage = 367.0;
    c.gainStage.gridResistance = 50e3;
    c.gainStage.plateResistance = 220e3;
    c.gainStage.cathodeResistance = 3.3e3;
    c.gainStage.plateLoadResistance = 10e6;
    c.follower.supplyVoltage = 367.0;
    c.follower.gridResistance = 220e3;
    c.follower.cathodeResistance = 47e3;
    c.follower.cathodeLoadResistance = 100e3;
    return c;
}

// The tone stack is built on this stage's output resistance, so a change to these values can shift
// the stack's response as well as the triode's.
TriodeCircuit triodeStageCircuit()
{
    TriodeCircuit c;
    c.supplyVoltage = 367.0;
    c.gridResistance = 300e3;
    c.plateResistance = 47e3;
    c.cathodeResistance = 1.5e3;
    c.plateLoadResistance = 500e3;
    c.couplingCapacitance = 1e-6;
    return c;
}

// The chain takes the cathode output, loaded with 100 kilohms; the plate and junction loads are a
// hundred times larger at 10 megohms.
CathodyneCircuit cathodyneCircuit()
{
    CathodyneCircuit c;
    c.supplyVoltage = 267.0;
    c.gridResistance = 100e3;
    c.gridLeakResistance = 1e6;
    c.plateResistance = 100.0;
    c.biasResistance = 1e3;
    c.cathodeResistance = 47e3;
    c.cathodeLoadResistance = 100e3;
    c.junctionLoadResistance = 10e6;
    c.plateLoadResistance = 10e6;
    return c;
}

AmpModelFrame::ModelSpec modelSpec()
{
    PentodeCircuit tube;
    tube.plateSupplyVoltage = 463.0;
    tube.screenSupplyVoltage = 460.0;
    tube.gridResistance = 47e3;
    tube.screenResistance = 22.0;
    tube.plateResistance = 2.2e3;
    tube.cathodeResistance = 1.0;

    return { 0.001, circuitPath, BassAmp::channel, { tube, 1 } };
}

// Exactly 0.5 counts as on; a NaN fails the comparison and counts as off.
bool isOn(float v) noexcept
{
    return v >= 0.5f;
}

// The conversion comes before the clamp because std::clamp hands a NaN back unchanged.
float unitRange(float v) noexcept
{
    return std::clamp(ParameterValue::numberOrZero(v), 0.0f, 1.0f);
}
} // namespace

// Members initialise in the order the class declares them, and the interstage and tone stack each
// ask the stage before them for its output resistance. Those stages must therefore stay declared
// ahead of the networks they feed.
BassAmp::BassAmp(const String& name, float sampleRate)
    : AmpModelFrame(name, numParameters, sampleRate, modelSpec()),
      inputFilter(addStage<BassAmpInputFilter>(inputSourceResistance, getSampleRate())),
      inputStage(addStage<CathodeFollowerUnbypassedCathodeInputStage>(&zoelzerKorenTriodeModel, inputStageCircuit(),
                                                                      static_cast<double>(getSampleRate()), true)),
      interstage(addFactorized(
          std::make_unique<BassAmpInterstage>(inputStage.getFollowerOutputResistance(), getSampleRate()))),
      triodeStage(addStage<UnbypassedCathodeTriodeStage>(&zoelzerKorenTriodeModel, triodeStageCircuit(), plateOutput,
                                                         static_cast<double>(getSampleRate()))),
      tonestack(addFactorized(std::make_unique<BassAmpTonestack>(triodeStage.getOutputResistance(), getSampleRate()))),
      midControl(addFactorized(std::make_unique<BassAmpMidControl>(getSampleRate()))),
      cathodyneStage(addStage<CathodyneStage>(&zoelzerKorenTriodeModel, cathodyneCircuit(), cathodeOutput,
                                              static_cast<double>(getSampleRate()))),
      powerAmpFilter(addStage<BassAmpLinearizedPowerAmp>(getSampleRate())),
      ultraLowFilter(
          addStage<PeakingBands>(EqualiserBands{ makePeakBand(getSampleRate(), 50.0f, 0.7f, ultraLowBoost, 1.0f) })),
      modeEqualiser(
          addStage<PeakingBands>(EqualiserBands{ makePeakBand(getSampleRate(), 400.0f, 4.2f, 2.1877615f, 1.0f),
                                                 makePeakBand(getSampleRate(), 1775.0f, 0.8f, 0.35481337f, 1.0f) }))
{
    // The entries follow the order of the Parameter enum, since knobChanged picks its case by
    // index; a new parameter needs the same place in both.
    defineParameters({ { "Status", 1.0f },
                       { "Channel", 0.0f },
                       { "Ch1 Mode", 0.0f },
                       { "Ch1 Gain", 0.5f },
                       { "Ch1 Ultra Low", 0.0f },
                       { "Ch1 Ultra High", 0.0f },
                       { "Ch1 Bass", 0.5f },
                       { "Ch1 Mids", 0.5f },
                       { "Ch1 MidRange", 0.5f },
                       { "Ch1 Treble", 0.5f },
                       { "Ch1 Volume", 0.5f },
                       { "Saturation", 0.5f },
                       { "Balance", 0.5f },
                       { "Bias Main", 0.5f },
                       { "Bias Push", 0.5f },
                       { "Bias Pull", 0.5f },
                       { "Pentodes Type", 0.5f } });
    showBiasInVolts();
    // The defaults must reach the atomics before the pending settings are applied, and both must
    // be done before the circuit settles, or it would settle at other settings.
    sendAllParameters();
    // The designed positions start at 1 for the mode and 2 for the ultra low switch, unlike the
    // defaults of 0, so this first call designs the input filter and flattens the 50 Hz band,
    // which was built with its boost. The balance already matches at 0.5 and leaves the power amp
    // filter as built.
    applyPendingSettings();

    // The second channel has no circuit to settle.
    settleToSteadyState({ circuitPath });
}

BassAmp::~BassAmp() = default;

void BassAmp::PeakingBands::setSampleRate(float rate) noexcept
{
    for (auto& band : bands)
    {
        // The new rate has to be in place before update redesigns the band. The gain is kept, so a
        // boost selected for the 50 Hz band survives a rate change.
        band.sampleRate = rate;
        band.update();
    }
}

void BassAmp::PeakingBands::reset() noexcept
{
    for (auto& band : bands)
        band.reset();
}

// The values are listed in the field order of ChainSettings. With the mode off the triode is
// driven by 2.5 and its output scaled by 0.4, so the product stays 1 and the mode changes how hard
// the triode works rather than the linear level. The 0.45 gain and the voicing equaliser belong
// together: both apply with the mode off.
BassAmp::ChainSettings BassAmp::loadSettings() const noexcept
{
    const bool modeOn = modePosition.load(std::memory_order_relaxed) != 0;
    const double drive = modeOn ? 3.5 : 2.5;
    return { drive,
             1.0 / drive,
             volumeFactor.load(std::memory_order_relaxed),
             ultraHighPosition.load(std::memory_order_relaxed) != 0 ? 1.0 : 1.75,
             ultraLowPosition.load(std::memory_order_relaxed) == 1 ? 0.65 : 1.0,
             modeOn ? 1.0 : 0.45,
             BassAmpSoftLimiter(limiterCeiling.load(std::memory_order_relaxed)),
             !modeOn };
}

// Each setting is compared with the one last designed for, so an unchanged knob costs a comparison
// instead of a filter redesign.
void BassAmp::applyPendingSettings() noexcept
{
    const int modeNow = modePosition.load(std::memory_order_relaxed);
    if (modeNow != designedModePosition)
    {
        inputFilter.setParameter(0, static_cast<float>(modeNow), true);
        designedModePosition = modeNow;
    }
    const int ultraLowNow = ultraLowPosition.load(std::memory_order_relaxed);
    if (ultraLowNow != designedUltraLowPosition)
    {
        auto& band = ultraLowFilter.bands[0];
        // Position 2 alone boosts; 0 and 1 leave the band flat at gain 1. Position 1 instead takes
        // the 0.65 gain in loadSettings.
        band.gain = ultraLowNow == 2 ? ultraLowBoost : 1.0f;
        band.update();
        designedUltraLowPosition = ultraLowNow;
    }
    const float balanceNow = balanceKnob.load(std::memory_order_relaxed);
    if (balanceNow != designedBalance)
    {
        powerAmpFilter.setParameter(0, balanceNow, true);
        designedBalance = balanceNow;
    }
}

void BassAmp::processChain(const double* input, double* output, int numSamples, int path) noexcept
{
    if (path != circuitPath)
    {
        // The second channel has no circuit: the input passes, also between separate buffers.
        if (output != input)
            std::copy(input, input + numSamples, output);
        return;
    }

    applyPendingSettings();
    const ChainSettings s = loadSettings();
    const auto scale = [output, numSamples](double factor)
    {
        for (int i = 0; i < numSamples; ++i)
            output[i] *= factor;
    };
    // This is the one stage that reads the input; from here on the output buffer holds the signal,
    // so both may be the same buffer.
    inputFilter.processBlock(input, output, numSamples);
    inputStage.processBlockTabulated(output, output, numSamples);
    interstage.processBlockAsSamples(output, output, numSamples);
    scale(s.modeDrive);
    triodeStage.processBlockTabulated(output, output, numSamples);
    scale(s.modeDriveInverse);
    tonestack.processBlockAsSamplesThen(midControl, output, output, numSamples);
    scale(cathodyneDrive);
    cathodyneStage.processBlockTabulated(output, output, numSamples);
    // The volume follows the limiter, so it leaves the amount of limiting alone but sets the level
    // that drives the power stage.
    runEachSample(output, output, numSamples, [&s](double v) { return s.limiter(v) * s.volume; });
    powerAmpFilter.processBlock(output, output, numSamples);
    // The two factors make 0.00625; with the gain of 4 after the power stage, the fixed gains
    // around it come to 0.025.
    runEachSample(output, output, numSamples, [](double v) { return v * powerStageDrive * powerStageDriveScale; });
    powerStage().processBlock(output, output, numSamples);
    auto& ultraLow = ultraLowFilter.bands[0];
    // The band runs even when flat, which keeps its state current for the next boost. With both
    // ultra switches and the mode off, the gains after it are 1.75, 1 and 0.45, together 0.7875.
    runEachSample(output, output, numSamples,
                  [&](double v) {
                      return ultraLow.processSample(v * powerStageGain) * s.ultraHighGain * s.ultraLowGain * s.modeGain;
                  });
    if (s.modeEqualiser)
        processFilterCascade(modeEqualiser.bands, output, output, numSamples);
}

// Filters without a factorizer wrapper are not touched here, only their atomics, because the audio
// thread may be running them. Indices without a case, such as the channel and the bias knobs, are
// ignored.
void BassAmp::knobChanged(int index, float value)
{
    switch (index)
    {
        case mode:
            modePosition.store(isOn(value) ? 1 : 0, std::memory_order_relaxed);
            break;
        case gain:
            setFactorizedKnob(interstage, 0, value);
            break;
        // The switch acts in two places: the interstage gets the raw value, the chain a position
        // from 0 to 2. A value of 0.4 gives 1.2, so position 1; 0.7 gives 2.1, so position 2.
        case ultraLow:
            setFactorizedKnob(interstage, 1, value);
            ultraLowPosition.store(ParameterValue::selection(value, 3), std::memory_order_relaxed);
            break;
        case ultraHigh:
            setFactorizedKnob(interstage, 2, value);
            ultraHighPosition.store(isOn(value) ? 1 : 0, std::memory_order_relaxed);
            break;
        case bass:
            setFactorizedKnob(tonestack, 0, value);
            break;
        case mids:
            setFactorizedKnob(midControl, 0, value);
            break;
        case midRange:
            setFactorizedKnob(midControl, 1, value);
            break;
        case treble:
            setFactorizedKnob(tonestack, 1, value);
            break;
        case volume:
            volumeFactor.store(static_cast<double>(unitRange(value)), std::memory_order_relaxed);
            break;
        case saturation:
            // The knob spans ceilings from 0 to 20, so its default of 0.5 gives 10.
            limiterCeiling.store(static_cast<double>(20.0f * unitRange(value)), std::memory_order_relaxed);
            break;
        case balance:
            // A NaN stored here would differ from designedBalance at every comparison and redesign
            // the filter on each block, hence the conversion. Unlike the volume, the value is not
            // clamped here.
            balanceKnob.store(ParameterValue::numberOrZero(value), std::memory_order_relaxed);
            break;
        default:
            break;
    }
}

} // namespace Vantor
