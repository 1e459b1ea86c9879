#pragma once

#include "dsp/resampler/AlignedBuffer.h"
#include "dsp/resampler/CDSPProcessor.h"

namespace Vantor::r8b
{

// A Kaiser-windowed sinc low-pass kernel, stored as its spectrum of 2^(blockSizeBits + 1)
// points in the packed layout of RealFFT, scaled by 2/N so that an unscaled inverse gives
// the filtered signal. Shared through the process-wide cache; never changed once designed.
struct LowPassFilter : public CStdClassAllocator
{
    double normalisedFrequency = 0; // cutoff as a fraction of the Nyquist frequency
    double transitionBand = 0;      // percent
    double attenuation = 0;         // dB
    int phase = linearPhase;
    double gain = 1;

    LowPassFilter* next = nullptr;
    int referenceCount = 0;

    bool zeroPhase = true; // linear phase, centred on index 0 (negative taps wrapped to the end)
    int latency = 0;
    double latencyFraction = 0;
    int kernelLength = 0;
    int blockSizeBits = 0; // smallest B with 2^B > kernelLength
    AlignedBuffer<double> spectrum;
};

// The cached filter for these five values (exact comparison), designed when missing, with
// its reference count raised. Holds the cache lock throughout.
LowPassFilter& getLowPassFilter(double normalisedFrequency, double transitionBand, double attenuation,
                                PhaseResponse phase, double gain);

// Drops one reference; the filter stays cached.
void releaseLowPassFilter(LowPassFilter& filter);

// Number of cached filters.
int getLowPassFilterCacheSize();

// Replaces a kernel of `length` taps by its minimum-phase version and returns its group
// delay at DC, in samples.
double makeMinimumPhase(double* kernel, int length);

// Group delay of an FIR kernel at angular frequency theta, in samples.
double groupDelay(const double* kernel, int length, double theta);

} // namespace Vantor::r8b
