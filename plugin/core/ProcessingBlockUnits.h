#pragma once

#include "dsp/effects/PeakDetector.h"
#include "dsp/filters/PolyphaseIIROversamplerWrapper.h"
#include "framework/AudioProcessor.h"

class ProcessorUnits;

// The units the processing block runs, by their place in the chain. Delays and
// reverbs 0 and 1 sit before the amp (left and right chain), 2 after the cabinet;
// index 0 of every pair is the left (or only) channel.
struct ProcessingBlockUnits
{
    Vantor::AudioProcessor* tuner = nullptr;
    Vantor::AudioProcessor* noiseGates[2] = {};
    Vantor::AudioProcessor* delays[3] = {};
    Vantor::AudioProcessor* reverbs[3] = {};
    Vantor::PolyphaseIIROversamplerWrapper<double, 1>* oversampler = nullptr;
    Vantor::AudioProcessor* cabinets[2] = {};
    Vantor::PeakDetector<float>* inputMeters[2] = {};
    Vantor::PeakDetector<float>* outputMeters[2] = {};

    static ProcessingBlockUnits of(ProcessorUnits& units);
};
