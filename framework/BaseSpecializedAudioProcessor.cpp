/*
 * Keeps one raw heap buffer per input and output channel, all holding the same power-of-two number
 * of samples. Setting a block size grows every buffer first and then hands the size to the base
 * class, while reserving channels adds buffers at the capacity already reached. Until a first
 * block size arrives the entries are null and the capacity is 0, so either order of the two calls
 * ends with filled entries.
 */
#include "framework/BaseSpecializedAudioProcessor.h"

#include <cstdlib>
#include <cstring>

namespace Vantor
{

namespace
{

constexpr size_t scratchAlignment = 16;
// The largest power of two an int holds; doubling towards a bigger size would overflow.
constexpr int largestScratchCapacity = 1 << 30;

// A zeroed block of `capacity` samples, 16-byte aligned, its size a multiple of 16 bytes.
template <typename T>
T* allocateScratch(int capacity)
{
    // Rounds up because aligned_alloc wants a multiple of the alignment: one float gives (4 + 15)
    // / 16 * 16 = 16 bytes.
    const size_t bytes =
        (sizeof(T) * static_cast<size_t>(capacity) + scratchAlignment - 1) / scratchAlignment * scratchAlignment;
    void* block = std::aligned_alloc(scratchAlignment, bytes);
    if (block != nullptr)
        std::memset(block, 0, bytes);
    return static_cast<T*>(block);
}

int nextPowerOfTwo(int n)
{
    // 480 gives 512, 512 stays 512, and 1 or less gives 1.
    int capacity = 1;
    while (capacity < n)
        capacity *= 2;
    return capacity;
}

} // namespace

template <typename T>
BaseSpecializedAudioProcessor<T>::BaseSpecializedAudioProcessor(int numInputs, int numOutputs, float sampleRate)
    : AudioProcessor(numInputs, numOutputs, sampleRate),
      inputScratch(static_cast<size_t>(numInputs > 0 ? numInputs : 0), nullptr),
      outputScratch(static_cast<size_t>(numOutputs > 0 ? numOutputs : 0), nullptr)
{
}

template <typename T>
BaseSpecializedAudioProcessor<T>::~BaseSpecializedAudioProcessor()
{
    // Entries that were never sized are null, which free ignores.
    for (T* buffer : inputScratch)
        std::free(buffer);
    for (T* buffer : outputScratch)
        std::free(buffer);
}

template <typename T>
void BaseSpecializedAudioProcessor<T>::setBlockSize(int blockSize)
{
    if (blockSize <= 0)
        return;
    reserveScratch(blockSize);
    AudioProcessor::setBlockSize(blockSize);
}

// All new buffers are made before any old one is released, so a failed
// allocation leaves the previous buffers and capacity in place.
template <typename T>
void BaseSpecializedAudioProcessor<T>::reserveScratch(int numSamples)
{
    if (numSamples > largestScratchCapacity)
        return;
    const int capacity = nextPowerOfTwo(numSamples);
    // A smaller block keeps the larger buffers, so their pointers stay valid.
    if (capacity <= scratchCapacity)
        return;

    std::vector<T*> fresh;
    // Reserved up front so that push_back cannot reallocate, and throw, while raw buffers are
    // held.
    fresh.reserve(inputScratch.size() + outputScratch.size());
    for (size_t i = 0; i < inputScratch.size() + outputScratch.size(); ++i)
    {
        T* buffer = allocateScratch<T>(capacity);
        if (buffer == nullptr)
        {
            for (T* made : fresh)
                std::free(made);
            return;
        }
        fresh.push_back(buffer);
    }

    // Nothing can fail from here on; fresh buffers go to the inputs first, then the outputs.
    size_t next = 0;
    for (std::vector<T*>* buffers : { &inputScratch, &outputScratch })
        for (T*& buffer : *buffers)
        {
            std::free(buffer);
            buffer = fresh[next++];
        }
    scratchCapacity = capacity;
}

template <typename T>
void BaseSpecializedAudioProcessor<T>::growArray(std::vector<T*>& buffers, int count)
{
    if (count <= static_cast<int>(buffers.size()))
        return;
    const size_t oldCount = buffers.size();
    buffers.resize(static_cast<size_t>(count), nullptr);
    // New entries stay null here; reserveScratch later fills old and new ones alike.
    if (scratchCapacity == 0)
        return;
    for (size_t i = oldCount; i < buffers.size(); ++i)
    {
        buffers[i] = allocateScratch<T>(scratchCapacity);
        if (buffers[i] == nullptr)
        {
            // Keep only entries that hold a full buffer.
            buffers.resize(i);
            return;
        }
    }
}

template <typename T>
void BaseSpecializedAudioProcessor<T>::reserveInputBuffers(int count)
{
    growArray(inputScratch, count);
}

template <typename T>
void BaseSpecializedAudioProcessor<T>::reserveOutputBuffers(int count)
{
    growArray(outputScratch, count);
}

template class BaseSpecializedAudioProcessor<float>;
template class BaseSpecializedAudioProcessor<double>;

} // namespace Vantor
