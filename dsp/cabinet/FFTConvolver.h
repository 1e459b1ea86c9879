#pragma once

#include "dsp/filters/OouraFFTProcessor.h"
#include "foundation/AlignedBuffer.h"

namespace Vantor
{

// Uniformly partitioned FFT convolution with no latency: every call returns the complete
// convolution of all input so far, whatever its length (0 and up; input and output may be
// the same array).
//
// The response is cut into partitions of the block size (a power of two); each block of input
// is transformed once into a ring of past spectra, and the sum over the older partitions is
// formed once per block. The block that is still filling is transformed again on every call
// and only its product with partition 0 is added, so a call shorter than the block costs one
// FFT pair of twice the block size.
//
// Copies take the source's response and block size with an empty history. Building, copying
// and setBlockSize allocate; process and clearHistory do not. One thread at a time.
template <typename T, int numChannels>
class FFTConvolver
{
    static_assert(numChannels == 1, "mono convolution only");

public:
    // The 64-sample unit impulse at block size 64: passes its input unchanged.
    FFTConvolver();
    // Trailing samples below trimThreshold in magnitude are dropped, never below 64 samples.
    FFTConvolver(const T* response, int length, int blockSize, T trimThreshold);
    FFTConvolver(const FFTConvolver& other);
    FFTConvolver& operator=(const FFTConvolver& other);
    // Moving keeps the history too.
    FFTConvolver(FFTConvolver&&) noexcept = default;
    FFTConvolver& operator=(FFTConvolver&&) noexcept = default;
    virtual ~FFTConvolver() = default;

    // The smallest power of two at or above n; without rebuild, updatePartitions must follow
    // before the next process.
    void setBlockSize(int n, bool rebuild);
    // Partitions and spectra for the block size and response; clears the history.
    void updatePartitions();

    void process(const T* input, T* output, int numSamples);
    // Silence in the history; the response stays.
    void clearHistory();

    int getBlockSize() const { return blockSize; }
    int getFFTSize() const { return 2 * blockSize; }
    int getNumPartitions() const { return numPartitions; }
    int getResponseLength() const { return response.size(); }
    const T* getResponse() const { return response.getData(); }

    // Trailing samples below the threshold go, but a response keeps at least this many.
    static constexpr int untrimmedLength = 64;

private:
    // Spectrum k of an array of partition spectra, each stride values apart.
    T* spectrum(AlignedBuffer<T>& spectra, int k) { return spectra.getData() + k * stride; }
    void sumOlderPartitions();

    AlignedBuffer<T> response;
    int blockSize = 64;
    int numPartitions = 0;
    int spectrumLength = 0;
    // Spectra start on 16-byte boundaries.
    int stride = 0;
    int ringPosition = 0;
    int inputFill = 0;
    AlignedBuffer<T> responseReal, responseImag;
    AlignedBuffer<T> ringReal, ringImag;
    // Sums over thousands of partitions (a long response in short blocks) are formed in double
    // precision, so the result stays within a millionth of the exact convolution.
    AlignedBuffer<double> olderReal, olderImag;
    AlignedBuffer<double> outputReal, outputImag;
    AlignedBuffer<T> work;
    AlignedBuffer<double> inverse;
    AlignedBuffer<double> overlap;
    AlignedBuffer<T> inputBlock;
    OouraFFTProcessor fft;
};

extern template class FFTConvolver<float, 1>;

} // namespace Vantor
