#pragma once

#include "dsp/resampler/AlignedBuffer.h"
#include "dsp/resampler/CDSPProcessor.h"

#include <memory>
#include <vector>

namespace Vantor::r8b
{

// Converts a stream of doubles from one sample rate to another through a short chain of
// block convolvers, half-band stages and a fractional interpolator chosen from the ratio of
// the rates. The chain removes its own integer delay: the first output sample belongs to
// input time 0, and fed with zeros it keeps delivering the tail of its filters.
class CDSPResampler : public CDSPProcessor, public CStdClassAllocator
{
public:
    // transitionBand in percent of the band, attenuation in dB. Rates must be positive and
    // maxInputLength at least 1.
    CDSPResampler(double sourceRate, double destinationRate, int maxInputLength, double transitionBand,
                  double attenuation, PhaseResponse phase);

    int getLatency() const override { return 0; }
    double getFractionalLatency() const override { return fractionalLatency; }
    int getMaxOutputLength(int) const override { return maxOutputLength; }
    void clear() override;
    // With no stages output is set to input. Otherwise it points into a buffer of the chain,
    // valid until the next process, clear or destruction.
    int process(const double* input, int length, double*& output) override;

    // Converts a whole signal into exactly destinationLength samples: the source in pieces of at
    // most the maximum input length, then zeros for the filters' tail; clears the converter
    // afterwards. Allocates its work buffer: not for the audio thread.
    void processWhole(const float* source, int sourceLength, float* destination, int destinationLength);

    int getStageCount() const noexcept { return static_cast<int>(stages.size()); }
    const CDSPProcessor& getStage(int index) const noexcept { return *stages[static_cast<std::size_t>(index)]; }

private:
    // The chain for the ratio of the two rates.
    void addStages(double sourceRate, double destinationRate, double transitionBand);
    void addBlockConvolver(double cutoff, double transitionBand, double gain, int upFactor, int downFactor);
    void addStage(std::unique_ptr<CDSPProcessor> stage);

    std::vector<std::unique_ptr<CDSPProcessor>> stages;
    AlignedBuffer<double> buffers;
    int capacity[2] = { 0, 0 };
    int nextBuffer = 0;
    int maxInputLength;
    int maxOutputLength;
    double fractionalLatency = 0.0;
    double attenuation;
    PhaseResponse phase;
};

// The preset the cabinet uses: 2 percent transition band, 180.15 dB, linear phase.
class CDSPResampler24 : public CDSPResampler
{
public:
    CDSPResampler24(double sourceRate, double destinationRate, int maxInputLength)
        : CDSPResampler(sourceRate, destinationRate, maxInputLength, 2.0, 180.15, linearPhase)
    {
    }
};

} // namespace Vantor::r8b
