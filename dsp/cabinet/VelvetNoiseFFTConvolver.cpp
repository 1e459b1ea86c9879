/*
 * Builds a response of sparse random pulses and loads it into a two-stage convolver. A new rate or
 * an explicit generate builds it from the settings, while a new block size only splits the
 * existing one again, so an edited setting waits for the next generate.
 */
#include "dsp/cabinet/VelvetNoiseFFTConvolver.h"

#include "dsp/effects/SampleCount.h"

#include <cmath>
#include <random>

namespace Vantor
{

namespace
{
// A uniform draw on [0, 1) from two 32-bit outputs, the first the low half.
double draw(std::mt19937& generator)
{
    const double low = static_cast<double>(generator());
    // The high half carries the weight: 2147483648 with a low half of 0 gives 0.5.
    const double high = static_cast<double>(generator());
    return (low + high * 4294967296.0) / 18446744073709551616.0;
}
} // namespace

// The length is 0.4 s in whole samples, 17640 or 400 ms at 44100 Hz; it then stays fixed in
// milliseconds when the rate changes.
template <typename T>
VelvetNoiseFFTConvolver<T>::VelvetNoiseFFTConvolver(float rate)
    : lengthMilliseconds(static_cast<float>(std::trunc(0.4f * rate)) * 1000.0f / rate), sampleRate(rate)
{
    generate();
}

template <typename T>
void VelvetNoiseFFTConvolver<T>::setSampleRate(float rate)
{
    sampleRate = rate;
    generate();
}

template <typename T>
void VelvetNoiseFFTConvolver<T>::setBlockSize(int n)
{
    AlignedBuffer<T> response;
    convolver.copyResponse(response);
    convolver.init(n, convolver.getTailBlockSize(), response.getData(), response.size());
}

template <typename T>
void VelvetNoiseFFTConvolver<T>::buildResponse(float rate, int pulsesPerSecond, float milliseconds, float envelope,
                                               uint32_t generatorSeed, AlignedBuffer<T>& response)
{
    const int length = samplesForMilliseconds(milliseconds, rate);
    response.resize(0);
    // Only pulse positions are written below, so the gaps rely on the buffer starting out as
    // zeros.
    response.resize(length);
    if (length < 1 || pulsesPerSecond < 1)
        return;
    std::mt19937 positions(generatorSeed);
    std::mt19937 signs(generatorSeed + 1);
    const int cell = static_cast<int>(std::ceil(rate / static_cast<float>(pulsesPerSecond)));
    const int pulses = length / cell;
    T* const samples = response.getData();
    for (int m = 0; m < pulses; ++m)
    {
        const double u = draw(positions);
        // The pulse stays in its own cell and so inside the response: cell 3, m = 2 and u = 0.6
        // give 1.2 + 6, rounded to 7.
        const int position = static_cast<int>(std::round((cell - 1) * u + static_cast<double>(cell) * m));
        samples[position] = draw(signs) >= 0.5 ? static_cast<T>(1) : static_cast<T>(-1);
    }
    if (pulses > 0)
        for (int i = 0; i < length; ++i)
            samples[i] = samples[i] / static_cast<T>(pulses) * static_cast<T>(100);
    // The envelope follows the scaling, so any decay brings the sum under 100. At 0.23 the last
    // sample is down to about 0.013.
    const double timeConstant = static_cast<double>(length) * envelope;
    if (timeConstant > 0.0)
        for (int i = 0; i < length; ++i)
            samples[i] *= static_cast<T>(std::exp(-static_cast<double>(i) / timeConstant));
}

template <typename T>
void VelvetNoiseFFTConvolver<T>::generate()
{
    AlignedBuffer<T> response;
    buildResponse(sampleRate, density, lengthMilliseconds, decay, seed, response);
    convolver.init(convolver.getHeadBlockSize(), convolver.getTailBlockSize(), response.getData(), response.size());
}

template class VelvetNoiseFFTConvolver<float>;

} // namespace Vantor
