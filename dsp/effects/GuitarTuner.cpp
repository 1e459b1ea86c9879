/*
 * Feeds the first input channel to a pitch tracker and hands the sound on unchanged or as zeros.
 * Status and Mute fold into one processing state, which decides between the render methods that
 * copy and the muted ones that clear; both kinds run the tracker. A reading is taken separately,
 * with its other fields derived from one frequency.
 */
#include "dsp/effects/GuitarTuner.h"

#include <algorithm>

namespace Vantor
{

namespace
{
const UnitParameterDefinition tunerParameters[] = {
    { "Status", 1.0f, 0.0f, 1.0f },
    { "Mute", 0.0f, 0.0f, 1.0f },
    { "Sensitivity", 0.5f, 200.0f, 800.0f },
};

// Positions in tunerParameters, so the order must follow the table.
enum Parameter
{
    status,
    mute
};

bool isOn(float value)
{
    return value >= 0.5f;
}

// Processing may run in place.
void copy(const double* input, double* output, int numSamples)
{
    if (input != output)
        std::copy(input, input + numSamples, output);
}
} // namespace

GuitarTuner::GuitarTuner(const String& name, float sampleRate)
    : EffectUnit<double>(name, tunerParameters, 2, 2, sampleRate),
      tuner(detectionMethod, windowLength, sampleRate, hopLength, referenceFrequency)
{
    sendAllParameters();
}

void GuitarTuner::getReading(Reading& reading) const
{
    // Taken once: the audio thread may move on between the calls, and all four fields must
    // describe the same frequency.
    const double f = tuner.getFrequency();
    reading.tuning = tuner.getTuning(f);
    reading.frequency = f;
    reading.noteIndex = tuner.getNoteIndex(f);
    reading.noteInOctave = Tuner<double>::noteInOctave(reading.noteIndex);
}

void GuitarTuner::updateSampleRate(float rate)
{
    tuner.setSampleRate(rate);
}

void GuitarTuner::resetState()
{
    tuner.reset();
}

void GuitarTuner::parameterChanged(int index, float)
{
    // Both values are read again whichever changed, since Status outranks Mute: with Status 0 and
    // Mute 1 the unit is bypassed, and raising Status to 1 then gives Muted.
    if (index != status && index != mute)
        return;
    // A NaN counts as 0: off, not muted.
    if (!isOn(getParameterValue(status)))
        setProcessingState(Bypassed);
    else
        setProcessingState(isOn(getParameterValue(mute)) ? Muted : Active);
}

void GuitarTuner::renderMono(const double* input, double* output, int numSamples)
{
    tuner.process(input, numSamples);
    copy(input, output, numSamples);
}

void GuitarTuner::renderStereo(const double* inputLeft, const double* inputRight, double* outputLeft,
                               double* outputRight, int numSamples)
{
    tuner.process(inputLeft, numSamples);
    copy(inputLeft, outputLeft, numSamples);
    copy(inputRight, outputRight, numSamples);
}

void GuitarTuner::processMonoMuted(const double* input, double* output, int numSamples)
{
    // Before the fill: in place, clearing the output would erase the samples to analyse.
    tuner.process(input, numSamples);
    std::fill(output, output + numSamples, 0.0);
}

void GuitarTuner::processStereoMuted(const double* inputLeft, const double*, double* outputLeft, double* outputRight,
                                     int numSamples)
{
    tuner.process(inputLeft, numSamples);
    std::fill(outputLeft, outputLeft + numSamples, 0.0);
    std::fill(outputRight, outputRight + numSamples, 0.0);
}

} // namespace Vantor
