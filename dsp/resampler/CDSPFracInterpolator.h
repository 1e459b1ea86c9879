#pragma once

#include "dsp/resampler/CDSPProcessor.h"
#include "dsp/resampler/FractionalDelayFilterBank.h"

#include <optional>

namespace Vantor::r8b
{

struct WholeSteps
{
    int inputStep;
    int outputStep;
};

// Whether rates a and b have a small common step: their common divisor by at most 49
// subtractions, both steps whole and the output step at most 1500.
std::optional<WholeSteps> wholeStepping(double sourceRate, double destinationRate);

// Changes the rate by any ratio of an already band-limited, oversampled signal. Each output
// is a windowed-sinc fractional-delay filter over L input samples, taken from a bank of
// exact phases with whole stepping, else interpolated between the phases of a fine bank.
class CDSPFracInterpolator : public CDSPProcessor, public CStdClassAllocator
{
public:
    // Only the ratio of the two rates matters.
    CDSPFracInterpolator(double sourceRate, double destinationRate, double attenuation, bool thirdBand,
                         double previousLatency);
    ~CDSPFracInterpolator() override;

    int getLatency() const override { return 0; }
    double getFractionalLatency() const override { return fractionalLatency; }
    int getMaxOutputLength(int maxInputLength) const override;
    void clear() override;
    int process(const double* input, int length, double*& output) override;

    double getSourceRate() const noexcept { return sourceRate; }
    double getDestinationRate() const noexcept { return destinationRate; }
    bool isWholeStepping() const noexcept { return whole; }
    int getFilterLength() const noexcept { return filterLength; }
    const FractionalDelayFilterBank& getFilterBank() const noexcept { return bank; }

private:
    static constexpr int ringSize = 256;

    double* wholeSteppingOutputs(double* out);
    double* interpolatedOutputs(double* out);

    int filterLength, halfLength;
    double ring[ringSize + 29];
    double sourceRate, destinationRate;
    bool whole;
    int inputStep = 0, outputStep = 0;
    double initialFraction;
    int initialPhase = 0;
    int latency;
    double fractionalLatency;
    int buffered = 0, writePosition = 0, readPosition = 0;
    int inputToDrop = 0;
    double positionFraction = 0;
    int phase = 0;
    FractionalDelayFilterBank& bank;
    int outputCounter = 0, lastWholePosition = 0;
    double positionShift = 0;
};

} // namespace Vantor::r8b
