/*
 * Lets a unit that works in T process blocks of the other sample type. Each shape entry hands its
 * channel pointers and a lambda to convertInPieces, which fills the input scratch buffers, has the
 * lambda run the T entry on them and copies the output scratch back. All three shapes share the
 * same scratch buffers, so calls on one unit must not overlap.
 */
#include "framework/SpecializedAudioProcessor.h"

namespace Vantor
{

template <typename T>
SpecializedAudioProcessor<T>::SpecializedAudioProcessor(int numInputs, int numOutputs, float sampleRate)
    : BaseSpecializedAudioProcessor<T>(numInputs, numOutputs, sampleRate)
{
}

template <typename T>
template <int numIn, int numOut, typename Run>
void SpecializedAudioProcessor<T>::convertInPieces(const Other* const (&inputs)[numIn], Other* const (&outputs)[numOut],
                                                   int numSamples, Run run)
{
    const int capacity = this->getScratchCapacity();
    // Besides giving silence, this keeps the loop below finite: with a capacity of 0, start would
    // never advance.
    if (capacity == 0 || this->getNumInputScratchBuffers() < numIn || this->getNumOutputScratchBuffers() < numOut)
    {
        for (Other* output : outputs)
            for (int i = 0; i < numSamples; ++i)
                output[i] = static_cast<Other>(0);
        return;
    }

    // With a capacity of 512, a block of 1200 samples runs as 512, 512 and 176.
    for (int start = 0; start < numSamples; start += capacity)
    {
        const int length = numSamples - start < capacity ? numSamples - start : capacity;
        // All inputs of a piece are read before any output is written, so an output may be the
        // same buffer as an input, even that of the other channel.
        for (int channel = 0; channel < numIn; ++channel)
        {
            T* scratch = this->getInputScratchBuffer(channel);
            for (int i = 0; i < length; ++i)
                scratch[i] = static_cast<T>(inputs[channel][start + i]);
        }
        run(length);
        for (int channel = 0; channel < numOut; ++channel)
        {
            const T* scratch = this->getOutputScratchBuffer(channel);
            for (int i = 0; i < length; ++i)
                outputs[channel][start + i] = static_cast<Other>(scratch[i]);
        }
    }
}

template <typename T>
void SpecializedAudioProcessor<T>::processMono(const Other* input, Other* output, int numSamples)
{
    // The entry is looked up inside the lambda, so once for each piece rather than once for the
    // block.
    convertInPieces<1, 1>({ input }, { output }, numSamples,
                          [this](int length)
                          {
                              (this->*this->template processEntries<T>().mono)(this->getInputScratchBuffer(0),
                                                                               this->getOutputScratchBuffer(0), length);
                          });
}

template <typename T>
void SpecializedAudioProcessor<T>::processMonoToStereo(const Other* input, Other* outputLeft, Other* outputRight,
                                                       int numSamples)
{
    convertInPieces<1, 2>({ input }, { outputLeft, outputRight }, numSamples,
                          [this](int length)
                          {
                              (this->*this->template processEntries<T>().monoToStereo)(
                                  this->getInputScratchBuffer(0), this->getOutputScratchBuffer(0),
                                  this->getOutputScratchBuffer(1), length);
                          });
}

template <typename T>
void SpecializedAudioProcessor<T>::processStereo(const Other* inputLeft, const Other* inputRight, Other* outputLeft,
                                                 Other* outputRight, int numSamples)
{
    convertInPieces<2, 2>({ inputLeft, inputRight }, { outputLeft, outputRight }, numSamples,
                          [this](int length)
                          {
                              (this->*this->template processEntries<T>().stereo)(
                                  this->getInputScratchBuffer(0), this->getInputScratchBuffer(1),
                                  this->getOutputScratchBuffer(0), this->getOutputScratchBuffer(1), length);
                          });
}

// These must follow the member definitions, since an explicit instantiation emits only members
// already defined at that point.
template class SpecializedAudioProcessor<float>;
template class SpecializedAudioProcessor<double>;

} // namespace Vantor
