#include "editor/TunerReadout.h"

#include "plugin/PluginProcessor.h"

TunerReadout readTuner(OrvoSonorumVxAudioProcessor&)
{
    // The tuner unit analyses no pitch yet: no reading, the needle at rest on A.
    return {};
}
