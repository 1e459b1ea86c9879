/*
 * Keeps idle FFT objects in one linked stack per size, so that acquiring pops one or builds it and
 * releasing pushes it back.
 */
#include "dsp/resampler/RealFFT.h"

#include "dsp/resampler/ConverterState.h"

namespace Vantor::r8b
{

RealFFT::RealFFT(int bits)
    : sizeBits(bits), length(1 << bits), inverseScale(2.0 / static_cast<double>(1 << bits)),
      dft(static_cast<std::size_t>(1) << bits)
{
}

RealFFT* acquireFFT(int sizeBits)
{
    auto& state = converterState();
    {
        std::lock_guard<std::mutex> lock(state.fftPoolLock);
        if (RealFFT* fft = state.fftPool[sizeBits])
        {
            state.fftPool[sizeBits] = fft->next;
            fft->next = nullptr;
            return fft;
        }
    }
    // Built after the lock is released, so a slow construction doesn't hold up other threads.
    return new RealFFT(sizeBits);
}

void releaseFFT(RealFFT* fft)
{
    auto& state = converterState();
    std::lock_guard<std::mutex> lock(state.fftPoolLock);
    fft->next = state.fftPool[fft->sizeBits];
    state.fftPool[fft->sizeBits] = fft;
}

} // namespace Vantor::r8b
