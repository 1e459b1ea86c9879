/*
 * Builds the processing units at the initial rate, sets the ranges and values that the processor
 * relies on, and hands out pointers to them by role. The constructor first creates the units, then
 * puts the amp simulators into the oversampler, and then adjusts the gates, delays, reverbs and
 * cabinets. The delays share one line storage and the reverbs another, while the oversampler owns
 * the amp simulators. getHandles collects pointers to all of these units except the meters and the
 * oversampler itself.
 */
#include "plugin/core/ProcessorUnits.h"

namespace
{
constexpr float rate = ProcessorUnits::initialSampleRate;
constexpr float meterReleaseMs = 500.0f;
// The cabinet switched on or off while audio plays fades over this time instead of jumping.
constexpr float cabinetSwitchFadeMs = 10.0f;

Vantor::ParameterRange linear(float min, float max)
{
    Vantor::ParameterRange range;
    range.min = min;
    range.max = max;
    return range;
}

// The delay is given a pointer to the shared storage, so the storage has to outlive it. The class
// declares the storage before the delays, which means it is built first and destroyed last.
Vantor::PingPongDelayEffect<double> makeDelay(Vantor::LineStorage<double>& lines)
{
    return Vantor::PingPongDelayEffect<double>("Ping Pong Delay", 8, 0.01f, 1000.0f, rate, &lines);
}

Vantor::LongPlateReverb makeReverb(Vantor::LineStorage<float>& networks)
{
    return Vantor::LongPlateReverb("Long Plate Reverb", rate, &networks);
}

namespace GateParameter
{
// These are positions in the unit's own parameter list, not processor parameter indices.
enum
{
    threshold = 1,
    attack = 2,
    decay = 3
};
} // namespace GateParameter
namespace DelayParameter
{
enum
{
    status = 0,
    delayTime = 1
};
} // namespace DelayParameter
namespace ReverbParameter
{
enum
{
    status = 0,
    dryLevel = 1,
    wetLevel = 2,
    bandwidth = 5
};
} // namespace ReverbParameter
} // namespace

// A narrower transition band takes more coefficients: 0.01 uses 8, while 0.05 manages with 2.
const Vantor::Array<Vantor::PolyphaseIIRPrototype<double>>& getOversamplerPrototypes()
{
    static const Vantor::Array<Vantor::PolyphaseIIRPrototype<double>> prototypes{ { 0.01, 0.0, 8 },
                                                                                  { 0.025, 0.0, 4 },
                                                                                  { 0.05, 0.0, 2 } };
    return prototypes;
}

ProcessorUnits::ProcessorUnits()
    : tuner("Guitar Tuner", rate), noiseGateLeft("Noise Gate", rate),
      noiseGateRight("Noise Gate", rate), delays{ makeDelay(delayLines), makeDelay(delayLines), makeDelay(delayLines) },
      reverbs{ makeReverb(reverbNetworks), makeReverb(reverbNetworks), makeReverb(reverbNetworks) },
      oversampler(getOversamplerPrototypes(), rate), inputMeterLeft(rate, meterReleaseMs),
      inputMeterRight(rate, meterReleaseMs), outputMeterLeft(rate, meterReleaseMs),
      outputMeterRight(rate, meterReleaseMs), cabinetLeft(rate), cabinetRight(rate)
{
    createAmpSimulators();
    setUnitRanges();
    for (CabSimulator* cabinet : { &cabinetLeft, &cabinetRight })
        cabinet->setSwitchFade(cabinetSwitchFadeMs);
}

// Needs the oversampler to be built already, since both the rate and the owning list come from it.
void ProcessorUnits::createAmpSimulators()
{
    // The amp simulators run inside the oversampler, at its innermost rate.
    for (int i = 0; i < ProcessorUnitHandles::numAmpSimulators; ++i)
    {
        auto* amp = new AmpSimulator(rate);
        // Three 2x stages make a factor of 8, so 44100 Hz outside becomes 352800 Hz for the amps.
        amp->setSampleRate(oversampler.getSampleRate() * static_cast<float>(oversampler.getOversamplingFactor()));
        oversampler.getProcessors().add(amp);
    }
}

void ProcessorUnits::setUnitRanges()
{
    // Both gates get identical settings because one binding drives them both.
    for (Vantor::NoiseGate* gate : { &noiseGateLeft, &noiseGateRight })
    {
        gate->setParameterRange(GateParameter::threshold, linear(-90.0f, 0.0f));
        // This value is a position within the range, not decibels: 0 is the bottom, -90 dB.
        gate->setParameterValue(GateParameter::threshold, 0.0f);
        gate->setParameterRange(GateParameter::attack, linear(0.01f, 50.0f));
        // A plain value is given in the range's own units, so the range is set first. In 0.01 to
        // 50, a plain 5 lies about 0.0998 of the way up.
        gate->setParameterPlainValue(GateParameter::attack, 5.0f);
        gate->setParameterRange(GateParameter::decay, linear(1.0f, 200.0f));
        gate->setParameterPlainValue(GateParameter::decay, 10.0f);
        // The values set above are the unit's starting state and should not count as an edit.
        gate->markAsSaved();
    }
    for (auto& delay : delays)
    {
        delay.setParameterRange(DelayParameter::delayTime, linear(1.0f, 2000.0f));
        delay.setParameterDefaultValue(DelayParameter::status, 0.0f);
    }
    for (auto& reverb : reverbs)
    {
        // Full wet level on the processor's side is therefore a plain gain of 0.5.
        reverb.setParameterRange(ReverbParameter::wetLevel, linear(0.0f, 0.5f));
        reverb.setParameterRange(ReverbParameter::dryLevel, linear(0.0f, 1.5f));
        reverb.setParameterValue(ReverbParameter::status, 0.0f);
        reverb.setParameterValue(ReverbParameter::bandwidth, 0.75f);
        // The top of the new range: a plain dry gain of 1.5.
        reverb.setParameterValue(ReverbParameter::dryLevel, 1.0f);
        reverb.markAsSaved();
    }
}

// The cast is unchecked and relies on createAmpSimulators having filled the list with AmpSimulator
// objects. Valid indices are 0 and 1, in the order they were added.
AmpSimulator& ProcessorUnits::getAmpSimulator(int index)
{
    return static_cast<AmpSimulator&>(*oversampler.getProcessors()[index]);
}

// The handles own nothing and point into this object, so they must not be used after it is gone.
// In the gate and cabinet pairs, index 0 is left and 1 is right.
ProcessorUnitHandles ProcessorUnits::getHandles()
{
    ProcessorUnitHandles handles;
    handles.tuner = UnitHandle::of(tuner);
    handles.noiseGates[0] = UnitHandle::of(noiseGateLeft);
    handles.noiseGates[1] = UnitHandle::of(noiseGateRight);
    for (int i = 0; i < ProcessorUnitHandles::numEffectInstances; ++i)
    {
        handles.delays[i] = UnitHandle::of(delays[i]);
        handles.reverbs[i] = UnitHandle::of(reverbs[i]);
    }
    for (int i = 0; i < ProcessorUnitHandles::numAmpSimulators; ++i)
        handles.ampSimulators[i] = &getAmpSimulator(i);
    handles.cabinets[0] = UnitHandle::of(cabinetLeft);
    handles.cabinets[1] = UnitHandle::of(cabinetRight);
    handles.cabinetSimulators[0] = &cabinetLeft;
    handles.cabinetSimulators[1] = &cabinetRight;
    return handles;
}
