/*
 * Has the processor's tuner fill a local reading, then narrows its tuning to float.
 */
#include "editor/TunerReadout.h"

#include "plugin/PluginProcessor.h"

TunerReadout readTuner(OrvoSonorumVxAudioProcessor& processor)
{
    Vantor::GuitarTuner::Reading reading;
    processor.getUnits().tuner.getReading(reading);
    return { static_cast<float>(reading.tuning), reading.noteInOctave };
}
