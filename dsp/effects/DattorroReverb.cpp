/*
 * Computes a stereo reverb one sample at a time: early reflections per side, then a mono feed
 * through pre-delay, low-pass and four diffusers into a tank of two halves that feed each other.
 * Fourteen taps on the tank form the left and right outputs, and processBlock mixes them with the
 * early part and the dry input. The delay lines own no samples: sizeLines fixes their capacities
 * and the total, and lend then splits one block of storage among them. A rate change sizes the
 * lines anew without samples, so lend has to follow it before audio is processed.
 */
#include "dsp/effects/DattorroReverb.h"
#include "foundation/MathConstants.h"

#include "dsp/effects/SampleCount.h"

#include <algorithm>
#include <cmath>

namespace Vantor
{

namespace
{
// The all-pass lengths are rounded on this rate's sample grid whatever rate the unit runs at, so
// their proportions stay the same at every rate.
constexpr float constructionRate = 44100.0f;
constexpr double outputGain = 0.6;

// Entries 0 and 1 belong to the left half, 2 and 3 to the right. The time parameter leaves these
// delays alone; it moves the all-pass lengths, the output taps and the excursion.
constexpr double tankMs[] = { 149.62534, 124.99579, 141.6955, 106.28003 };

// Input diffusers 1 to 4, then left modulated, left decay, right modulated, right decay.
constexpr double allPassMs[] = { 4.77134, 3.5953, 12.7348, 9.30748, 23.11749, 60.48183, 31.04733, 89.24431 };
// Indices into allPass, so the values must match the order of allPassMs and of the gains in the
// constructor; 0 to 3 are the input diffusers.
enum Stage
{
    leftModulated = 4,
    leftDecay = 5,
    rightModulated = 6,
    rightDecay = 7
};

struct EarlyTap
{
    double ms, gain;
};
// Row 0 is fed by the left input, row 1 by the right. The times differ between the rows, so a mono
// input still gives two different sides.
constexpr EarlyTap earlyTaps[2][5] = {
    { { 19.7, 0.51 }, { 29.3, 0.44 }, { 37.8, 0.32 }, { 42.2, 0.25 }, { 67.1, 0.17 } },
    { { 13.3, 0.47 }, { 18.2, 0.33 }, { 20.9, 0.22 }, { 24.3, 0.15 }, { 43.1, 0.05 } },
};

// The lines the output taps read: tank delays 0 to 3, or an all-pass stage.
enum TapLine
{
    // The first four values double as indices into tank, and the output sums rely on tap.line <=
    // tank4 to tell a tank delay from an all-pass line.
    tank1,
    tank2,
    tank3,
    tank4,
    leftDecayLine,
    rightDecayLine
};
struct OutputTap
{
    double sign;
    TapLine line;
    double ms;
};
// Rows 0 to 6 make the left output and 7 to 13 the right. Each output adds mostly from the
// opposite half of the tank and subtracts from its own.
constexpr OutputTap outputTaps[14] = {
    { 1, tank3, 8.93787 },
    { 1, tank3, 99.92943 },
    { -1, rightDecayLine, 64.27875 },
    { 1, tank4, 67.06763 },
    { -1, tank1, 66.86603 },
    { -1, leftDecayLine, 6.28339 },
    { -1, tank2, 35.81868 },
    { 1, tank1, 11.86116 },
    { 1, tank1, 121.8709 },
    { -1, leftDecayLine, 41.26205 },
    { 1, tank2, 89.81553 },
    { -1, tank3, 70.93175 },
    { -1, rightDecayLine, 11.25634 },
    { -1, tank4, 4.06572 },
};

// The one-pole coefficient of a cutoff frequency: w / (w + 1), w = 2 pi fc / rate.
double coefficientFor(double cutoff, double rate)
{
    // At 1000 Hz and 44100 Hz, w is about 0.1425 and the coefficient about 0.1247; it nears 1 as
    // the cutoff rises.
    const double w = twoPi<double> * cutoff / rate;
    return w / (w + 1.0);
}

// The cutoff a coefficient stands for at a rate, in single precision.
float cutoffOf(double g, double rate)
{
    // A coefficient of 1, as a damping of 0 sets, would divide by zero below; the cap turns it
    // into a very high but finite cutoff.
    g = std::min(g, 0.999999);
    return static_cast<float>(g / ((1.0 - g) * twoPi<double> / rate));
}

int samples(double ms, double rate)
{
    return samplesForMilliseconds(ms, rate);
}

// A line of n samples of delay with no samples yet: sizeLines gives it its room.
template <typename T, typename Stored>
DelayLine<T, Stored> lentLine(float rate, int n)
{
    return DelayLine<T, Stored>(rate, n, n + 1, nullptr);
}

// Room for the longest delay a line can have at the rate: reach, or the delay it carries over
// from its old rate, whichever is longer; then the line takes the rate.
template <typename T, typename Stored>
void resize(DelayLine<T, Stored>& line, int reach, float rate)
{
    // Has to be read before the line takes the new rate, as it scales the delay from the line's
    // old one.
    const int carried = samplesAtRate(line.getDelay(), line.getSampleRate(), rate);
    line.lend(nullptr, std::max(reach, carried) + 1);
    line.setSampleRate(rate);
}

template <typename T>
T clampTime(T value)
{
    // std::clamp would hand a NaN back unchanged, and it would then reach every length derived
    // from the time.
    return std::isnan(value) ? static_cast<T>(DattorroReverb<T>::shortestTime)
                             : std::clamp(value, static_cast<T>(DattorroReverb<T>::shortestTime),
                                          static_cast<T>(DattorroReverb<T>::longestTime));
}
} // namespace

template <typename T, typename Stored>
DattorroReverb<T, Stored>::DattorroReverb(float rate)
    : sampleRate(rate), phaseIncrement(static_cast<T>(1) / static_cast<T>(rate)),
      preDelay(lentLine<T, Stored>(rate, samples(10.0, rate))),
      tank{ lentLine<T, Stored>(rate, samples(tankMs[0], rate)), lentLine<T, Stored>(rate, samples(tankMs[1], rate)),
            lentLine<T, Stored>(rate, samples(tankMs[2], rate)), lentLine<T, Stored>(rate, samples(tankMs[3], rate)) },
      bandwidthFilter{ static_cast<T>(0.9995) }, damping{ OnePole{ static_cast<T>(0.0005) },
                                                          OnePole{ static_cast<T>(0.0005) } }
{
    const T gains[] = { static_cast<T>(-0.75),
                        static_cast<T>(-0.75),
                        static_cast<T>(0.625),
                        static_cast<T>(0.625),
                        density,
                        decay,
                        density,
                        decay };
    for (int i = 0; i < numAllPassStages; ++i)
    {
        // The first stage gives 4.77134 x 44.1 = 210.4, rounded up to 211. This base is kept, and
        // setTime multiplies it by rate and time for the actual length.
        const float base = std::ceil(static_cast<float>(allPassMs[i]) * constructionRate / 1000.0f);
        AllPass& stage = allPass[static_cast<size_t>(i)];
        stage.line = lentLine<T, Stored>(rate, samplesForCount(std::ceil(base * rate / 1000.0f)));
        stage.gain = gains[i];
        stage.baseLength = base;
    }
    const T earlyCoefficient = static_cast<T>(coefficientFor(1000.0, constructionRate));
    for (int side = 0; side < 2; ++side)
    {
        early[static_cast<size_t>(side)].filter.g = earlyCoefficient;
        for (const EarlyTap& tap : earlyTaps[side])
            early[static_cast<size_t>(side)].line.addTap(tap.ms, tap.gain);
    }
    updateTaps(rate);
    sizeLines(rate);
}

template <typename T, typename Stored>
void DattorroReverb<T, Stored>::setParameter(uint32_t identifier, float value)
{
    const T v = static_cast<T>(value);
    switch (identifier)
    {
        // The NaN test comes first because std::min would return the NaN. A negative value is
        // stored as it is, but the line still gets one sample.
        case 0:
            // The longest pre-delay at most; none (or not a number) is one sample.
            preDelayMs = std::isnan(v) ? static_cast<T>(0) : std::min(v, static_cast<T>(longestPreDelayMs));
            preDelay.changeDelay(preDelayMs > 0 ? std::max(1, samples(preDelayMs, sampleRate)) : 1);
            break;
        case 1:
            earlyLevel = v;
            break;
        case 2:
            // The early filters follow the same value on a bent curve, 9v / (8v + 1): 0 and 1 map
            // to themselves, while 0.5 becomes 4.5 / 5 = 0.9.
            bandwidth = v;
            bandwidthFilter.g = v;
            for (EarlyReflections& side : early)
                side.filter.g = static_cast<T>(9) * v / (static_cast<T>(8) * v + static_cast<T>(1));
            break;
        case 3:
            // The decay all-pass gain trails the decay by 0.15 within 0.25 and 0.5: a decay of 0.2
            // gives 0.35, one of 0.1 or less gives 0.25, one of 0.35 or more gives 0.5.
            decay = v;
            allPass[leftDecay].gain = allPass[rightDecay].gain =
                std::min(static_cast<T>(0.5), std::max(static_cast<T>(0.25), v + static_cast<T>(0.15)));
            break;
        case 4:
            dampingValue = v;
            // More damping means a smaller coefficient and so a lower cutoff: 0.3 sets 0.7.
            damping[0].g = damping[1].g = static_cast<T>(1) - v;
            break;
        case 5:
            density = v;
            allPass[leftModulated].gain = allPass[rightModulated].gain = v;
            break;
        case 6:
            setTime(v);
            break;
        case 7:
            modulation = v;
            break;
        case 8:
            dry = v;
            break;
        case 9:
            wet = v;
            break;
        default:
            break;
    }
}

template <typename T, typename Stored>
T DattorroReverb<T, Stored>::getParameter(uint32_t identifier) const
{
    // In the order of the identifiers in setParameter. These are the values as stored, so a rate
    // change that retunes the filters does not alter what is reported; an unknown identifier gives
    // 0.
    const T values[] = { preDelayMs, earlyLevel, bandwidth, decay, dampingValue, density, time, modulation, dry, wet };
    return identifier < 10 ? values[identifier] : static_cast<T>(0);
}

template <typename T, typename Stored>
void DattorroReverb<T, Stored>::setTime(T value)
{
    // The clamp keeps each all-pass length below within the room sizeLines reserved for
    // longestTime.
    time = clampTime(value);
    for (AllPass& stage : allPass)
        stage.line.changeDelay(samplesForCount(static_cast<double>(sampleRate) * stage.baseLength * time / 1000.0));
    updateTaps(sampleRate);
}

// Tap positions stay fractional and are read with interpolation: 8.93787 ms at time 1 and 48000 Hz
// is about 429.02 samples. They depend on both time and rate, so setTime and setSampleRate each
// call this.
template <typename T, typename Stored>
void DattorroReverb<T, Stored>::updateTaps(float rate)
{
    for (int i = 0; i < numOutputTaps; ++i)
        tapPositions[static_cast<size_t>(i)] = std::max(
            static_cast<T>(0), static_cast<T>(outputTaps[i].ms) * time * static_cast<T>(rate) / static_cast<T>(1000));
    excursion = samplesForCount(static_cast<double>(time) * 0.53761 * rate / 1000.0);
}

template <typename T, typename Stored>
void DattorroReverb<T, Stored>::sizeLines(float rate)
{
    // So that no change of pre-delay or time grows a line.
    for (EarlyReflections& side : early)
        side.line.lend(nullptr, side.line.getReach());
    resize(preDelay, std::max(1, samples(longestPreDelayMs, rate)), rate);
    // No parameter changes a tank delay, so a reach of 0 leaves the carried delay to decide the
    // room.
    for (DelayLine<T, Stored>& line : tank)
        resize(line, 0, rate);
    for (AllPass& stage : allPass)
        resize(stage.line, samplesForCount(static_cast<double>(rate) * stage.baseLength * longestTime / 1000.0), rate);
    // The number of Stored samples lend expects in its block; it is recounted here because the
    // capacities have just changed.
    storageSize = 0;
    forEachLine([this](auto& line) { storageSize += static_cast<std::size_t>(line.getCapacity()); });
}

// Visits the lines in one fixed order. The visitor is called with both the early lines and the
// plain delay lines, hence the generic lambdas.
template <typename T, typename Stored>
template <typename Visit>
void DattorroReverb<T, Stored>::forEachLine(Visit visit)
{
    for (EarlyReflections& side : early)
        visit(side.line);
    visit(preDelay);
    for (DelayLine<T, Stored>& line : tank)
        visit(line);
    for (AllPass& stage : allPass)
        visit(stage.line);
}

// Hands each line its own consecutive stretch of the block: capacities of 100 and 200 put the
// second line at offset 100 and the third at 300. The block must hold storageSize samples, and
// nothing here frees it. Null takes the samples from every line but keeps the capacities, so a
// later call splits the block the same way.
template <typename T, typename Stored>
void DattorroReverb<T, Stored>::lend(Stored* samples)
{
    std::size_t offset = 0;
    forEachLine(
        [&](auto& line)
        {
            const int capacity = line.getCapacity();
            line.lend(samples != nullptr ? samples + offset : nullptr, capacity);
            offset += static_cast<std::size_t>(capacity);
        });
}

template <typename T, typename Stored>
void DattorroReverb<T, Stored>::setSampleRate(float rate)
{
    // Kept because the filter coefficients below are turned back into cutoffs at the old rate
    // before they are computed for the new one.
    const float oldRate = sampleRate;
    sampleRate = rate;
    phaseIncrement = static_cast<T>(1) / static_cast<T>(rate);
    // The early lines take the rate before sizeLines, which sizes them by their reach; the other
    // lines take it inside resize.
    for (EarlyReflections& side : early)
        side.line.setSampleRate(rate);
    sizeLines(rate);
    for (OnePole* filter : { &bandwidthFilter, &damping[0], &damping[1], &early[0].filter, &early[1].filter })
        filter->g = static_cast<T>(coefficientFor(cutoffOf(filter->g, oldRate), rate));
    updateTaps(rate);
    reset();
}

// Clears only the running state: line contents, filter states and the modulation phase.
// Parameters, delay lengths and coefficients stay.
template <typename T, typename Stored>
void DattorroReverb<T, Stored>::reset()
{
    phase = static_cast<T>(0);
    for (EarlyReflections& side : early)
    {
        side.line.reset();
        side.filter.state = static_cast<T>(0);
    }
    preDelay.reset();
    for (DelayLine<T, Stored>& line : tank)
        line.reset();
    for (AllPass& stage : allPass)
        stage.line.reset();
    for (OnePole* filter : { &bandwidthFilter, &damping[0], &damping[1] })
        filter->state = static_cast<T>(0);
}

template <typename T, typename Stored>
T DattorroReverb<T, Stored>::modulationStep()
{
    // The sine is shifted to run from 0 to modulation, starting in the middle at phase 0. With an
    // increment of 1 / rate it completes one cycle per second.
    const T s = std::sin(static_cast<T>(twoPi<double>) * phase);
    phase += phaseIncrement;
    if (phase >= static_cast<T>(1))
        phase -= std::floor(phase);
    else if (phase < static_cast<T>(0))
        phase = phase - std::trunc(phase) + static_cast<T>(1);
    return (s * static_cast<T>(0.5) + static_cast<T>(0.5)) * modulation;
}

template <typename T, typename Stored>
T DattorroReverb<T, Stored>::modulatedStage(AllPass& stage, T x, T m)
{
    // The oldest sample must be read before processSample moves the line on. With x = 1, d = 0 and
    // a gain of 0.5, the line receives 1 - 0.5 x 0.5 = 0.75.
    const T d = stage.line.read();
    stage.line.processSample(x - stage.gain * (stage.gain * x + d));
    // The read point sweeps with m, from 1 sample at m = 0 to 1 + excursion at m = 1.
    return stage.line.tapInterpolated(static_cast<T>(excursion) * m + static_cast<T>(1));
}

template <typename T, typename Stored>
void DattorroReverb<T, Stored>::processTank(T a, T b)
{
    const T m = modulationStep();
    // Both inputs are averaged, so the tank is fed in mono and its stereo width comes from the
    // output taps alone.
    const T p = preDelay.processSample((a + b) * static_cast<T>(0.5));
    T t = bandwidthFilter.process(p);
    for (int i = 0; i < 4; ++i)
        t = allPass[static_cast<size_t>(i)].process(t);

    // tank[1] ends the left half and feeds the right one; tank[3] ends the right half and feeds
    // the left. Both are read before either is written, so the two halves receive feedback of the
    // same age.
    const T fromRight = tank[1].read();
    const T fromLeft = tank[3].read();

    const T left = tank[0].processSample(modulatedStage(allPass[leftModulated], t + decay * fromLeft, m));
    // Decay acts here and again where the other half takes the feedback, so at 0.5 a pass through
    // one half scales the sound by 0.25, filters and all-passes aside.
    tank[1].processSample(allPass[leftDecay].process(damping[0].process(left) * decay));

    const T right = tank[2].processSample(modulatedStage(allPass[rightModulated], t + decay * fromRight, m));
    tank[3].processSample(allPass[rightDecay].process(damping[1].process(right) * decay));
}

// Reads the lines without advancing them, so processBlock calls it after processTank has written
// the current sample.
template <typename T, typename Stored>
T DattorroReverb<T, Stored>::leftOutput() const
{
    T sum = static_cast<T>(0);
    for (int i = 0; i < numOutputTaps / 2; ++i)
    {
        const OutputTap& tap = outputTaps[i];
        const DelayLine<T, Stored>& line =
            tap.line <= tank4 ? tank[tap.line] : allPass[tap.line == leftDecayLine ? leftDecay : rightDecay].line;
        sum += static_cast<T>(tap.sign) * line.tapInterpolated(tapPositions[static_cast<size_t>(i)]);
    }
    return sum * static_cast<T>(outputGain);
}

template <typename T, typename Stored>
T DattorroReverb<T, Stored>::rightOutput() const
{
    T sum = static_cast<T>(0);
    for (int i = numOutputTaps / 2; i < numOutputTaps; ++i)
    {
        const OutputTap& tap = outputTaps[i];
        const DelayLine<T, Stored>& line =
            tap.line <= tank4 ? tank[tap.line] : allPass[tap.line == leftDecayLine ? leftDecay : rightDecay].line;
        sum += static_cast<T>(tap.sign) * line.tapInterpolated(tapPositions[static_cast<size_t>(i)]);
    }
    return sum * static_cast<T>(outputGain);
}

template <typename T, typename Stored>
void DattorroReverb<T, Stored>::earlyReflections(T a, T b, T& left, T& right)
{
    const T inputs[] = { a, b };
    T* outputs[] = { &left, &right };
    for (size_t side = 0; side < 2; ++side)
    {
        // The taps are read before the new input is written, so the current sample cannot appear
        // in its own reflections.
        const T reflections = static_cast<T>(early[side].line.readTaps());
        early[side].line.write(inputs[side]);
        *outputs[side] = early[side].filter.process(reflections);
    }
}

template <typename T, typename Stored>
void DattorroReverb<T, Stored>::processBlock(const T* input, T* output, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        // The copy is taken before the output is written, so input and output may be the same
        // buffer.
        const T x = input[i];
        T left, right;
        earlyReflections(x, x, left, right);
        processTank(x, x);
        // The mono form adds both sides without halving them. earlyLevel scales the reflections
        // only, while wet scales reflections and tank together.
        output[i] = wet * (earlyLevel * left + earlyLevel * right + leftOutput() + rightOutput()) + dry * x;
    }
}

