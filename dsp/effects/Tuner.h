#pragma once

#include "dsp/effects/PitchAccumulator.h"
#include "foundation/Array.h"
#include "foundation/String.h"
#include "framework/RelaxedAtomic.h"

namespace Vantor
{

// The chromatic tuner's core: 88 note ranges, a semitone wide each, counted from a quarter of
// the reference frequency's octave below (13.75 Hz for 220 Hz), and a pitch accumulator over
// the input.
//
// Rates above 48 kHz are decimated by whole factors (the mean of each group of samples) to
// 24 to 48 kHz before the analysis, so that the window covers the same time, and with it the
// same lowest string, at every rate. A window in which no period is found (silence) reads
// 44100 / 2048 Hz at every rate, as it does at 44.1 kHz without decimation.
//
// Threads: process, reset and setSampleRate belong to the audio thread (the last two while it
// does not process); the frequency and everything derived from it may be read on any thread.
template <typename T>
class Tuner
{
public:
    struct FrequencyRange
    {
        double minimum; // included
        double maximum; // excluded

        bool contains(double f) const { return f >= minimum && f < maximum; }
    };

    struct TunerRange
    {
        String name;
        double centre;
        FrequencyRange frequency;
    };

    static constexpr int numRanges = 88;
    static constexpr float highestAnalysisRate = 48000.0f;

    Tuner(int method, int windowLength, float sampleRate, int hop, double referenceFrequency);

    void setSampleRate(float rate);
    void reset();
    void process(const T* samples, int numSamples);

    // The last detected frequency in Hz; 0 before any detection and after a reset.
    double getFrequency() const;
    // 0 half a semitone flat, 0.5 in tune, towards 1 half a semitone sharp.
    double getTuning(double frequency) const;
    int getNoteIndex(double frequency) const;

    const Array<TunerRange>& getRanges() const { return ranges; }

    // index mod 12 (0 A to 11 G sharp) for the indices 1 to 87, else 0.
    static int noteInOctave(int index);
    // "A0", "A0#", "B0", "C1", ... "C8".
    static const String& noteName(int index);

private:
    // The first range that holds f, or -1.
    int findRange(double f) const;

    Array<TunerRange> ranges{ 16 };
    PitchAccumulator<T> accumulator;
    int halfWindow;
    int decimation = 1;
    int groupFill = 0;
    T groupSum = static_cast<T>(0);
    RelaxedAtomic<float> analysisRate;
};

extern template class Tuner<double>;

} // namespace Vantor
