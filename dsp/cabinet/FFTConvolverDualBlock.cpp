/*
 * Splits a long response over three convolvers and keeps their timing right. init cuts the
 * response and sizes the buffers, and those sizes then decide which tails run. process lets the
 * head write the output, adds tail results prepared in earlier periods, and collects input in
 * tailInput to prepare later ones. tailInputFill and precomputedPosition advance together and
 * return to zero after each tail block, so a sample's place in the period is the same for reading
 * and writing.
 */
#include "dsp/cabinet/FFTConvolverDualBlock.h"

#include "dsp/cabinet/DefaultImpulseResponse.h"

#include <algorithm>

namespace Vantor
{

namespace
{
// Gives 1 for n of 1 or less, 64 for 64 and 128 for 100. The limit of 2^30 stops the doubling
// before it overflows an int, so a larger n gets 2^30.
int powerOfTwoAtOrAbove(int n)
{
    int size = 1;
    while (size < n && size < (1 << 30))
        size *= 2;
    return size;
}

// Keeps the buffer's size, which matters because firstTailActive and tailActive are read from
// sizes.
template <typename T>
void zero(AlignedBuffer<T>& buffer)
{
    std::fill(buffer.getData(), buffer.getData() + buffer.size(), static_cast<T>(0));
}
} // namespace

template <typename T, int numChannels>
FFTConvolverDualBlock<T, numChannels>::FFTConvolverDualBlock() : inputCopy(64)
{
    init(64, 2048, defaultImpulseResponse, defaultImpulseResponseLength);
}

template <typename T, int numChannels>
void FFTConvolverDualBlock<T, numChannels>::init(int headSize, int tailSize, const T* response, int length)
{
    // Emptied first because a tail counts as active when its precomputed buffer has a size. A
    // shorter response than the last one thus switches off the tails it doesn't need.
    for (AlignedBuffer<T>* buffer :
         { &tailInput, &firstTailOutput, &tailOutput, &firstTailPrecomputed, &tailPrecomputed, &tailConvolutionInput })
        buffer->resize(0);
    tailInputFill = 0;
    precomputedPosition = 0;
    firstTailLength = 0;
    tailLength = 0;
    // With a size of zero the head keeps its earlier response and, the tail buffers being empty,
    // runs alone.
    if (headSize == 0 || tailSize == 0)
        return;
    headSize = std::max(headSize, 1);
    tailSize = std::max(tailSize, 1);
    length = std::max(length, 0);
    // The two sizes may come in either order: 4096 and 1024 give a head block of 1024 and a tail
    // block of 4096.
    headBlock = powerOfTwoAtOrAbove(std::min(headSize, tailSize));
    tailBlock = powerOfTwoAtOrAbove(std::max(headSize, tailSize));

    // With a tail block of 2048, a response of 5000 samples splits into 2048 for the head, 2048
    // for the first tail and 904 for the tail. The threshold of zero trims nothing, so the stage
    // lengths match the ones kept here.
    const int headLength = std::min(length, tailBlock);
    head = FFTConvolver<T, numChannels>(response, headLength, headBlock, static_cast<T>(0));
    // The copy grows but never shrinks, and must not be empty, since process advances by its size.
    // headSize can exceed headBlock, hence the larger of the two.
    if (inputCopy.size() < std::max(headBlock, headSize))
    {
        inputCopy.resize(0);
        inputCopy.resize(std::max(headBlock, headSize));
    }
    if (length > headLength)
    {
        firstTailLength = std::min(length - tailBlock, tailBlock);
        firstTail = FFTConvolver<T, numChannels>(response + tailBlock, firstTailLength, headBlock, static_cast<T>(0));
        firstTailOutput.resize(tailBlock);
        firstTailPrecomputed.resize(tailBlock);
        if (headLength + firstTailLength < length)
        {
            tailLength = length - 2 * tailBlock;
            tail = FFTConvolver<T, numChannels>(response + 2 * tailBlock, tailLength, tailBlock, static_cast<T>(0));
            tailOutput.resize(tailBlock);
            tailPrecomputed.resize(tailBlock);
            tailConvolutionInput.resize(tailBlock);
        }
    }
    if (firstTailActive() || tailActive())
        tailInput.resize(tailBlock);
}

template <typename T, int numChannels>
void FFTConvolverDualBlock<T, numChannels>::process(const T* input, T* output, int numSamples)
{
    // Calls longer than the owner announced go in pieces the input copy holds.
    const int piece = inputCopy.size();
    for (int start = 0; start < numSamples; start += piece)
        processPiece(input + start, output + start, std::min(piece, numSamples - start));
}

template <typename T, int numChannels>
void FFTConvolverDualBlock<T, numChannels>::processPiece(const T* input, T* output, int numSamples)
{
    // The head may write the output before the tails have read the input (in place).
    T* const copy = inputCopy.getData();
    std::copy(input, input + numSamples, copy);
    head.process(input, output, numSamples);
    if (tailInput.size() == 0)
        return;

    for (int done = 0; done < numSamples;)
    {
        // A chunk never crosses a head block boundary, so a full block is noticed exactly when it
        // fills. With a head block of 64 and 100 samples collected, at most 28 are taken.
        const int chunk = std::min(numSamples - done, headBlock - tailInputFill % headBlock);
        for (int k = 0; k < chunk; ++k)
        {
            T sum = static_cast<T>(0);
            if (firstTailActive())
                sum += firstTailPrecomputed[precomputedPosition + k];
            if (tailActive())
                sum += tailPrecomputed[precomputedPosition + k];
            output[done + k] += sum;
        }
        precomputedPosition += chunk;
        std::copy(copy + done, copy + done + chunk, tailInput.getData() + tailInputFill);
        tailInputFill += chunk;
        done += chunk;

        if (firstTailActive() && tailInputFill % headBlock == 0)
        {
            // The first tail runs as each head block fills, writing to the same place in its
            // output. After the last block of the period the whole output is swapped in, to be
            // heard one tail block later, which is the offset of its part of the response.
            const int blockStart = tailInputFill - headBlock;
            firstTail.process(tailInput.getData() + blockStart, firstTailOutput.getData() + blockStart, headBlock);
            if (tailInputFill == tailBlock)
                firstTailOutput.swapWith(firstTailPrecomputed);
        }
        // Swapping before processing gives the second period of delay: the result of period 0 is
        // computed at its end, swapped in at the end of period 1 and heard in period 2, matching
        // the offset of two tail blocks.
        if (tailActive() && tailInputFill == tailBlock)
        {
            // The tail's result for this period is added two periods from now.
            tailOutput.swapWith(tailPrecomputed);
            std::copy(tailInput.getData(), tailInput.getData() + tailBlock, tailConvolutionInput.getData());
            tail.process(tailConvolutionInput.getData(), tailOutput.getData(), tailBlock);
        }
        if (tailInputFill == tailBlock)
        {
            tailInputFill = 0;
            precomputedPosition = 0;
        }
    }
}

// The precomputed buffers are cleared along with the histories, otherwise results from before the
// reset would still be added in the following periods.
template <typename T, int numChannels>
void FFTConvolverDualBlock<T, numChannels>::reset()
{
    head.clearHistory();
    firstTail.clearHistory();
    tail.clearHistory();
    for (AlignedBuffer<T>* buffer :
         { &tailInput, &firstTailOutput, &tailOutput, &firstTailPrecomputed, &tailPrecomputed, &tailConvolutionInput })
        zero(*buffer);
    tailInputFill = 0;
    precomputedPosition = 0;
}

template <typename T, int numChannels>
void FFTConvolverDualBlock<T, numChannels>::copyResponse(AlignedBuffer<T>& destination) const
{
    const int headLength = head.getResponseLength();
    destination.resize(0);
    destination.resize(headLength + firstTailLength + tailLength);
    T* const out = destination.getData();
    std::copy(head.getResponse(), head.getResponse() + headLength, out);
    // A first tail exists only when the head holds a full tail block, so the parts join without a
    // gap.
    if (firstTailLength > 0)
        std::copy(firstTail.getResponse(), firstTail.getResponse() + firstTailLength, out + tailBlock);
    if (tailLength > 0)
        std::copy(tail.getResponse(), tail.getResponse() + tailLength, out + 2 * tailBlock);
}

template class FFTConvolverDualBlock<float, 1>;

} // namespace Vantor
