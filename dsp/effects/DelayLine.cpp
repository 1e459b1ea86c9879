#include "dsp/effects/DelayLine.h"

#include "dsp/effects/SampleCount.h"

#include <algorithm>

namespace Vantor
{

// A line always has room for one sample, so that a delay of 0 (a rate below 100 Hz in the
// delay mixer, a time below one sample) still indexes a buffer.
template <typename T>
DelayLine<T>::DelayLine(float rate, int delaySamples)
    : sampleRate(rate), capacity(std::max(1, 2 * std::clamp(delaySamples, 0, maximumCapacity / 2))),
      delay(std::min(std::max(delaySamples, 0), capacity - 1)), readIndex(0), writeIndex(delay)
{
    buffer.assign(static_cast<std::size_t>(capacity), T(0));
}

template <typename T>
void DelayLine<T>::processBlock(const T* input, T* output, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        output[i] = processSample(input[i]);
}

template <typename T>
T DelayLine<T>::processSample(T x)
{
    buffer[static_cast<std::size_t>(writeIndex)] = x;
    if (written < capacity)
        ++written;
    // The sample just written is the newest, so the one d behind it is the (d + 1)-th newest.
    const int behind = writeIndex - readIndex;
    const T y = at(readIndex, (behind >= 0 ? behind : behind + capacity) + 1);
    advance();
    return y;
}

template <typename T>
T DelayLine<T>::tap(int k) const
{
    return at(wrap(writeIndex - k));
}

template <typename T>
T DelayLine<T>::read() const
{
    return at(readIndex);
}

template <typename T>
T DelayLine<T>::tapInterpolated(T position) const
{
    const int k = static_cast<int>(position);
    const T fraction = position - static_cast<T>(k);
    const int newer = wrap(writeIndex - k);
    const T a = at(newer);
    const T b = at(newer == 0 ? capacity - 1 : newer - 1);
    return a + (b - a) * fraction;
}

template <typename T>
T DelayLine<T>::tapMilliseconds(T milliseconds) const
{
    return tapInterpolated(milliseconds * static_cast<T>(sampleRate) * static_cast<T>(0.001f));
}

template <typename T>
T DelayLine<T>::output() const
{
    return read();
}

template <typename T>
void DelayLine<T>::reset()
{
    written = 0;
    readIndex = 0;
    writeIndex = delay;
}

template <typename T>
void DelayLine<T>::copyStateFrom(const DelayLine& other)
{
    if (other.capacity != capacity)
        return;
    readIndex = other.readIndex;
    writeIndex = other.writeIndex;
    written = other.written;
    buffer = other.buffer;
}

template <typename T>
void DelayLine<T>::ensureCapacity(int n)
{
    if (n < capacity || capacity >= maximumCapacity)
        return;
    long long grown = capacity;
    while (grown <= n && grown < maximumCapacity)
        grown *= 2;
    capacity = static_cast<int>(std::min<long long>(grown, maximumCapacity));
    buffer.assign(static_cast<std::size_t>(capacity), T(0));
    written = 0;
    readIndex = 0;
    writeIndex = delay;
}

template <typename T>
int DelayLine<T>::setDelay(int d)
{
    readIndex = wrap(writeIndex - d);
    return readIndex;
}

template <typename T>
void DelayLine<T>::changeDelay(int n)
{
    n = std::max(n, 0);
    if (n == delay)
        return;
    ensureCapacity(n);
    n = std::min(n, capacity - 1);
    setDelay(n);
    delay = n;
}

template <typename T>
void DelayLine<T>::setSampleRate(float rate)
{
    if (rate == sampleRate)
        return;
    changeDelay(samplesAtRate(delay, sampleRate, rate));
    sampleRate = rate;
}

template class DelayLine<float>;
template class DelayLine<double>;

namespace
{
constexpr std::size_t initialTapCapacity = 16;
}

FractionalTappedDelayLine::FractionalTappedDelayLine()
{
    positions.reserve(initialTapCapacity);
    gains.reserve(initialTapCapacity);
}

void FractionalTappedDelayLine::addTap(double milliseconds, double gain)
{
    positions.push_back(std::max(0.0, static_cast<double>(line.getSampleRate()) * milliseconds / 1000.0));
    gains.push_back(gain);
}

double FractionalTappedDelayLine::readTaps() const
{
    double sum = 0.0;
    for (std::size_t i = 0; i < positions.size(); ++i)
        sum += line.tapInterpolated(positions[i]) * gains[i];
    return sum;
}

void FractionalTappedDelayLine::write(double x)
{
    line.processSample(x);
}

void FractionalTappedDelayLine::setSampleRate(float rate)
{
    const double oldRate = line.getSampleRate();
    if (static_cast<double>(rate) == oldRate || !(oldRate > 0.0))
        return;
    for (double& position : positions)
        position = std::max(0.0, position * rate / oldRate);
    line.setSampleRate(rate);
}

void FractionalTappedDelayLine::reset()
{
    line.reset();
}

} // namespace Vantor
