#pragma once

#include "dsp/effects/DelayLine.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Vantor
{

// A plate-reverb network after Dattorro's figure: pre-delay, input bandwidth filter, four input
// diffusers, a figure-of-eight tank of two halves with modulated stages, damping and decay, and
// seven output taps per side; beside it two sets of filtered early-reflection taps.
//
// The all-pass stages' base lengths, whole samples at 44.1 kHz, are used as milliseconds and
// scaled by "time", which gives the long, smooth tail the plate unit is named for.
//
// Parameters by identifier (plain values): 0 pre-delay (ms), 1 early-reflection level,
// 2 bandwidth, 3 decay, 4 damping, 5 density, 6 time, 7 modulation, 8 dry, 9 wet. Pre-delay and
// time are limited to longestPreDelayMs and 0.1 .. 1, and each line is sized for what they reach
// at the rate, so no parameter grows a line.
//
// The network computes in T and stores its lines' samples as Stored: float samples round each
// value far below hearing, also where the tank recirculates for seconds. The samples are lent
// (lend): one block of getStorageSize () of them, which the owning unit borrows while the network
// sounds; until then the network is not run. A rate change sizes the lines anew and takes the
// samples back.
//
// One thread at a time: it belongs to the audio thread once audio runs.
template <typename T, typename Stored = float>
class DattorroReverb
{
public:
    static constexpr double longestPreDelayMs = 200.0;
    static constexpr double shortestTime = 0.1;
    static constexpr double longestTime = 1.0;
    static constexpr int numAllPassStages = 8;
    static constexpr int numOutputTaps = 14;

    explicit DattorroReverb(float sampleRate);

    void setParameter(uint32_t identifier, float value);
    T getParameter(uint32_t identifier) const;
    void setTime(T time);

    // Keeps every delay, tap and filter cutoff at its time or frequency; resets.
    void setSampleRate(float rate);
    float getSampleRate() const { return sampleRate; }
    void reset();

    // The samples the lines need at the rate.
    std::size_t getStorageSize() const { return storageSize; }
    // The lines work on getStorageSize () samples from here on (none when null), starting silent.
    void lend(Stored* samples);

    void processBlock(const T* input, T* output, int numSamples);
    void processBlock(const T* input, T* outputLeft, T* outputRight, int numSamples);
    void processBlock(const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight, int numSamples);

    int getPreDelaySamples() const { return preDelay.getDelay(); }
    int getTankDelaySamples(int index) const { return tank[static_cast<size_t>(index)].getDelay(); }
    int getAllPassDelaySamples(int stage) const { return allPass[static_cast<size_t>(stage)].line.getDelay(); }
    T getAllPassGain(int stage) const { return allPass[static_cast<size_t>(stage)].gain; }
    int getExcursion() const { return excursion; }
    T getOutputTapPosition(int index) const { return tapPositions[static_cast<size_t>(index)]; }
    T getBandwidthCoefficient() const { return bandwidthFilter.g; }
    T getEarlyReflectionCoefficient() const { return early[0].filter.g; }

private:
    // y = g x + (1 - g) y_previous.
    struct OnePole
    {
        T g;
        T state = static_cast<T>(0);
        T process(T x) { return state = g * x + (static_cast<T>(1) - g) * state; }
    };

    struct AllPass
    {
        DelayLine<T, Stored> line;
        T gain;
        float baseLength; // whole samples at 44.1 kHz, used as milliseconds
        // y = g x + d, and x - g y goes into the line.
        T process(T x)
        {
            const T y = gain * x + line.read();
            line.processSample(x - gain * y);
            return y;
        }
    };

    struct EarlyReflections
    {
        BasicFractionalTappedDelayLine<Stored> line{ OnLentSamples{} };
        OnePole filter;
    };

    void updateTaps(float rate);
    // Gives every line the capacity it can need at the rate and the rate: room for the longest
    // pre-delay and time, the tank's lengths, the early reflections' longest tap and the delay
    // each line carries over from the old rate in milliseconds.
    void sizeLines(float rate);
    // Every delay line of the network, in the order their samples lie in the lent block.
    template <typename Visit>
    void forEachLine(Visit visit);
    void processTank(T a, T b);
    T modulationStep();
    // The modulated stage: its line gets x - D (D x + d), and it gives that back up to
    // `excursion` samples later.
    T modulatedStage(AllPass& stage, T x, T m);
    T leftOutput() const;
    T rightOutput() const;
    // Early reflections of both sides, filtered; the taps are read before the input is written.
    void earlyReflections(T a, T b, T& left, T& right);

    float sampleRate;
    T phase = static_cast<T>(0);
    T phaseIncrement;
    std::array<EarlyReflections, 2> early;
    DelayLine<T, Stored> preDelay;
    std::array<DelayLine<T, Stored>, 4> tank;
    OnePole bandwidthFilter;
    std::array<OnePole, 2> damping;
    std::array<AllPass, numAllPassStages> allPass;

    T preDelayMs = static_cast<T>(10);
    T earlyLevel = static_cast<T>(0);
    T decay = static_cast<T>(0.5);
    T bandwidth = static_cast<T>(0.9995);
    T dampingValue = static_cast<T>(0.0005);
    T density = static_cast<T>(0.699999988);
    T time = static_cast<T>(1);
    T modulation = static_cast<T>(1);
    T dry = static_cast<T>(1);
    T wet = static_cast<T>(0.5);
    int excursion = 0;
    std::array<T, numOutputTaps> tapPositions{};
    std::size_t storageSize = 0;
};

extern template class DattorroReverb<double, float>;
extern template class DattorroReverb<double, double>;

} // namespace Vantor