template <typename T, typename Stored>
void DattorroReverb<T, Stored>::processBlock(const T* input, T* outputLeft, T* outputRight, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const T x = input[i];
        T left, right;
        earlyReflections(x, x, left, right);
        // Passing x twice makes the average in processTank equal x, so a mono input drives the
        // tank at the level of a stereo pair carrying the same signal.
        processTank(x, x);
        outputLeft[i] = wet * (earlyLevel * left + leftOutput()) + dry * x;
        outputRight[i] = wet * (earlyLevel * right + rightOutput()) + dry * x;
    }
}

template <typename T, typename Stored>
void DattorroReverb<T, Stored>::processBlock(const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight,
                                             int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Both inputs are copied before either output is written, so the outputs may overwrite the
        // inputs, even with the channels exchanged.
        const T a = inputLeft[i], b = inputRight[i];
        T left, right;
        earlyReflections(a, b, left, right);
        processTank(a, b);
        outputLeft[i] = wet * (earlyLevel * left + leftOutput()) + dry * a;
        outputRight[i] = wet * (earlyLevel * right + rightOutput()) + dry * b;
    }
}

// The member templates are defined in this source file, so another pair of types needs its own
// instantiation here before it links.
template class DattorroReverb<double, float>;
template class DattorroReverb<double, double>;

} // namespace Vantor
