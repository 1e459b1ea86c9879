/*
 * Turns a stream of samples into a detected frequency and maps a frequency to a note and a tuning
 * position. Samples pass through process, which averages them down at high rates, into the
 * accumulator, whose result getFrequency scales to Hz. The note table is built once in the
 * constructor and only read afterwards. A rate change restarts the analysis.
 */
#include "dsp/effects/Tuner.h"

#include <cmath>

namespace Vantor
{

namespace
{
// About 21.53 Hz; with a 220 Hz reference this falls in range 8, so silence shows as F1.
constexpr double silenceFrequency = 44100.0 / 2048.0;

const String* buildNoteNames()
{
    static const char* const letters[] = { "A", "A", "B", "C", "C", "D", "D", "E", "F", "F", "G", "G" };
    static const bool sharp[] = { false, true, false, false, true, false, true, false, false, true, false, true };
    static String names[Tuner<double>::numRanges];
    // Adding 9 makes the octave number step at C instead of A: index 2 gives 11 / 12 = 0 (B0),
    // index 3 gives 12 / 12 = 1 (C1), index 87 gives C8.
    for (int i = 0; i < Tuner<double>::numRanges; ++i)
        names[i] = String(letters[i % 12]) + ((i + 9) / 12) + (sharp[i % 12] ? "#" : "");
    return names;
}

// The factor that brings the rate to at most 48 kHz.
int decimationFor(float rate)
{
    // 44100 gives 1, 88200 gives 2 and 192000 gives 4. Zero, negative, NaN or huge rates fail the
    // test below and give 1.
    const float factor = std::ceil(rate / Tuner<double>::highestAnalysisRate);
    return factor > 1.0f && factor < 1024.0f ? static_cast<int>(factor) : 1;
}
} // namespace

template <typename T>
Tuner<T>::Tuner(int method, int windowLength, float sampleRate, int hop, double referenceFrequency)
    : accumulator(windowLength, hop, method), halfWindow(windowLength / 2)
{
    const double base = referenceFrequency * 0.0625;
    for (int i = 0; i < numRanges; ++i)
    {
        // The upper bound of range i and the lower bound of range i + 1 come from the same
        // exponent, so neighbours meet without gap or overlap.
        const float centre = static_cast<float>(base) * std::pow(2.0f, static_cast<float>(i) / 12.0f);
        ranges.add({ noteName(i),
                     static_cast<double>(centre),
                     { base * std::pow(2.0, (i - 0.5) / 12.0), base * std::pow(2.0, (i + 0.5) / 12.0) } });
    }
    setSampleRate(sampleRate);
}

template <typename T>
void Tuner<T>::setSampleRate(float rate)
{
    decimation = decimationFor(rate);
    analysisRate.store(rate / static_cast<float>(decimation));
    // A half-filled group was summed for the old factor, so it must be dropped.
    reset();
}

template <typename T>
void Tuner<T>::reset()
{
    accumulator.reset();
    groupFill = 0;
    groupSum = static_cast<T>(0);
}

template <typename T>
void Tuner<T>::process(const T* samples, int numSamples)
{
    if (decimation == 1)
    {
        accumulator.process(samples, numSamples);
        return;
    }
    // The means go to the accumulator in pieces: each push moves its whole window.
    T means[256];
    int count = 0;
    // The group's sum and fill are members, so a group may span calls: with a factor of 2, five
    // samples yield two means and the fifth waits for the next block.
    for (int i = 0; i < numSamples; ++i)
    {
        groupSum += samples[i];
        if (++groupFill < decimation)
            continue;
        means[count++] = groupSum / static_cast<T>(decimation);
        groupFill = 0;
        groupSum = static_cast<T>(0);
        if (count == 256)
        {
            accumulator.process(means, count);
            count = 0;
        }
    }
    accumulator.process(means, count);
}

template <typename T>
double Tuner<T>::getFrequency() const
{
    // The result is in cycles per analysed sample: a lag of 100 at 44100 Hz is 0.01, or 441 Hz.
    const double result = static_cast<double>(accumulator.getResult());
    // The detector's answer when it found no period: a lag of half the window, not refined.
    if (result == 1.0 / static_cast<double>(halfWindow))
        return silenceFrequency;
    return result * static_cast<double>(analysisRate.load());
}

template <typename T>
int Tuner<T>::findRange(double f) const
{
    for (int i = 0; i < ranges.size(); ++i)
        if (ranges[i].frequency.contains(f))
            return i;
    // Reached for values outside the table and for NaN, which no range contains.
    return -1;
}

template <typename T>
double Tuner<T>::getTuning(double f) const
{
    if (ranges[0].frequency.minimum > f)
        return 0.0;
    if (f >= ranges[numRanges - 1].frequency.maximum)
        return 1.0;
    const int index = findRange(f);
    if (index < 0)
        return 0.0;
    const FrequencyRange& range = ranges[index].frequency;
    // The centre moved to the arithmetic middle of the bounds, so the value is linear in Hz.
    const double scaled = f * ((range.minimum + range.maximum) / 2.0) / ranges[index].centre;
    // The scaling factor is slightly above 1, so the top sliver of a range overshoots. Around 220
    // Hz the bounds are 213.74 and 226.45: 220 becomes 220.09 and reads 0.5, while 226.4 becomes
    // 226.49 and is held at 1.
    if (scaled > range.maximum)
        return 1.0;
    if (range.minimum > scaled)
        return 0.0;
    return static_cast<float>((scaled - range.minimum) / (range.maximum - range.minimum));
}

template <typename T>
int Tuner<T>::getNoteIndex(double frequency) const
{
    // Rounding to float first means a value very close to a bound can land in the neighbouring
    // range.
    const double f = static_cast<float>(frequency);
    if (f < ranges[0].frequency.minimum)
        return 0;
    if (f >= ranges[numRanges - 1].frequency.maximum)
        return numRanges - 1;
    const int index = findRange(f);
    return index < 0 ? 0 : index;
}

template <typename T>
int Tuner<T>::noteInOctave(int index)
{
    return index >= 1 && index < numRanges ? index % 12 : 0;
}

template <typename T>
const String& Tuner<T>::noteName(int index)
{
    // Built on the first call and kept for the program's lifetime, so returned references stay
    // valid. An index outside the table gives "A0".
    static const String* const names = buildNoteNames();
    return names[index >= 0 && index < numRanges ? index : 0];
}

template class Tuner<double>;

} // namespace Vantor
