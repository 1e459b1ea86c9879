/*
 * Filters a stream block by block with overlap-save FFT convolution while changing its rate by
 * upFactor over downFactor. process() counts in upsampled samples: it fills inputBlock through
 * copyIn, transforms it in place in filterBlock once full, and meanwhile emits the previous
 * block's result from outputBlock, after which the two swap. Power-of-two factors are handled by
 * repeating or cutting the spectrum, others by stuffed zeros and by picking samples on output. The
 * start-up latency is dropped in emitSegment, so early calls may return nothing.
 */
#include "dsp/resampler/CDSPBlockConvolver.h"

#include <algorithm>
#include <utility>

namespace Vantor::r8b
{

namespace
{
// 1 gives 0, while zero, negative values and other non-powers give -1, which callers read as "use
// the sample-by-sample path". Stopping at 30 keeps the shift within int.
int log2IfPowerOfTwo(int value)
{
    for (int bits = 0; bits < 31; ++bits)
        if ((1 << bits) == value)
            return bits;
    return -1;
}

// A power-of-two upFactor shortens the forward transform, since the zeros are never stored.
int forwardBits(const LowPassFilter& filter, int upFactor)
{
    const int u = log2IfPowerOfTwo(upFactor);
    return filter.blockSizeBits + 1 - std::max(u, 0);
}
} // namespace

CDSPBlockConvolver::CDSPBlockConvolver(LowPassFilter& f, int up, int down, double previousLatency)
    : filter(f), forwardFFT(forwardBits(f, up)), upFactor(up), downFactor(down)
{
    const int kernelLength = filter.kernelLength;
    blockLength = 1 << (filter.blockSizeBits + 1);
    upShift = log2IfPowerOfTwo(upFactor);
    if (upShift >= 0)
    {
        // Here the tail counts input samples, rounded up: a kernel of 100 with upFactor 2 gives
        // 50, which takes 100 places of the block.
        tailLength = (kernelLength - 1 + upFactor - 1) / upFactor;
        blockInputLength = blockLength - tailLength * upFactor;
    }
    else
    {
        tailLength = kernelLength - 1;
        blockInputLength = blockLength - tailLength;
    }

    outputOffset = filter.zeroPhase ? filter.latency : 0;

    const double v = upFactor * previousLatency + filter.latencyFraction;
    const int vi = static_cast<int>(v);
    // The part of the delay below one upsampled sample cannot be dropped here, so it is kept in
    // output samples for the caller.
    fractionalLatency = (v - vi) / downFactor;
    latency = blockInputLength + vi + filter.latency;
    const int w = vi - outputOffset + filter.latency;
    inputDelay = 0;

    downShift = log2IfPowerOfTwo(downFactor);
    int inverseBits = filter.blockSizeBits + 1;
    if (downShift >= 0)
    {
        inverseBits -= downShift;
        // Whole blocks of M samples keep the kept phase fixed across blocks.
        if (downFactor >= 2 && upShift <= 0)
        {
            // A block of 1024 with a kernel of 100 and downFactor 4 has 925 new samples; e = 1
            // moves one to the tail, leaving 924.
            const int e = blockInputLength % downFactor;
            tailLength += e;
            blockInputLength -= e;
            latency -= e;
            // The first kept sample lies at inputDelay + w in its block, and this makes that a
            // multiple of downFactor: w = 6 with factor 4 gives a delay of 2.
            if (w % downFactor > 0)
                inputDelay = downFactor - w % downFactor;
        }
    }

    if (inverseBits != forwardFFT->sizeBits)
    {
        separateInverseFFT = std::make_unique<FFTHolder>(inverseBits);
        inverseFFT = &**separateInverseFFT;
    }
    else
        inverseFFT = &*forwardFFT;

    // tailLength must be final by now, as the tail lies behind both blocks in this one allocation.
    storage.allocate(static_cast<std::size_t>(2 * blockLength + tailLength));
    inputBlock = storage.get();
    outputBlock = inputBlock + blockLength;
    tail = outputBlock + blockLength;
    std::fill(storage.get(), storage.get() + 2 * blockLength + tailLength, 0.0);
    clear();
}

CDSPBlockConvolver::~CDSPBlockConvolver()
{
    releaseLowPassFilter(filter);
}

// outputBlock may stay stale because latency spans a whole block of input, so its contents are
// dropped before any are emitted.
void CDSPBlockConvolver::clear()
{
    std::fill(tail, tail + tailLength, 0.0);
    latencyLeft = latency;
    std::fill(inputBlock, inputBlock + inputDelay, 0.0);
    roomLeft = blockInputLength - inputDelay;
    zerosOwed = 0;
    skip = 0;
}

int CDSPBlockConvolver::process(const double* input, int length, double*& output)
{
    double* out = output;
    int m = length * upFactor;

    while (m > 0)
    {
        const int b = blockInputLength - roomLeft;
        if (m < roomLeft)
        {
            roomLeft -= m;
            copyIn(input, m, b);
            emit(out, m, b - outputOffset);
            break;
        }

        const int r = roomLeft;
        m -= r;
        roomLeft = blockInputLength;
        copyIn(input, r, b);
        filterBlock();
        // This still reads the previous block; swapping first would emit the new one too early.
        emit(out, r, b - outputOffset);
        std::swap(inputBlock, outputBlock);
    }

    return static_cast<int>(out - output);
}

void CDSPBlockConvolver::filterBlock()
{
    const int stored = upShift >= 0 ? blockInputLength / upFactor : blockInputLength;
    // The old tail goes behind the new samples, where circular convolution sees it as preceding
    // them. It must be copied before the next line overwrites it.
    std::copy(tail, tail + tailLength, inputBlock + stored);
    std::copy(inputBlock + stored - tailLength, inputBlock + stored, tail);

    forwardFFT->forward(inputBlock);

    double* x = inputBlock;
    if (upShift > 0)
    {
        // The spectrum of the zero-stuffed block repeats the short block's spectrum.
        const int n = forwardFFT->length;
        for (int k = 1; k < n / 2; ++k)
        {
            x[n + 2 * k] = x[n - 2 * k];
            x[n + 2 * k + 1] = -x[n - 2 * k + 1];
        }
        // Slot 1 packs the Nyquist bin, so it moves to its own place before the new Nyquist, a
        // repeat of DC, replaces it.
        x[n] = x[1];
        x[n + 1] = 0.0;
        x[1] = x[0];
        for (int j = 1; j < upShift; ++j)
        {
            const int slots = n << j;
            std::copy(x, x + slots, x + slots);
            x[slots + 1] = 0.0;
        }
    }

    const double* h = filter.spectrum.get();
    const int slots = inverseFFT->length;
    if (filter.zeroPhase)
    {
        for (int i = 0; i < slots; ++i)
            x[i] *= h[i];
    }
    else
    {
        x[0] *= h[0];
        x[1] *= h[1];
        for (int i = 2; i < slots; i += 2)
        {
            const double re = x[i] * h[i] - x[i + 1] * h[i + 1];
            x[i + 1] = x[i] * h[i + 1] + x[i + 1] * h[i];
            x[i] = re;
        }
    }

    if (downShift > 0)
    {
        // Nyquist of the shorter inverse: the product at bin N / 2M.
        const int z = blockLength / downFactor;
        // The loops stopped short of slot z, so x[z] is still unfiltered here.
        x[1] = filter.zeroPhase ? h[z] * x[z] : h[z] * x[z] - h[z + 1] * x[z + 1];
    }

    inverseFFT->inverse(x);
}

void CDSPBlockConvolver::copyIn(const double*& input, int count, int position)
{
    if (upShift >= 0)
    {
        const int samples = count / upFactor;
        std::copy(input, input + samples, inputBlock + position / upFactor);
        input += samples;
        return;
    }

    double* dst = inputBlock + position;
    const int owed = std::min(zerosOwed, count);
    std::fill(dst, dst + owed, 0.0);
    dst += owed;
    zerosOwed -= owed;
    count -= owed;

    for (; count >= upFactor; count -= upFactor)
    {
        *dst++ = *input++;
        std::fill(dst, dst + upFactor - 1, 0.0);
        dst += upFactor - 1;
    }
    if (count > 0)
    {
        *dst++ = *input++;
        std::fill(dst, dst + count - 1, 0.0);
        // With upFactor 3 and 4 places left, the second sample fits without its zeros, so the next
        // call begins with 2.
        zerosOwed = upFactor - count;
    }
}

void CDSPBlockConvolver::emit(double*& output, int count, int offset)
{
    // A zero-phase result starts before the block and wraps to its end: offset -30 and count 50 in
    // 1024 read 30 from 994, then 20 from 0.
    if (offset < 0)
    {
        if (offset + count <= 0)
        {
            emitSegment(output, count, offset + blockLength);
            return;
        }
        emitSegment(output, -offset, offset + blockLength);
        count += offset;
        offset = 0;
    }
    emitSegment(output, count, offset);
}

void CDSPBlockConvolver::emitSegment(double*& output, int count, int offset)
{
    if (latencyLeft > 0)
    {
        if (latencyLeft >= count)
        {
            latencyLeft -= count;
            return;
        }
        offset += latencyLeft;
        count -= latencyLeft;
        latencyLeft = 0;
    }

    if (downShift > 0)
    {
        // outputBlock is already decimated, so only multiples of downFactor exist: offset 5, count
        // 10 and factor 4 give positions 8 and 12, at indices 2 and 3.
        const int s = offset % downFactor > 0 ? downFactor - offset % downFactor : 0;
        count -= s;
        if (count <= 0)
            return;
        const int k = (count + downFactor - 1) >> downShift;
        const double* src = outputBlock + ((offset + s) >> downShift);
        output = std::copy(src, src + k, output);
    }
    else if (downFactor >= 2)
    {
        const int k = (count + downFactor - 1 - skip) / downFactor;
        const double* src = outputBlock + offset + skip;
        for (int i = 0; i < k; ++i)
            *output++ = src[i * downFactor];
        // Carries the phase into the next segment: count 10 with factor 3 takes 0, 3, 6 and 9,
        // leaving a skip of 2.
        skip = skip - count + k * downFactor;
    }
    else
        output = std::copy(outputBlock + offset, outputBlock + offset + count, output);
}

} // namespace Vantor::r8b
