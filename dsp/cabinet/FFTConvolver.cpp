/*
 * Convolves a stream with a long response by partitioned overlap-add, without adding delay. The
 * response is cut into partitions of one block, whose spectra are computed once. For each input
 * block, process keeps a spectrum in a ring, multiplies it and its predecessors by the matching
 * partitions, transforms the sum back and adds the tail of the block before. A new response or
 * block size goes through updatePartitions, which rebuilds the spectra and also silences the
 * history.
 */
#include "dsp/cabinet/FFTConvolver.h"

#include "dsp/cabinet/DefaultImpulseResponse.h"

#include <algorithm>
#include <cmath>

// SSE2: every x86-64 processor has it.
#include <emmintrin.h>

namespace Vantor
{

namespace
{

// 100 gives 128, 128 stays, and anything below 2 gives 1. Doubling stops at 2^30, because one more
// step would overflow an int.
int powerOfTwoAtOrAbove(int n)
{
    int size = 1;
    while (size < n && size < (1 << 30))
        size *= 2;
    return size;
}

// The sum over count partitions of a x b added to the sums, where a and b step on by stride values
// from one partition to the next. The products of two floats are exact in double. Bins outermost,
// so that each group of four bins is summed in registers over every partition and written once;
// stride is a multiple of 4 and every array starts on a 16-byte boundary.
void addSumOfProducts(const float* aReal, const float* aImag, const float* bReal, const float* bImag, int count,
                      int stride, double* sumReal, double* sumImag)
{
    // An empty run leaves the sums alone and reads nothing, so its pointers may lie just past the
    // last partition, as they do in sumOlderPartitions when a run has no partitions.
    if (count <= 0)
        return;
    for (int k = 0; k < stride; k += 4)
    {
        __m128d re[2] = { _mm_load_pd(sumReal + k), _mm_load_pd(sumReal + k + 2) };
        __m128d im[2] = { _mm_load_pd(sumImag + k), _mm_load_pd(sumImag + k + 2) };
        // The offset stays on the same four bins and moves one partition on each time: with a
        // stride of 68 and k = 4 it is 4, 72, 140.
        for (int p = 0, offset = k; p < count; ++p, offset += stride)
        {
            const __m128 ar = _mm_load_ps(aReal + offset), ai = _mm_load_ps(aImag + offset);
            const __m128 br = _mm_load_ps(bReal + offset), bi = _mm_load_ps(bImag + offset);
            for (int half = 0; half < 2; ++half)
            {
                // The conversion to double takes only the lower two floats, so for the second half
                // the upper two are moved down first.
                const auto widen = [half](__m128 x) { return _mm_cvtps_pd(half == 0 ? x : _mm_movehl_ps(x, x)); };
                const __m128d r1 = widen(ar), i1 = widen(ai), r2 = widen(br), i2 = widen(bi);
                re[half] = _mm_add_pd(re[half], _mm_sub_pd(_mm_mul_pd(r1, r2), _mm_mul_pd(i1, i2)));
                im[half] = _mm_add_pd(im[half], _mm_add_pd(_mm_mul_pd(r1, i2), _mm_mul_pd(i1, r2)));
            }
        }
        for (int half = 0; half < 2; ++half)
        {
            _mm_store_pd(sumReal + k + 2 * half, re[half]);
            _mm_store_pd(sumImag + k + 2 * half, im[half]);
        }
    }
}

template <typename Buffer>
void zero(Buffer& buffer)
{
    std::fill(buffer.getData(), buffer.getData() + buffer.size(), 0);
}

} // namespace

template <typename T, int numChannels>
FFTConvolver<T, numChannels>::FFTConvolver()
{
    // Nothing is rebuilt yet, because the response is still empty; updatePartitions below does it
    // once both are set.
    setBlockSize(defaultImpulseResponseLength, false);
    response.resize(defaultImpulseResponseLength);
    std::copy(defaultImpulseResponse, defaultImpulseResponse + defaultImpulseResponseLength, response.getData());
    updatePartitions();
}

template <typename T, int numChannels>
FFTConvolver<T, numChannels>::FFTConvolver(const T* samples, int length, int newBlockSize, T trimThreshold)
{
    setBlockSize(newBlockSize, false);
    // A negative length counts as 0. Trimming works back from the end and stops at the first
    // sample that reaches the threshold, so quiet samples before it stay, and it does not cut
    // below untrimmedLength.
    int kept = std::max(length, 0);
    const T threshold = std::fabs(trimThreshold);
    while (kept > untrimmedLength && std::fabs(samples[kept - 1]) < threshold)
        --kept;
    response.resize(kept);
    std::copy(samples, samples + kept, response.getData());
    updatePartitions();
}

template <typename T, int numChannels>
FFTConvolver<T, numChannels>::FFTConvolver(const FFTConvolver& other) : response(other.response)
{
    // Only the response and the block size are taken over. The spectra are computed anew and the
    // copy starts with a silent history.
    setBlockSize(other.blockSize, false);
    updatePartitions();
}

template <typename T, int numChannels>
FFTConvolver<T, numChannels>& FFTConvolver<T, numChannels>::operator=(const FFTConvolver& other)
{
    // Assigning a convolver to itself changes nothing, whereas a rebuild would clear its history.
    if (this != &other)
    {
        setBlockSize(other.blockSize, false);
        response = other.response;
        updatePartitions();
    }
    return *this;
}

template <typename T, int numChannels>
void FFTConvolver<T, numChannels>::setBlockSize(int n, bool rebuild)
{
    blockSize = powerOfTwoAtOrAbove(n);
    overlap.resize(0);
    overlap.resize(blockSize);
    inputBlock.resize(0);
    inputBlock.resize(blockSize);
    inputFill = 0;
    if (rebuild)
        updatePartitions();
}

template <typename T, int numChannels>
void FFTConvolver<T, numChannels>::updatePartitions()
{
    const int fftSize = getFFTSize();
    const int length = response.size();
    // Rounds up: 100 samples in blocks of 64 make two partitions, and an empty response makes
    // none.
    numPartitions = (length + blockSize - 1) / blockSize;
    spectrumLength = blockSize + 1;
    // Rounded up to a multiple of four for addSumOfProducts, so 65 bins take 68 places; the sums
    // below have the same length because whole groups are written.
    stride = (spectrumLength + 3) / 4 * 4;

    fft.setSize(static_cast<std::size_t>(fftSize));
    work.resize(0);
    work.resize(fftSize);
    inverse.resize(0);
    inverse.resize(fftSize);
    for (AlignedBuffer<T>* spectra : { &responseReal, &responseImag, &ringReal, &ringImag })
    {
        spectra->resize(0);
        spectra->resize(numPartitions * stride);
    }
    for (int i = 0; i < numPartitions; ++i)
    {
        const int start = i * blockSize;
        // The last partition may be short: of 100 samples in blocks of 64 it holds 36. The zeros
        // filled in beforehand pad it, and also leave the room that keeps the convolution from
        // wrapping around.
        const int count = std::min(blockSize, length - start);
        std::fill(work.getData(), work.getData() + fftSize, static_cast<T>(0));
        std::copy(response.getData() + start, response.getData() + start + count, work.getData());
        fft.performRealForwardSplit(work.getData(), spectrum(responseReal, i), spectrum(responseImag, i));
    }
    for (AlignedBuffer<double>* sum : { &olderReal, &olderImag, &outputReal, &outputImag })
    {
        sum->resize(0);
        sum->resize(stride);
    }
    zero(overlap);
    zero(inputBlock);
    ringPosition = 0;
    inputFill = 0;
}

template <typename T, int numChannels>
void FFTConvolver<T, numChannels>::clearHistory()
{
    // The response's spectra stay, so nothing is transformed or allocated. The work, inverse and
    // output buffers need no clearing, as process overwrites them before reading.
    for (AlignedBuffer<T>* buffer : { &inputBlock, &ringReal, &ringImag })
        zero(*buffer);
    for (AlignedBuffer<double>* buffer : { &olderReal, &olderImag, &overlap })
        zero(*buffer);
    ringPosition = 0;
    inputFill = 0;
}

template <typename T, int numChannels>
void FFTConvolver<T, numChannels>::sumOlderPartitions()
{
    zero(olderReal);
    zero(olderImag);
    // Partition i meets the input block i blocks back, (ring position + i) mod the count: two runs
    // in which both step on by one.
    const int beforeWrap = numPartitions - 1 - ringPosition;
    // With four partitions and ring position 1, this run pairs partitions 1 and 2 with ring slots
    // 2 and 3, and the next pairs partition 3 with slot 0. Partition 0 is left out, since it meets
    // the newest block, which is still filling.
    addSumOfProducts(spectrum(responseReal, 1), spectrum(responseImag, 1), spectrum(ringReal, ringPosition + 1),
                     spectrum(ringImag, ringPosition + 1), beforeWrap, stride, olderReal.getData(),
                     olderImag.getData());
    addSumOfProducts(spectrum(responseReal, 1 + beforeWrap), spectrum(responseImag, 1 + beforeWrap),
                     spectrum(ringReal, 0), spectrum(ringImag, 0), ringPosition, stride, olderReal.getData(),
                     olderImag.getData());
}

template <typename T, int numChannels>
void FFTConvolver<T, numChannels>::process(const T* input, T* output, int numSamples)
{
    // An empty response gives silence, and there is no ring to write into.
    if (numPartitions == 0)
    {
        std::fill(output, output + std::max(numSamples, 0), static_cast<T>(0));
        return;
    }
    const int fftSize = getFFTSize();
    T* const workData = work.getData();
    for (int done = 0; done < numSamples;)
    {
        // A chunk never crosses a block's end: with blocks of 64 and 48 samples already in, 100
        // new ones are handled as 16, 64 and 20. Each chunk costs a forward and an inverse
        // transform, however short it is.
        const int chunk = std::min(numSamples - done, blockSize - inputFill);
        const bool blockWasEmpty = inputFill == 0;
        // The chunk is copied before its output is written, so input and output may be the same
        // buffer.
        std::copy(input + done, input + done + chunk, inputBlock.getData() + inputFill);

        // The newest, possibly partial, block's spectrum.
        std::copy(inputBlock.getData(), inputBlock.getData() + blockSize, workData);
        std::fill(workData + blockSize, workData + fftSize, static_cast<T>(0));
        T* const newestReal = spectrum(ringReal, ringPosition);
        T* const newestImag = spectrum(ringImag, ringPosition);
        fft.performRealForwardSplit(workData, newestReal, newestImag);

        // The older partitions do not change while the block fills.
        if (blockWasEmpty)
            sumOlderPartitions();

        // Works on a copy, because the sum of the older partitions is needed again for the block's
        // later chunks.
        std::copy(olderReal.getData(), olderReal.getData() + stride, outputReal.getData());
        std::copy(olderImag.getData(), olderImag.getData() + stride, outputImag.getData());
        addSumOfProducts(spectrum(responseReal, 0), spectrum(responseImag, 0), newestReal, newestImag, 1, stride,
                         outputReal.getData(), outputImag.getData());
        double* const inverseData = inverse.getData();
        fft.performRealInverseSplit(inverseData, outputReal.getData(), outputImag.getData());

        const double* const overlapData = overlap.getData();
        // Only the chunk's own positions are written. Earlier ones in the block have already gone
        // out, and later input cannot change them.
        for (int k = 0; k < chunk; ++k)
            output[done + k] = static_cast<T>(inverseData[inputFill + k] + overlapData[inputFill + k]);

        inputFill += chunk;
        done += chunk;
        if (inputFill == blockSize)
        {
            std::fill(inputBlock.getData(), inputBlock.getData() + blockSize, static_cast<T>(0));
            inputFill = 0;
            // The second half is the tail that reaches into the next block. It is kept only once
            // the block is full, as a partial block's tail would lack the samples still to come.
            std::copy(inverseData + blockSize, inverseData + fftSize, overlap.getData());
            // Stepping back makes the block just finished the one at position + 1, where partition
            // 1 looks for it. With three partitions the position runs 0, 2, 1, 0, and the slot
            // reused is the oldest.
            ringPosition = ringPosition == 0 ? numPartitions - 1 : ringPosition - 1;
        }
    }
}

// The member bodies are compiled here, so another sample type or channel count needs its own line
// to link.
template class FFTConvolver<float, 1>;

} // namespace Vantor
