#pragma once

#include "dsp/amps/AmpSimulator.h"
#include "dsp/cabinet/CabSimulator.h"
#include "dsp/effects/GuitarTuner.h"
#include "dsp/effects/LongPlateReverb.h"
#include "dsp/effects/NoiseGate.h"
#include "dsp/effects/PeakDetector.h"
#include "dsp/effects/PingPongDelayEffect.h"
#include "dsp/filters/PolyphaseIIROversamplerWrapper.h"
#include "plugin/core/ProcessorUnitHandles.h"

// Every processing unit of the processor, built for 44100 Hz in chain order: the
// tuner, the two noise gates, the three delays and reverbs (two before the amp, one
// after the cabinet), the oversampler that owns the two amp simulators, the four
// level meters and the two cabinets. The constructor also narrows the ranges the
// processor's parameters address (gate threshold in dB, delay time up to 2 s, reverb
// wet level), fixes the unit values no parameter reaches and gives the cabinets a 10 ms
// switch fade.
//
// The delays' lines and the reverbs' networks keep their samples in one storage per kind,
// with room for the two instances before the amp, which the dual routing runs together. The
// instance after the cabinet sounds with them only while the position switch fades: it takes
// what is free and otherwise waits, heard as bypassed, for what they give back once faded out,
// and the other way round. A delay running mono holds one line, the stereo one two.
class ProcessorUnits
{
public:
    static constexpr float initialSampleRate = 44100.0f;

    ProcessorUnits();

    // Every unit (the amp simulators through the oversampler) and the meters at the
    // host's rate and largest block.

    ProcessorUnitHandles getHandles();
    AmpSimulator& getAmpSimulator(int index);

    Vantor::GuitarTuner tuner;
    Vantor::NoiseGate noiseGateLeft;
    Vantor::NoiseGate noiseGateRight;
    // One line per set: the two mono delays before the amp, or the stereo one after the cabinet.
    Vantor::LineStorage<double> delayLines{ 2 };
    // Both networks of a reverb per set.
    Vantor::LineStorage<float> reverbNetworks{ 2 };
    Vantor::PingPongDelayEffect<double> delays[3];
    Vantor::LongPlateReverb reverbs[3];
    Vantor::PolyphaseIIROversamplerWrapper<double, 1> oversampler;
    Vantor::PeakDetector<float> inputMeterLeft;
    Vantor::PeakDetector<float> inputMeterRight;
    Vantor::PeakDetector<float> outputMeterLeft;
    Vantor::PeakDetector<float> outputMeterRight;
    CabSimulator cabinetLeft;
    CabSimulator cabinetRight;

private:
    void createAmpSimulators();
    void setUnitRanges();
};

// The oversampler's three 2x stages: (transition band, attenuation in dB, coefficients per path).
const Vantor::Array<Vantor::PolyphaseIIRPrototype<double>>& getOversamplerPrototypes();
