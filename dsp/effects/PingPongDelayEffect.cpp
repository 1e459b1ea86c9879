/*
 * Renders a block sample by sample through one or two delay lines with feedback, then mixes the
 * echoes with the dry input. Each form first applies pending changes and then reads the feedback,
 * wet and dry gains once, so these three hold for the whole block. Within a sample the order is
 * read, write, advance, output.
 */
#include "dsp/effects/PingPongDelayEffect.h"

namespace Vantor
{

// Each sample: both echoes are read before either line is written, so input and output may be
// the same array.
template <typename T>
void PingPongDelayEffect<T>::renderMono(const T* input, T* output, int numSamples)
{
    this->applyPendingChanges();
    const T feedback = this->feedbackGain(), wet = this->wetGain(), dry = this->dryGain();
    for (int i = 0; i < numSamples; ++i)
    {
        const T x = input[i];
        const T left = this->readEcho(0);
        this->writeLine(0, this->inputGain() * x + feedback * left);
        this->advanceSample();
        output[i] = wet * left + dry * x;
    }
}

template <typename T>
void PingPongDelayEffect<T>::renderMonoToStereo(const T* input, T* outputLeft, T* outputRight, int numSamples)
{
    this->applyPendingChanges();
    const T feedback = this->feedbackGain(), wet = this->wetGain(), dry = this->dryGain();
    for (int i = 0; i < numSamples; ++i)
    {
        const T x = input[i];
        const T left = this->readEcho(0), right = this->readEcho(1);
        this->writeLine(0, this->inputGain() * x + feedback * right);
        this->writeLine(1, feedback * left);
        this->advanceSample();
        outputLeft[i] = wet * left + dry * x;
        outputRight[i] = wet * right + dry * x;
    }
}

template <typename T>
void PingPongDelayEffect<T>::renderStereo(const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight,
                                          int numSamples)
{
    this->applyPendingChanges();
    const T feedback = this->feedbackGain(), wet = this->wetGain(), dry = this->dryGain();
    for (int i = 0; i < numSamples; ++i)
    {
        const T a = inputLeft[i], b = inputRight[i];
        const T left = this->readEcho(0), right = this->readEcho(1);
        // Read once per sample, so that both lines take their input at the same gain.
        const T gain = this->inputGain();
        this->writeLine(0, gain * a + feedback * right);
        this->writeLine(1, gain * b + feedback * left);
        this->advanceSample();
        outputLeft[i] = wet * left + dry * a;
        outputRight[i] = wet * right + dry * b;
    }
}

template class PingPongDelayEffect<double>;

} // namespace Vantor
