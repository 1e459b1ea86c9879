/*
 * Mixes a signal with its convolution by decaying velvet noise. Level changes only store a value,
 * which the next block reads; preparing for a rate or block size rebuilds or splits the response
 * and is kept apart from processing.
 */
#include "dsp/cabinet/VelvetNoiseReverbProcessor.h"

#include "dsp/effects/UnitParameterDefinition.h"

#include <algorithm>

namespace Vantor
{

namespace
{
const UnitParameterDefinition lateParameters[] = {
    { "Status", 1.0f, 0.0f, 1.0f },
    { "Dry Level", 1.0f, 0.0f, 1.0f },
    { "Wet Level", 0.5f, 0.0f, 1.0f },
};
constexpr int initialScratchLength = 512;
} // namespace

template <typename T>
VelvetNoiseReverbProcessor<T>::VelvetNoiseReverbProcessor(const String& name, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<T>(name, numParameters, 1, 1, sampleRate), velvetNoise(sampleRate),
      dry(initialScratchLength)
{
    velvetNoise.decay = 0.23f;
    // The member already built a response without decay in its own constructor, so the new setting
    // needs a second build.
    velvetNoise.generate();
    defineParameters(*this, lateParameters);
    this->sendAllParameters();
}

template <typename T>
void VelvetNoiseReverbProcessor<T>::updateSampleRate(float rate)
{
    velvetNoise.setSampleRate(rate);
}

template <typename T>
void VelvetNoiseReverbProcessor<T>::updateBlockSize(int blockSize)
{
    velvetNoise.setBlockSize(blockSize);
    // The buffer only grows; a smaller block size keeps the larger one.
    if (dry.size() < blockSize)
    {
        dry.resize(0);
        dry.resize(blockSize);
    }
}

template <typename T>
void VelvetNoiseReverbProcessor<T>::processMonoImpl(const T* input, T* output, int numSamples)
{
    // Each level is read once, so a change from another thread cannot split a block.
    const T dryGain = dryLevel;
    const T wetGain = wetLevel;
    // A block longer than the prepared one goes in pieces the scratch buffer holds.
    for (int start = 0; start < numSamples; start += dry.size())
    {
        // With a scratch buffer of 512, a block of 1200 goes as 512, 512 and 176.
        const int count = std::min(dry.size(), numSamples - start);
        T* const scratch = dry.getData();
        // The dry signal is saved before the convolver writes, so the mix also holds when input
        // and output are the same buffer.
        std::copy(input + start, input + start + count, scratch);
        velvetNoise.process(input + start, output + start, count);
        for (int i = 0; i < count; ++i)
            output[start + i] = wetGain * output[start + i] + dryGain * scratch[i];
    }
}

template <typename T>
void VelvetNoiseReverbProcessor<T>::parameterChanged(int index, float value)
{
    switch (index)
    {
        case Status:
            this->setProcessingState(value >= 0.5f ? AudioProcessor::Active : AudioProcessor::Bypassed);
            break;
        case DryLevel:
            dryLevel = value;
            break;
        case WetLevel:
            wetLevel = value;
            break;
        default:
            break;
    }
}

template class VelvetNoiseReverbProcessor<float>;

} // namespace Vantor
