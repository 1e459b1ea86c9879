#pragma once

#include "dsp/filters/OouraFFTProcessor.h"
#include "dsp/resampler/CDSPProcessor.h"

namespace Vantor::r8b
{

// A pooled real FFT of 2^sizeBits points in the classic packed layout: data[0] = R[0],
// data[1] = R[n/2], data[2k] = R[k], data[2k+1] = I[k] with I[k] the +sin sum. The inverse is
// not scaled: it returns n/2 times the signal, inverseScale undoes that.
class RealFFT : public CStdClassAllocator
{
public:
    explicit RealFFT(int bits);

    void forward(double* data) const noexcept { dft.forward(data); }
    void inverse(double* data) const noexcept { dft.inverse(data); }

    const int sizeBits;
    const int length;
    const double inverseScale;
    RealFFT* next = nullptr;

private:
    OouraRealDFT dft;
};

// Takes an FFT of 2^sizeBits points (0 ... 30) from the pool, creating one when none is free.
RealFFT* acquireFFT(int sizeBits);
// Returns an FFT to the pool; the next acquire of its size gets it first.
void releaseFFT(RealFFT* fft);

// Holds one pooled FFT for the life of its owner.
class FFTHolder : public CStdClassAllocator
{
public:
    explicit FFTHolder(int sizeBits) : fft(acquireFFT(sizeBits)) {}
    ~FFTHolder() { releaseFFT(fft); }
    FFTHolder(const FFTHolder&) = delete;
    FFTHolder& operator=(const FFTHolder&) = delete;

    RealFFT& operator*() const noexcept { return *fft; }
    RealFFT* operator->() const noexcept { return fft; }

private:
    RealFFT* fft;
};

} // namespace Vantor::r8b
