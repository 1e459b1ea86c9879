#pragma once

#include <mutex>

namespace Vantor::r8b
{

class RealFFT;
struct LowPassFilter;
struct FractionalDelayFilterBank;

// The converter's process-wide caches and their locks. Lock order: the filter cache lock may
// be held while the FFT pool lock is taken, never the other way round; the filter-bank lock
// is never held together with another. At exit the cached banks, filters and pooled FFTs
// are freed; objects still held by live converters are not.
struct ConverterState
{
    ConverterState() = default;
    ~ConverterState();
    ConverterState(const ConverterState&) = delete;
    ConverterState& operator=(const ConverterState&) = delete;

    static constexpr int maxFFTBits = 30;

    std::mutex fftPoolLock;
    RealFFT* fftPool[maxFFTBits + 1] = {};

    std::mutex filterCacheLock;
    LowPassFilter* filters = nullptr;
    int filterCount = 0;

    std::mutex filterBankLock;
    FractionalDelayFilterBank* dynamicBanks = nullptr;
    int dynamicBankCount = 0;
    FractionalDelayFilterBank* staticBanks = nullptr;
};

ConverterState& converterState();

} // namespace Vantor::r8b
