#pragma once

#include "dsp/cabinet/CrossfadingConvolver.h"
#include "dsp/cabinet/MatchedFilterStage.h"
#include "dsp/cabinet/SpeakerResonanceFilter.h"
#include "dsp/effects/DelayMixer.h"
#include "dsp/effects/ProcessorCrossfader.h"
#include "dsp/filters/FilterFactorizerWrapper.h"
#include "foundation/AlignedBuffer.h"
#include "framework/RelaxedAtomic.h"
#include "framework/SpecializedAudioProcessor.h"

namespace Vantor
{

// A cabinet heard through a microphone, from one impulse response: the speaker-resonance
// colouring mixed in by an amount, a delay stage (transparent until an owner sets a delay),
// a level, the convolution, a matched high-pass and low-pass, and an output level.
//
// Its owner sets everything directly: frequencies, resonance amount and levels on the
// parameter thread (each reaches the audio thread whole), responses through setResponse,
// which the audio thread takes at a block start and fades to (see CrossfadingConvolver).
// Block size and sample rate are set while audio is stopped; a block may not be longer than
// the last block size set. The response is not resampled here: owners supply one at the rate.
template <typename T, int numChannels>
class IRCabinetProcessor : public SpecializedAudioProcessor<T>
{
    static_assert(numChannels == 1, "mono only");

public:
    using Convolver = FFTConvolver<T, numChannels>;

    // New responses fade in over fadeMilliseconds once they have heard a response's length (the
    // default is long enough for an old and a new cabinet to blend rather than cut).
    explicit IRCabinetProcessor(float sampleRate, float fadeMilliseconds = 20.0f);
    ~IRCabinetProcessor() override;

    void setHighPassFrequency(float hz) { highPass.setFrequency(hz); }
    void setLowPassFrequency(float hz) { lowPass.setFrequency(hz); }
    // 0 the dry signal, 1 the speaker-resonance filter's output alone.
    void setResonanceAmount(float amount) { resonanceAmount = amount; }
    void setPreConvolutionLevel(float level) { preConvolutionLevel = level; }
    void setOutputLevel(float level) { outputLevel = level; }
    // Identifiers of DelayMixer: the mix reaches both lines at once, delays fade over 10 ms.
    // Delays up to longestDelayMilliseconds fit the lines at every rate.
    void setDelayParameter(uint32_t identifier, float value) { delayStage.setParameter(identifier, value); }

    // Parameter thread: a convolver of the response at the prepared block size is built and
    // handed to the audio thread.
    void setResponse(const T* response, int length, T trimThreshold)
    {
        convolver.setResponse(response, length, trimThreshold);
    }
    void setResponse(const Convolver& source) { convolver.setResponse(source); }
    // While audio is stopped: the newest response goes into use at once, without a fade.
    void useNewestResponseNow() { convolver.useNewestNow(); }

    static constexpr float longestDelayMilliseconds = 20.0f;
    // The longest delay the delay stage holds, in samples.
    int getLongestDelay() const { return delayStage.getCurrent().getCapacity() - 1; }
    // The block size responses are partitioned for (64 until the owner sets one).
    int getConvolverBlockSize() const { return convolver.getBlockSize(); }
    const CrossfadingConvolver& getConvolver() const { return convolver; }
    const MatchedFilterStage& getHighPass() const { return highPass; }
    const MatchedFilterStage& getLowPass() const { return lowPass; }

protected:
    void updateSampleRate(float rate) override;
    void updateBlockSize(int blockSize) override;
    void resetState() override;
    void processMonoImpl(const T* input, T* output, int numSamples) override;
    using AudioProcessor::processMonoImpl;

private:
    using ResonanceWrapper = FilterFactorizerWrapper<T, IIRFilter<T, 4, TDFII, 0>, 4>;
    using DelayStage = ProcessorCrossfader<DelayMixer, T>;

    // While stopped: both lines grow to hold the longest delay at the stage's rate.
    void makeRoomForLongestDelay();

    ResonanceWrapper resonance;
    CrossfadingConvolver convolver;
    MatchedFilterStage highPass;
    MatchedFilterStage lowPass;
    DelayStage delayStage;
    RelaxedAtomic<float> preConvolutionLevel = 1.0f;
    RelaxedAtomic<float> outputLevel = 1.0f;
    RelaxedAtomic<float> resonanceAmount = 0.0f;
    AlignedBuffer<T> resonanceBuffer;
};

extern template class IRCabinetProcessor<float, 1>;

} // namespace Vantor
