#pragma once

#include "dsp/cabinet/FFTConvolverDualBlock.h"

#include <cstdint>

namespace Vantor
{

// Convolution with velvet noise: one pulse of +1 or -1 in each cell of a fixed grid over the
// response's length, placed and signed by two seeded generators, the magnitudes summing to 100
// and decaying exponentially. The same settings give the same response at every start.
//
// Generating and splitting allocate (while audio is stopped); process and reset do not.
template <typename T>
class VelvetNoiseFFTConvolver
{
public:
    explicit VelvetNoiseFFTConvolver(float sampleRate);
    virtual ~VelvetNoiseFFTConvolver() = default;

    // Each regenerates the response.
    virtual void setSampleRate(float rate);
    // Splits the same response for calls of up to n samples.
    virtual void setBlockSize(int n);
    virtual void reset() { convolver.reset(); }
    // Builds the response from the settings below and hands it to the convolver.
    virtual void generate();

    void process(const T* input, T* output, int numSamples) { convolver.process(input, output, numSamples); }

    // Pulses per second, length in milliseconds, the envelope's time constant as a fraction of
    // the length (0 for none), and the generators' seed; generate applies them.
    int density = 16000;
    float lengthMilliseconds;
    float decay = 0.0f;
    uint32_t seed = 1;

    float getSampleRate() const { return sampleRate; }
    const FFTConvolverDualBlock<T, 1>& getConvolver() const { return convolver; }
    // The response as generate builds it.
    static void buildResponse(float sampleRate, int density, float lengthMilliseconds, float decay, uint32_t seed,
                              AlignedBuffer<T>& response);

private:
    float sampleRate;
    FFTConvolverDualBlock<T, 1> convolver;
};

extern template class VelvetNoiseFFTConvolver<float>;

} // namespace Vantor
