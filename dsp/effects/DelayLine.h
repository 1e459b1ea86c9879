#pragma once

#include <vector>

namespace Vantor
{

// A circular delay line of samples read and written as T and stored as Stored (float or double,
// T by default): a delay in whole samples between the write and the read index, and reads at any
// whole or fractional distance behind the write index. Times in milliseconds follow the line's
// sample rate, and a new rate keeps them.
//
// processSample writes before it reads, so a delay of d returns the input of d calls earlier
// (d = 0 returns the input itself). Reads must stay below the capacity; changeDelay grows the
// buffer first when a delay needs it. One owner, one thread at a time; only growing allocates.
//
// The buffer is the line's own, or samples lent to it (a share of a unit's storage, see
// LineStorage): a line on lent samples has the capacity it was lent, never grows and is not read
// or written while it has none.
//
// A reset costs the same for a line of seconds as for one of a few samples: it forgets how many
// samples were written instead of clearing the buffer, and a read reaching further back than
// what was written since gives silence. A reverb switched on while audio plays resets lines of
// megabytes on the audio thread, and a line lent samples another line wrote starts silent.
template <typename T, typename Stored = T>
class DelayLine
{
public:
    // n >= 1 samples of delay in a buffer of 2 n; the default is one second at 44100 Hz.
    explicit DelayLine(float sampleRate = 44100.0f, int delaySamples = 44100);
    // n samples of delay on capacity lent samples (none yet when null).
    DelayLine(float sampleRate, int delaySamples, int capacity, Stored* lentSamples);
    DelayLine(const DelayLine& other);
    DelayLine& operator=(const DelayLine& other);
    virtual ~DelayLine() = default;

    virtual void processBlock(const T* input, T* output, int numSamples);
    virtual T processSample(T x);
    // The sample written k calls ago (k = 1 is the newest).
    virtual T tap(int k) const;
    // The sample processSample would return next for a non-zero delay.
    virtual T read() const;
    // Linear between the samples at trunc(position) and one older, weighted by the fraction.
    virtual T tapInterpolated(T position) const;
    virtual T tapMilliseconds(T milliseconds) const;
    virtual T output() const;
    // Silence; the delay and the capacity stay.
    virtual void reset();
    // Indices and samples of a line of the same capacity.
    virtual void copyStateFrom(const DelayLine& other);
    // Doubles the capacity until it exceeds n, dropping the contents; nothing when n fits.
    virtual void ensureCapacity(int n);
    // Moves the read index d behind the write index and returns it; the delay field stays.
    virtual int setDelay(int d);

    // Grows the buffer when needed, then moves the read index.
    void changeDelay(int n);
    // Keeps the delay's time in milliseconds.
    void setSampleRate(float rate);
    // From now on the line works on capacity samples it does not own (none yet when null), empty,
    // its delay within them; its own buffer goes.
    void lend(Stored* samples, int capacity);

    float getSampleRate() const { return sampleRate; }
    int getCapacity() const { return capacity; }
    int getDelay() const { return delay; }
    int getReadIndex() const { return readIndex; }
    int getWriteIndex() const { return writeIndex; }

    // Largest capacity a line grows to (and so the longest delay, one less).
    static constexpr int maximumCapacity = 1 << 30;

private:
    void advance()
    {
        if (++writeIndex == capacity)
            writeIndex = 0;
        if (++readIndex == capacity)
            readIndex = 0;
    }

    int wrap(int index) const { return index < 0 ? index + capacity : index; }
    // The sample at a buffer index, or silence when it was written before the last reset. Its
    // age is its rank among the samples written, newest first: the newest is 1, the slot written
    // next holds the oldest (capacity).
    T at(int index, int age) const { return age <= written ? static_cast<T>(samples[index]) : static_cast<T>(0); }
    int ageOf(int index) const
    {
        const int age = writeIndex - index;
        return age > 0 ? age : age + capacity;
    }
    T at(int index) const { return at(index, ageOf(index)); }

    // Lent samples, or the line's own buffer.
    bool isLent() const { return own.empty(); }
    void emptyAtDelay();

    float sampleRate;
    std::vector<Stored> own;
    Stored* samples;
    int capacity;
    int delay;
    int readIndex;
    int writeIndex;
    // Samples written since the last reset, up to the capacity.
    int written = 0;
};

extern template class DelayLine<float>;
extern template class DelayLine<double>;
extern template class DelayLine<double, float>;

// Builds a tapped line that works on samples lent to it later (lend).
struct OnLentSamples
{
};

// A line read through a list of fractional taps with gains (early reflections), its samples
// stored as Stored: readTaps sums the taps before write stores the next sample, so a tap at p
// samples yields the input of p samples before the one about to be written.
template <typename Stored>
class BasicFractionalTappedDelayLine
{
public:
    BasicFractionalTappedDelayLine();
    explicit BasicFractionalTappedDelayLine(OnLentSamples);
    virtual ~BasicFractionalTappedDelayLine() = default;

    void addTap(double milliseconds, double gain);
    double readTaps() const;
    void write(double x);
    // Taps and the line's delay keep their times in milliseconds.
    void setSampleRate(float rate);
    // Silence; the taps stay.
    void reset();
    // The samples the taps read back from the newest: the least capacity the line can have.
    int getReach() const;
    void lend(Stored* samples, int capacity) { line.lend(samples, capacity); }
    int getCapacity() const { return line.getCapacity(); }

    int getNumTaps() const { return static_cast<int>(positions.size()); }
    double getTapPosition(int index) const { return positions[static_cast<std::size_t>(index)]; }
    double getTapGain(int index) const { return gains[static_cast<std::size_t>(index)]; }
    const DelayLine<double, Stored>& getLine() const { return line; }

private:
    DelayLine<double, Stored> line;
    std::vector<double> positions;
    std::vector<double> gains;
};

using FractionalTappedDelayLine = BasicFractionalTappedDelayLine<double>;

extern template class BasicFractionalTappedDelayLine<double>;
extern template class BasicFractionalTappedDelayLine<float>;

} // namespace Vantor
