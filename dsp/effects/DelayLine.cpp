/*
 * Runs circular sample buffers through a read and a write index that advance together, and sums
 * fractional taps over such a buffer. A write raises the count of samples written, and reads
 * compare a sample's age with that count, so emptying a line means resetting the count and the
 * indices. Delay changes go through changeDelay, which makes room where it can, holds the delay
 * below the capacity and then moves the read index. A line on lent samples needs lend to supply
 * them before processing starts.
 */
#include "dsp/effects/DelayLine.h"

#include "dsp/effects/SampleCount.h"

#include <algorithm>

namespace Vantor
{

// A line always has room for one sample, so that a delay of 0 (a rate below 100 Hz in the
// delay mixer, a time below one sample) still indexes a buffer.
template <typename T, typename Stored>
DelayLine<T, Stored>::DelayLine(float rate, int delaySamples)
    : sampleRate(rate), capacity(std::max(1, 2 * std::clamp(delaySamples, 0, maximumCapacity / 2))),
      delay(std::min(std::max(delaySamples, 0), capacity - 1)), readIndex(0), writeIndex(delay)
{
    own.assign(static_cast<std::size_t>(capacity), static_cast<Stored>(0));
    samples = own.data();
}

template <typename T, typename Stored>
DelayLine<T, Stored>::DelayLine(float rate, int delaySamples, int lentCapacity, Stored* lentSamples)
    : sampleRate(rate), delay(std::max(delaySamples, 0))
{
    // lend sets the pointer, the capacity and both indices, which the initialiser list leaves
    // unset. It cuts the delay to the capacity, so delay has to be set first.
    lend(lentSamples, lentCapacity);
}

// A copy of an owning line points into its own copied buffer, so own has to be initialised before
// samples. A copy of a lent line shares the samples with the original, and a write through either
// changes both.
template <typename T, typename Stored>
DelayLine<T, Stored>::DelayLine(const DelayLine& other)
    : sampleRate(other.sampleRate), own(other.own), samples(other.isLent() ? other.samples : own.data()),
      capacity(other.capacity), delay(other.delay), readIndex(other.readIndex), writeIndex(other.writeIndex),
      written(other.written)
{
}

template <typename T, typename Stored>
DelayLine<T, Stored>& DelayLine<T, Stored>::operator=(const DelayLine& other)
{
    if (this == &other)
        return *this;
    sampleRate = other.sampleRate;
    own = other.own;
    samples = other.isLent() ? other.samples : own.data();
    capacity = other.capacity;
    delay = other.delay;
    readIndex = other.readIndex;
    writeIndex = other.writeIndex;
    written = other.written;
    return *this;
}

template <typename T, typename Stored>
void DelayLine<T, Stored>::processBlock(const T* input, T* output, int numSamples)
{
    // processSample is virtual, so a derived line's processing runs here too. Each input is read
    // before its output is written, so both may be the same buffer.
    for (int i = 0; i < numSamples; ++i)
        output[i] = processSample(input[i]);
}

template <typename T, typename Stored>
T DelayLine<T, Stored>::processSample(T x)
{
    samples[writeIndex] = static_cast<Stored>(x);
    if (written < capacity)
        ++written;
    // The sample just written is the newest, so the one d behind it is the (d + 1)-th newest.
    const int behind = writeIndex - readIndex;
    // The age is passed in because ageOf expects a write index that has already advanced: at delay
    // 0 it would answer capacity instead of 1. With capacity 8, write index 1 and read index 6,
    // behind is -5, wrapped to 3, so the age is 4.
    const T y = at(readIndex, (behind >= 0 ? behind : behind + capacity) + 1);
    advance();
    return y;
}

template <typename T, typename Stored>
T DelayLine<T, Stored>::tap(int k) const
{
    return at(wrap(writeIndex - k));
}

template <typename T, typename Stored>
T DelayLine<T, Stored>::read() const
{
    return at(readIndex);
}

template <typename T, typename Stored>
T DelayLine<T, Stored>::tapInterpolated(T position) const
{
    const int k = static_cast<int>(position);
    const T fraction = position - static_cast<T>(k);
    const int newer = wrap(writeIndex - k);
    const T a = at(newer);
    const T b = at(newer == 0 ? capacity - 1 : newer - 1);
    return a + (b - a) * fraction;
}

template <typename T, typename Stored>
T DelayLine<T, Stored>::tapMilliseconds(T milliseconds) const
{
    return tapInterpolated(milliseconds * static_cast<T>(sampleRate) * static_cast<T>(0.001f));
}

template <typename T, typename Stored>
T DelayLine<T, Stored>::output() const
{
    return read();
}

template <typename T, typename Stored>
void DelayLine<T, Stored>::reset()
{
    emptyAtDelay();
}

template <typename T, typename Stored>
void DelayLine<T, Stored>::emptyAtDelay()
{
    written = 0;
    readIndex = 0;
    writeIndex = delay;
}

template <typename T, typename Stored>
void DelayLine<T, Stored>::copyStateFrom(const DelayLine& other)
{
    // The indices fit only a buffer of equal capacity, so otherwise nothing is copied. The delay
    // field is left alone, and a later reset returns to this line's own delay.
    if (other.capacity != capacity || samples == nullptr || other.samples == nullptr)
        return;
    readIndex = other.readIndex;
    writeIndex = other.writeIndex;
    written = other.written;
    std::copy(other.samples, other.samples + capacity, samples);
}

template <typename T, typename Stored>
void DelayLine<T, Stored>::ensureCapacity(int n)
{
    if (n < capacity || capacity >= maximumCapacity || isLent())
        return;
    long long grown = capacity;
    while (grown <= n && grown < maximumCapacity)
        grown *= 2;
    capacity = static_cast<int>(std::min<long long>(grown, maximumCapacity));
    own.assign(static_cast<std::size_t>(capacity), static_cast<Stored>(0));
    samples = own.data();
    emptyAtDelay();
}

template <typename T, typename Stored>
int DelayLine<T, Stored>::setDelay(int d)
{
    readIndex = wrap(writeIndex - d);
    return readIndex;
}

template <typename T, typename Stored>
void DelayLine<T, Stored>::changeDelay(int n)
{
    n = std::max(n, 0);
    if (n == delay)
        return;
    ensureCapacity(n);
    // A lent line or one at the maximum has not grown, so the delay is cut to what fits. At a
    // distance of capacity the read index would meet the write index, as at 0.
    n = std::min(n, capacity - 1);
    setDelay(n);
    delay = n;
}

template <typename T, typename Stored>
void DelayLine<T, Stored>::setSampleRate(float rate)
{
    if (rate == sampleRate)
        return;
    changeDelay(samplesAtRate(delay, sampleRate, rate));
    sampleRate = rate;
}

template <typename T, typename Stored>
void DelayLine<T, Stored>::lend(Stored* lentSamples, int lentCapacity)
{
    // Assigning a fresh vector gives the memory back, where clear would keep it. The empty vector
    // is also what isLent tests, even when the lent pointer is null.
    own = std::vector<Stored>();
    samples = lentSamples;
    capacity = std::clamp(lentCapacity, 1, maximumCapacity);
    delay = std::min(delay, capacity - 1);
    emptyAtDelay();
}

template class DelayLine<float>;
template class DelayLine<double>;
template class DelayLine<double, float>;

namespace
{
constexpr std::size_t initialTapCapacity = 16;
}

template <typename Stored>
BasicFractionalTappedDelayLine<Stored>::BasicFractionalTappedDelayLine()
{
    positions.reserve(initialTapCapacity);
    gains.reserve(initialTapCapacity);
}

template <typename Stored>
BasicFractionalTappedDelayLine<Stored>::BasicFractionalTappedDelayLine(OnLentSamples)
    : line(44100.0f, 44100, 1, nullptr)
{
    positions.reserve(initialTapCapacity);
    gains.reserve(initialTapCapacity);
}

template <typename Stored>
void BasicFractionalTappedDelayLine<Stored>::addTap(double milliseconds, double gain)
{
    // Positions are kept in samples at the line's current rate: 10 ms at 44100 Hz is 441.
    positions.push_back(std::max(0.0, static_cast<double>(line.getSampleRate()) * milliseconds / 1000.0));
    gains.push_back(gain);
}

template <typename Stored>
double BasicFractionalTappedDelayLine<Stored>::readTaps() const
{
    double sum = 0.0;
    for (std::size_t i = 0; i < positions.size(); ++i)
        sum += line.tapInterpolated(positions[i]) * gains[i];
    return sum;
}

template <typename Stored>
void BasicFractionalTappedDelayLine<Stored>::write(double x)
{
    line.processSample(x);
}

template <typename Stored>
void BasicFractionalTappedDelayLine<Stored>::setSampleRate(float rate)
{
    const double oldRate = line.getSampleRate();
    if (static_cast<double>(rate) == oldRate || !(oldRate > 0.0))
        return;
    // 441 samples at 44100 Hz become 480 at 48000. Lent storage does not grow with the taps, so
    // its owner has to lend anew when getReach exceeds the capacity.
    for (double& position : positions)
        position = std::max(0.0, position * rate / oldRate);
    line.setSampleRate(rate);
}

template <typename Stored>
void BasicFractionalTappedDelayLine<Stored>::reset()
{
    line.reset();
}

template <typename Stored>
int BasicFractionalTappedDelayLine<Stored>::getReach() const
{
    // A tap at p reads the samples trunc (p) and trunc (p) + 1 back.
    double longest = 0.0;
    for (const double position : positions)
        longest = std::max(longest, position);
    // A longest tap of 441.5 reads 441 and 442 back and gives 442. Without taps the result is 1,
    // the smallest capacity a line has.
    return static_cast<int>(longest) + 1;
}

template class BasicFractionalTappedDelayLine<double>;
template class BasicFractionalTappedDelayLine<float>;

} // namespace Vantor
