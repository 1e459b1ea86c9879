#pragma once

#include "dsp/resampler/CDSPProcessor.h"

namespace Vantor::r8b
{

// A 2x up- or downsampler with a short symmetric half-band kernel chosen by attenuation,
// stage index and third-band flag. A ring of 256 samples with a mirror of its start keeps
// every kernel window contiguous.
template <bool Downsampling>
class HalfBandStage : public CDSPProcessor, public CStdClassAllocator
{
public:
    HalfBandStage(double attenuation, int stageIndex, bool thirdBand, double previousLatency);

    int getLatency() const override { return 0; }
    double getFractionalLatency() const override { return fractionalLatency; }
    int getMaxOutputLength(int maxInputLength) const override
    {
        return Downsampling ? (maxInputLength + 1) / 2 : 2 * maxInputLength;
    }
    void clear() override;
    int process(const double* input, int length, double*& output) override;

    const double* getKernel() const noexcept { return kernel; }
    int getPairCount() const noexcept { return pairs; }

    using Routine = double* (*)(const double* ring, int& readPosition, int count, const double* kernel, double* out);

private:
    static constexpr int ringSize = 256;

    double ring[ringSize + (Downsampling ? 54 : 27)];
    const double* kernel;
    int pairs;
    int tapsBeforeCentre, samplesKeptAhead, mirrorLength;
    int latency;
    double fractionalLatency;
    int buffered = 0, writePosition = 0, readPosition = 0;
    int latencyLeft = 0;
    Routine routine;
};

// Doubles the rate; output sample 2i is input sample i. Placed after a block convolver that
// has already limited the band.
class CDSPHBUpsampler : public HalfBandStage<false>
{
public:
    using HalfBandStage::HalfBandStage;
};

// Halves the rate at gain 2; output i is centred on input sample 2i. Placed before a block
// convolver that limits the band and divides the gain out.
class CDSPHBDownsampler : public HalfBandStage<true>
{
public:
    using HalfBandStage::HalfBandStage;
};

} // namespace Vantor::r8b
