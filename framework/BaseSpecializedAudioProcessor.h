#pragma once

#include "framework/AudioProcessor.h"

#include <cstddef>
#include <vector>

namespace Vantor
{

// Per-channel scratch buffers of sample type T, 16-byte aligned and zeroed when
// made. Their capacity is a power of two that only grows, and only in
// setBlockSize: process calls never allocate. setBlockSize and
// reserve*Buffers replace buffers and must not overlap a process call.
template <typename T>
class BaseSpecializedAudioProcessor : public AudioProcessor
{
public:
    BaseSpecializedAudioProcessor(int numInputs, int numOutputs, float sampleRate);
    ~BaseSpecializedAudioProcessor() override;

    BaseSpecializedAudioProcessor(const BaseSpecializedAudioProcessor&) = delete;
    BaseSpecializedAudioProcessor& operator=(const BaseSpecializedAudioProcessor&) = delete;

    // Sizes the scratch buffers for blockSize samples, then as the base. A size
    // of 0 or less is ignored.
    void setBlockSize(int blockSize) override;
    void reserveInputBuffers(int count) override;
    void reserveOutputBuffers(int count) override;

    // Samples each scratch buffer holds; 0 until the first positive block size
    // (or when allocation failed).
    int getScratchCapacity() const { return scratchCapacity; }
    int getNumInputScratchBuffers() const { return static_cast<int>(inputScratch.size()); }
    int getNumOutputScratchBuffers() const { return static_cast<int>(outputScratch.size()); }

protected:
    T* getInputScratchBuffer(int channel) const { return inputScratch[static_cast<std::size_t>(channel)]; }
    T* getOutputScratchBuffer(int channel) const { return outputScratch[static_cast<std::size_t>(channel)]; }

private:
    void reserveScratch(int numSamples);
    void growArray(std::vector<T*>& buffers, int count);

    std::vector<T*> inputScratch;
    std::vector<T*> outputScratch;
    int scratchCapacity = 0;
};

extern template class BaseSpecializedAudioProcessor<float>;
extern template class BaseSpecializedAudioProcessor<double>;

} // namespace Vantor
