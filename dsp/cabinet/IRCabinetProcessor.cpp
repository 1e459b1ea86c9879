/*
 * Runs a mono block through the cabinet chain, working in the output array after the resonance
 * filter has written to its own buffer. Setup calls size that buffer and the delay lines
 * beforehand, so updateBlockSize has to come before the first audible block. Levels and the
 * resonance amount are read once per block, which holds them constant within it.
 */
#include "dsp/cabinet/IRCabinetProcessor.h"

#include "dsp/effects/SampleCount.h"

#include <memory>

namespace Vantor
{

namespace
{
constexpr float delayFadeMilliseconds = 10.0f;

// 10 ms in whole samples, as the delay lines are built.
int tenMilliseconds(float sampleRate)
{
    return sampleRate >= 1.0f ? static_cast<int>(sampleRate) / 100 : 0;
}
} // namespace

template <typename T, int numChannels>
IRCabinetProcessor<T, numChannels>::IRCabinetProcessor(float sampleRate, float responseFadeMilliseconds)
    : SpecializedAudioProcessor<T>(1, 1, sampleRate),
      resonance(std::make_unique<SpeakerResonanceFilter<T>>(sampleRate)),
      convolver(responseFadeMilliseconds, sampleRate), highPass(sampleRate, 10.0f, VicanekFilter<double>::highPass),
      lowPass(sampleRate, 22000.0f, VicanekFilter<double>::lowPass),
      delayStage(std::make_unique<DelayMixer>(sampleRate, tenMilliseconds(sampleRate)),
                 std::make_unique<DelayMixer>(sampleRate, tenMilliseconds(sampleRate)), delayFadeMilliseconds, 0)
{
    // Both ways of setting a delay are crossfaded, while the mix is not registered for fading.
    delayStage.addCrossfadedParameter(DelayMixer::DelayTime);
    delayStage.addCrossfadedParameter(DelayMixer::DelaySamples);
    delayStage.setParameter(DelayMixer::Mix, 0.0f);
    makeRoomForLongestDelay();
}

template <typename T, int numChannels>
IRCabinetProcessor<T, numChannels>::~IRCabinetProcessor() = default;

template <typename T, int numChannels>
void IRCabinetProcessor<T, numChannels>::makeRoomForLongestDelay()
{
    // Uses the delay stage's own rate, so the stage must already have the new one when this is
    // called. Both lines grow because either can be the current one after a fade.
    const int longest = samplesForMilliseconds(longestDelayMilliseconds, delayStage.getCurrent().getSampleRate());
    delayStage.getCurrent().ensureCapacity(longest);
    delayStage.getNext().ensureCapacity(longest);
}

template <typename T, int numChannels>
void IRCabinetProcessor<T, numChannels>::updateSampleRate(float rate)
{
    highPass.setSampleRate(rate);
    lowPass.setSampleRate(rate);
    resonance.setSampleRate(rate);
    delayStage.setSampleRate(rate);
    makeRoomForLongestDelay();
    convolver.setSampleRate(rate);
}

template <typename T, int numChannels>
void IRCabinetProcessor<T, numChannels>::updateBlockSize(int blockSize)
{
    convolver.setBlockSize(blockSize);
    // The buffer grows to a power of two, 512 for a block of 480, and a smaller block size later
    // leaves it as it is.
    int capacity = 1;
    while (capacity < blockSize && capacity < (1 << 30))
        capacity *= 2;
    if (resonanceBuffer.size() < blockSize)
    {
        resonanceBuffer.resize(0);
        resonanceBuffer.resize(capacity);
    }
    delayStage.setBlockSize(blockSize);
}

// The levels and the resonance amount are settings rather than history and stay as they are.
template <typename T, int numChannels>
void IRCabinetProcessor<T, numChannels>::resetState()
{
    resonance.reset();
    convolver.clearHistory();
    delayStage.reset();
    highPass.reset();
    lowPass.reset();
}

template <typename T, int numChannels>
void IRCabinetProcessor<T, numChannels>::processMonoImpl(const T* input, T* output, int numSamples)
{
    if (numSamples < 1 || numSamples > resonanceBuffer.size())
    {
        // Not prepared for this block: nothing sensible to play.
        for (int i = 0; i < numSamples; ++i)
            output[i] = static_cast<T>(0);
        return;
    }
    // New filter frequencies are taken here, ahead of the sample loop that uses them.
    highPass.takeNewest();
    lowPass.takeNewest();

    // The separate buffer keeps the dry input intact for the mix, even when input and output are
    // the same array. An amount of 0.25 gives 0.75 of the input plus 0.25 of the filtered signal.
    T* const coloured = resonanceBuffer.getData();
    resonance.processBlock(input, coloured, numSamples);
    const T amount = resonanceAmount;
    for (int i = 0; i < numSamples; ++i)
        output[i] = (static_cast<T>(1) - amount) * input[i] + amount * coloured[i];

    delayStage.process(output, output, numSamples);

    // This level is applied before the convolution, so a change affects new input while the
    // ringing of earlier input keeps its old level. The output level below scales both.
    const T preLevel = preConvolutionLevel;
    for (int i = 0; i < numSamples; ++i)
        output[i] *= preLevel;

    convolver.process(output, output, numSamples);

    const T postLevel = outputLevel;
    for (int i = 0; i < numSamples; ++i)
    {
        // Both filters run in double precision, and the sample is narrowed only after the second.
        const double filtered = lowPass.processSample(highPass.processSample(static_cast<double>(output[i])));
        output[i] = static_cast<T>(filtered) * postLevel;
    }
}

template class IRCabinetProcessor<float, 1>;

} // namespace Vantor
