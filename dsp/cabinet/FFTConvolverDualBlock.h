#pragma once

#include "dsp/cabinet/FFTConvolver.h"
#include "foundation/AlignedBuffer.h"

namespace Vantor
{

// Zero-latency convolution with a long response: the first tail block of samples is convolved in
// small head blocks, the next tail block in head blocks too but one tail period ahead of need, and
// the rest in tail blocks two periods ahead; the results computed ahead are added when they fall
// due, so the sum is the whole convolution with no delay.
//
// Building and init allocate; process and reset do not. One thread at a time.
template <typename T, int numChannels>
class FFTConvolverDualBlock
{
    static_assert(numChannels == 1, "mono convolution only");

public:
    // Head block 64, tail block 2048, the 64-sample unit impulse.
    FFTConvolverDualBlock();
    virtual ~FFTConvolverDualBlock() = default;

    // headSize: the largest call the owner makes; the head block is the power of two at or above
    // the smaller of the two sizes, the tail block the one at or above the larger.
    void init(int headSize, int tailSize, const T* response, int length);

    void process(const T* input, T* output, int numSamples);
    // Silence in every stage's history; the response stays.
    void reset();

    int getHeadBlockSize() const { return headBlock; }
    int getTailBlockSize() const { return tailBlock; }
    int getFirstTailLength() const { return firstTailLength; }
    int getTailLength() const { return tailLength; }
    // The whole response, joined again from its stages.
    void copyResponse(AlignedBuffer<T>& destination) const;

private:
    void processPiece(const T* input, T* output, int numSamples);
    bool firstTailActive() const { return firstTailPrecomputed.size() > 0; }
    bool tailActive() const { return tailPrecomputed.size() > 0; }

    FFTConvolver<T, numChannels> head, firstTail, tail;
    AlignedBuffer<T> tailInput, firstTailOutput, tailOutput, firstTailPrecomputed, tailPrecomputed,
        tailConvolutionInput;
    int headBlock = 64;
    int tailBlock = 2048;
    int firstTailLength = 0;
    int tailLength = 0;
    int tailInputFill = 0;
    int precomputedPosition = 0;
    AlignedBuffer<T> inputCopy;
};

extern template class FFTConvolverDualBlock<float, 1>;

} // namespace Vantor
