/*
 * Runs mono processors at a multiple of the outer sample rate by nesting 2x resampler stages
 * around them. Each block is cut into pieces that fit the stage buffers, then a recursion
 * upsamples on the way in, calls the processors at the innermost level and downsamples on the way
 * out. Stages and their buffers exist for the largest factor, so a smaller factor just uses the
 * first few. The block size has to be set before any factor above 1 produces sound; until then the
 * output is silence.
 */
#include "dsp/filters/PolyphaseIIROversamplerWrapper.h"

#include "dsp/filters/PolyphaseIIRDesign.h"

#include <algorithm>

namespace Vantor
{

// Each prototype adds one doubling, so three prototypes allow a factor of 8, which is also the
// initial factor. The later initialisers read maximumFactor and numStages, so those two members
// must be declared before the ones that depend on them. Stage buffers stay without storage until
// updateBlockSize.
template <typename SampleType, int Implementation>
PolyphaseIIROversamplerWrapper<SampleType, Implementation>::PolyphaseIIROversamplerWrapper(
    const Array<PolyphaseIIRPrototype<double>>& prototypes, float sampleRate)
    : SpecializedAudioProcessor<SampleType>(2, 2, sampleRate), maximumFactor(1 << prototypes.size()),
      numStages(prototypes.size()), oversamplingFactor(maximumFactor), stageBuffers(static_cast<size_t>(numStages))
{
    createResamplers(prototypes);
}

template <typename SampleType, int Implementation>
PolyphaseIIROversamplerWrapper<SampleType, Implementation>::~PolyphaseIIROversamplerWrapper() = default;

template <typename SampleType, int Implementation>
void PolyphaseIIROversamplerWrapper<SampleType, Implementation>::createResamplers(
    const Array<PolyphaseIIRPrototype<double>>& prototypes)
{
    // Prototype order is stage order: the first one works between the outer rate and twice that
    // rate, the next between 2x and 4x.
    for (const auto& prototype : prototypes)
    {
        const int n = getCoefficientsPerPath(prototype);
        // The clamp keeps a negative count from becoming a huge vector size. These arrays can be
        // temporary because the resamplers copy the coefficients.
        std::vector<double> path0(static_cast<size_t>(std::max(n, 0))), path1(static_cast<size_t>(std::max(n, 0)));
        designHalfBandCoefficients(n, path0.data(), path1.data(), prototype.transitionBand);
        upsamplers.push_back(std::make_unique<Upsampler>(path0.data(), path1.data(), n));
        downsamplers.push_back(std::make_unique<Downsampler>(path0.data(), path1.data(), n));
    }
}

// Rounds up to a power of two within 1 and maximumFactor: with a maximum of 8, a request for 3
// gives 4, 100 gives 8, and 0 or less gives 1. The stage buffers need no change, since their
// lengths do not depend on the factor.
template <typename SampleType, int Implementation>
void PolyphaseIIROversamplerWrapper<SampleType, Implementation>::setOversamplingFactor(int factor)
{
    // A cascade of 2x stages only runs powers of two.
    int powerOfTwo = 1;
    while (powerOfTwo < factor && powerOfTwo < maximumFactor)
        powerOfTwo *= 2;

    // An unchanged factor must not reach clearStages, which would cut off the ringing filters in
    // the middle of a signal.
    if (powerOfTwo == oversamplingFactor)
        return;

    oversamplingFactor = powerOfTwo;
    const float innerRate = this->getSampleRate() * static_cast<float>(oversamplingFactor);
    for (Unit* unit : processors)
    {
        unit->setSampleRate(innerRate);
        if (this->getBlockSize() > 0)
            unit->setBlockSize(oversamplingFactor * this->getBlockSize());
    }
    // Stages left idle under the old factor still hold samples from when they last ran.
    clearStages();
}

// Only the inner processors need the new rate: the stage filters are designed from a transition
// band relative to the rate, so their coefficients stay valid.
template <typename SampleType, int Implementation>
void PolyphaseIIROversamplerWrapper<SampleType, Implementation>::updateSampleRate(float rate)
{
    const float innerRate = static_cast<float>(oversamplingFactor) * rate;
    for (Unit* unit : processors)
        unit->setSampleRate(innerRate);
}

template <typename SampleType, int Implementation>
void PolyphaseIIROversamplerWrapper<SampleType, Implementation>::updateBlockSize(int blockSize)
{
    // Buffers only grow; a smaller block size reuses the larger ones.
    if (blockSize > bufferCapacity)
    {
        for (int s = 0; s < numStages; ++s)
        {
            auto& buffers = stageBuffers[static_cast<size_t>(s)];
            // Stage s outputs 2^(s+1) samples per outer sample: a block of 64 needs 128 at stage 0
            // and 256 at stage 1.
            const int length = blockSize << (s + 1);
            for (int channel = 0; channel < 2; ++channel)
            {
                buffers.upsampled[channel] = AlignedBuffer<SampleType>(length);
                buffers.nextLevel[channel] = AlignedBuffer<SampleType>(length);
            }
        }
        bufferCapacity = blockSize;
    }

    for (Unit* unit : processors)
        unit->setBlockSize(blockSize * oversamplingFactor);
}

// Clears the resampler histories of all stages, active or not, and leaves the inner processors
// alone; resetState resets those as well.
template <typename SampleType, int Implementation>
void PolyphaseIIROversamplerWrapper<SampleType, Implementation>::clearStages() noexcept
{
    for (auto& up : upsamplers)
        up->clearState();
    for (auto& down : downsamplers)
        down->clearState();
}

template <typename SampleType, int Implementation>
void PolyphaseIIROversamplerWrapper<SampleType, Implementation>::resetState()
{
    clearStages();
    for (Unit* unit : processors)
        unit->reset();
}

// Latency in samples at the outer rate. Each group delay counts samples at its stage's higher
// rate, so it is divided by that rate's ratio. With factor 4 and a delay of 6 in every resampler,
// this gives 6/2 + 6/2 + 6/4 + 6/4 = 9.
template <typename SampleType, int Implementation>
float PolyphaseIIROversamplerWrapper<SampleType, Implementation>::getProcessingLatency()
{
    float sum = 0.0f;
    // The first test stops at the active stages; with factor 1 it fails at once and no filter
    // delay is added.
    for (int s = 0; (2 << s) <= oversamplingFactor && s < numStages; ++s)
    {
        const float rateRatio = static_cast<float>(2 << s);
        sum = (sum + upsamplers[static_cast<size_t>(s)]->getGroupDelay() / rateRatio) +
              downsamplers[static_cast<size_t>(s)]->getGroupDelay() / rateRatio;
    }

    // The first processor stands for both channels, and its latency counts samples at the inner
    // rate.
    if (!processors.isEmpty())
        sum += processors[0]->getLatency() / static_cast<float>(oversamplingFactor);

    return sum;
}

template <typename SampleType, int Implementation>
void PolyphaseIIROversamplerWrapper<SampleType, Implementation>::tempoChanged(float bpm)
{
    for (Unit* unit : processors)
        unit->setTempo(bpm);
}

// Longest run that may enter the recursion at once; 0 means that nothing can be processed.
template <typename SampleType, int Implementation>
int PolyphaseIIROversamplerWrapper<SampleType, Implementation>::getPieceLength(int numSamples) const noexcept
{
    // Without a block size there are no stage buffers; only factor 1 can run then.
    const int blockSize = this->getBlockSize();
    if (blockSize > 0)
        return blockSize;
    return oversamplingFactor == 1 ? numSamples : 0;
}

template <typename SampleType, int Implementation>
void PolyphaseIIROversamplerWrapper<SampleType, Implementation>::processMonoImpl(const SampleType* input,
                                                                                 SampleType* output, int numSamples)
{
    const int piece = getPieceLength(numSamples);
    // Also keeps the loop below from running with a step of 0, which would never advance.
    if (piece <= 0)
    {
        std::fill(output, output + numSamples, static_cast<SampleType>(0));
        return;
    }

    // With a block size of 64, a call with 100 samples runs as 64 and then 36. The filter states
    // carry over, so the cut is not audible as a restart.
    for (int done = 0; done < numSamples; done += piece)
        processOversampled(input + done, output + done, std::min(piece, numSamples - done), oversamplingFactor, 0);
}

template <typename SampleType, int Implementation>
void PolyphaseIIROversamplerWrapper<SampleType, Implementation>::processStereoImpl(const SampleType* inputLeft,
                                                                                   const SampleType* inputRight,
                                                                                   SampleType* outputLeft,
                                                                                   SampleType* outputRight,
                                                                                   int numSamples)
{
    const int piece = getPieceLength(numSamples);
    if (piece <= 0)
    {
        std::fill(outputLeft, outputLeft + numSamples, static_cast<SampleType>(0));
        std::fill(outputRight, outputRight + numSamples, static_cast<SampleType>(0));
        return;
    }

    for (int done = 0; done < numSamples; done += piece)
        processOversampledStereo(inputLeft + done, inputRight + done, outputLeft + done, outputRight + done,
                                 std::min(piece, numSamples - done), oversamplingFactor, 0);
}

// Handles one stage and recurses for the rest, with n counted at this stage's lower rate. For n =
// 64 and factor 4 the lengths are 128, then 256 at the processor, then back to 128 and 64.
template <typename SampleType, int Implementation>
void PolyphaseIIROversamplerWrapper<SampleType, Implementation>::processOversampled(const SampleType* in,
                                                                                    SampleType* out, int n, int factor,
                                                                                    int stage)
{
    // Innermost level, or the direct path when no oversampling is set; at least one processor must
    // be present.
    if (factor == 1)
    {
        processors[0]->processMono(in, out, n);
        return;
    }

    // Every depth needs its own buffers: the next stage reads upsampled while writing its own, and
    // an upsampler's output must not overlap its input.
    auto& buffers = stageBuffers[static_cast<size_t>(stage)];
    SampleType* const upsampled = buffers.upsampled[0].getData();
    SampleType* const nextLevel = buffers.nextLevel[0].getData();

    upsamplers[static_cast<size_t>(stage)]->processBlock(in, upsampled, n);
    processOversampled(upsampled, nextLevel, 2 * n, factor / 2, stage + 1);
    downsamplers[static_cast<size_t>(stage)]->processBlock(nextLevel, out, 2 * n);
}

// Same recursion with both channels carried through each stage together. The left channel uses the
// same filter state as the mono path, the right channel has its own.
template <typename SampleType, int Implementation>
void PolyphaseIIROversamplerWrapper<SampleType, Implementation>::processOversampledStereo(
    const SampleType* inL, const SampleType* inR, SampleType* outL, SampleType* outR, int n, int factor, int stage)
{
    if (factor == 1)
    {
        // Processors are mono, so stereo needs two of them, one per channel, each keeping its own
        // state.
        processors[0]->processMono(inL, outL, n);
        processors[1]->processMono(inR, outR, n);
        return;
    }

    auto& buffers = stageBuffers[static_cast<size_t>(stage)];
    SampleType* const upL = buffers.upsampled[0].getData();
    SampleType* const upR = buffers.upsampled[1].getData();
    SampleType* const nextL = buffers.nextLevel[0].getData();
    SampleType* const nextR = buffers.nextLevel[1].getData();

    upsamplers[static_cast<size_t>(stage)]->processBlock(inL, inR, upL, upR, n);
    processOversampledStereo(upL, upR, nextL, nextR, 2 * n, factor / 2, stage + 1);
    downsamplers[static_cast<size_t>(stage)]->processBlock(nextL, nextR, outL, outR, 2 * n);
}

// The member definitions are in this source file, so other sample types need their own
// instantiation here to link.
template class PolyphaseIIROversamplerWrapper<double, 1>;

} // namespace Vantor
