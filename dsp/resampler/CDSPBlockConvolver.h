#pragma once

#include "dsp/resampler/AlignedBuffer.h"
#include "dsp/resampler/CDSPProcessor.h"
#include "dsp/resampler/LowPassFilter.h"
#include "dsp/resampler/RealFFT.h"

#include <memory>

namespace Vantor::r8b
{

// Upsamples by L, filters with a cached low-pass kernel by overlap-save FFT convolution and
// downsamples by M. Power-of-two upsampling widens the spectrum of the short block instead of
// transforming zero-stuffed samples; power-of-two downsampling runs a shorter inverse
// transform. The first output sample is the filtered signal at input time 0.
class CDSPBlockConvolver : public CDSPProcessor, public CStdClassAllocator
{
public:
    // Takes over one reference of the filter. previousLatency is the fractional latency of
    // the stage before, in its output samples.
    CDSPBlockConvolver(LowPassFilter& filter, int upFactor, int downFactor, double previousLatency);
    ~CDSPBlockConvolver() override;

    int getLatency() const override { return 0; }
    double getFractionalLatency() const override { return fractionalLatency; }
    int getMaxOutputLength(int maxInputLength) const override
    {
        return (maxInputLength * upFactor + downFactor - 1) / downFactor;
    }
    void clear() override;
    int process(const double* input, int length, double*& output) override;

    int getUpFactor() const noexcept { return upFactor; }
    int getDownFactor() const noexcept { return downFactor; }
    const LowPassFilter& getFilter() const noexcept { return filter; }
    int getTailLength() const noexcept { return tailLength; }
    int getBlockInputLength() const noexcept { return blockInputLength; }
    int getInitialLatency() const noexcept { return latency; }

private:
    void copyIn(const double*& input, int count, int position);
    void emit(double*& output, int count, int offset);
    void emitSegment(double*& output, int count, int offset);
    void filterBlock();

    LowPassFilter& filter;
    FFTHolder forwardFFT;
    std::unique_ptr<FFTHolder> separateInverseFFT;
    RealFFT* inverseFFT;
    int upFactor, downFactor;
    int blockLength;      // N
    int outputOffset;     // the filter's latency when it is centred on 0
    int tailLength;       // P: samples of the previous block kept for the overlap
    int blockInputLength; // I: new samples per block, at the upsampled rate
    int latency;          // upsampled samples to drop at the start
    double fractionalLatency;
    int upShift, downShift;
    int inputDelay;
    AlignedBuffer<double> storage; // input block, output block, tail
    double* inputBlock;
    double* outputBlock;
    double* tail;
    int roomLeft = 0, latencyLeft = 0, zerosOwed = 0, skip = 0;
};

} // namespace Vantor::r8b
