#pragma once

#include "dsp/filters/PolyphaseIIR2XResampler.h"
#include "dsp/filters/PolyphaseIIRPrototype.h"
#include "foundation/AlignedBuffer.h"
#include "foundation/Array.h"
#include "foundation/OwnedPointersArray.h"
#include "framework/SpecializedAudioProcessor.h"

#include <memory>
#include <vector>

namespace Vantor
{

// Runs the units it owns at 2^k times its own rate, through a cascade of k half-band
// 2x stages (one per prototype, stage 0 nearest the unit's own rate).
//
// Mono processing runs the first unit; stereo runs the first on the left and the second
// on the right. The units always see the innermost rate and blocks of the block size
// times the factor. Stage buffers are sized for the largest factor on the first
// block-size update, so a factor change never allocates. A block longer than the block
// size is processed in pieces of the block size.
template <typename SampleType, int Implementation>
class PolyphaseIIROversamplerWrapper : public SpecializedAudioProcessor<SampleType>
{
    static_assert(Implementation == 1, "only the two-lane stages exist");

public:
    using Unit = SpecializedAudioProcessor<SampleType>;
    using Units = OwnedPointersArray<Unit, ObjectAllocator>;

    PolyphaseIIROversamplerWrapper(const Array<PolyphaseIIRPrototype<double>>& prototypes, float sampleRate);
    ~PolyphaseIIROversamplerWrapper() override;

    // Takes the next power of two at or above factor, limited to 1 .. the largest factor.
    // A change clears the stages and retunes the units.
    void setOversamplingFactor(int factor);

    int getOversamplingFactor() const noexcept { return oversamplingFactor; }
    int getMaximumOversamplingFactor() const noexcept { return maximumFactor; }
    int getNumStages() const noexcept { return numStages; }

    // The owned units, appended by the owner before processing.
    Units& getProcessors() noexcept { return processors; }

protected:
    void updateSampleRate(float rate) override;
    void updateBlockSize(int blockSize) override;
    void resetState() override;
    float getProcessingLatency() override;
    void tempoChanged(float bpm) override;
    void processMonoImpl(const SampleType* input, SampleType* output, int numSamples) override;
    void processStereoImpl(const SampleType* inputLeft, const SampleType* inputRight, SampleType* outputLeft,
                           SampleType* outputRight, int numSamples) override;

    using AudioProcessor::processMonoImpl;
    using AudioProcessor::processStereoImpl;

private:
    using Upsampler = PolyphaseIIR2XUpsampler<SampleType, Implementation>;
    using Downsampler = PolyphaseIIR2XDownsampler<SampleType, Implementation>;

    // Per stage: the upsampled input and the output of the level below, per channel.
    struct StageBuffers
    {
        AlignedBuffer<SampleType> upsampled[2];
        AlignedBuffer<SampleType> nextLevel[2];
    };

    void createResamplers(const Array<PolyphaseIIRPrototype<double>>& prototypes);
    void clearStages() noexcept;
    int getPieceLength(int numSamples) const noexcept;
    void processOversampled(const SampleType* in, SampleType* out, int n, int factor, int stage);
    void processOversampledStereo(const SampleType* inL, const SampleType* inR, SampleType* outL, SampleType* outR,
                                  int n, int factor, int stage);

    int maximumFactor;
    int numStages;
    int oversamplingFactor;
    std::vector<std::unique_ptr<Upsampler>> upsamplers;
    std::vector<std::unique_ptr<Downsampler>> downsamplers;
    std::vector<StageBuffers> stageBuffers;
    int bufferCapacity = 0;
    Units processors{ 16 };
};

extern template class PolyphaseIIROversamplerWrapper<double, 1>;

} // namespace Vantor
