/*
 * Runs an audio unit through tables of member function pointers, one for float and one for double,
 * so that the processing state is decided when it changes and not in every block. A generic entry
 * picks channels by layout and calls a shape function (mono, mono to stereo, stereo), which jumps
 * through the table again to the entry for the current state. Warm-up and tail entries count
 * samples and switch the state themselves when their transition is over. An optional switch fade
 * takes over the shape entries between Active and Bypassed, then puts the plain ones back. Code
 * that changes a state must therefore rebuild the tables.
 */
#include "framework/AudioProcessor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace Vantor
{

namespace
{

// Length of the local buffers in addResponseToSilence, and so the longest run a unit is given
// during a tail, whatever the block size.
constexpr int tailPieceLength = 32;
// A switch fade runs the unit in pieces of at most this many samples beside a local dry copy.
constexpr int switchFadePieceLength = 64;

// A transition length in whole samples, rounded up; a value that is not a
// positive number (a unit built at rate 0) gives 0, a huge one the largest int.
int samplesRoundedUp(double samples)
{
    const double rounded = std::ceil(samples);
    // Written as a negated comparison so that NaN, which compares false with everything, also ends
    // up at 0.
    if (!(rounded > 0.0))
        return 0;
    // The limit is tested before the cast because converting a double outside the int range is
    // undefined behaviour.
    return rounded >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(rounded);
}

template <typename T>
void copySamples(const T* source, T* destination, int numSamples)
{
    // memmove allows the two ranges to overlap. The count test matters because a negative count
    // would turn into a huge size_t.
    if (source != destination && numSamples > 0)
        std::memmove(destination, source, sizeof(T) * static_cast<size_t>(numSamples));
}

template <typename T>
void clearSamples(T* destination, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        destination[i] = static_cast<T>(0);
}

template <typename T>
void addSamples(const T* source, T* destination, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        destination[i] += source[i];
}

template <typename T>
void clearPair(T* left, T* right, int numSamples)
{
    clearSamples(left, numSamples);
    clearSamples(right, numSamples);
}

// Right first: the input may be the left output.
template <typename T>
void copyToPair(const T* input, T* outputLeft, T* outputRight, int numSamples)
{
    copySamples(input, outputRight, numSamples);
    copySamples(input, outputLeft, numSamples);
}

template <typename T>
void copyPair(const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight, int numSamples)
{
    // The left copy is finished before inputRight is read, so outputLeft must not overlap
    // inputRight.
    copySamples(inputLeft, outputLeft, numSamples);
    copySamples(inputRight, outputRight, numSamples);
}

// Runs `respond` (left, right, length) on zeroed local buffers, in place, for each
// 32-sample piece of the block and once for the remainder, and adds the result
// to the outputs. outputRight is null for mono shapes.
template <typename T, typename Respond>
void addResponseToSilence(T* outputLeft, T* outputRight, int numSamples, Respond respond)
{
    T left[tailPieceLength];
    T right[tailPieceLength];
    for (int start = 0; start < numSamples; start += tailPieceLength)
    {
        // The last piece may be shorter: 70 samples run as 32, 32 and 6.
        const int length = numSamples - start < tailPieceLength ? numSamples - start : tailPieceLength;
        // Cleared again for every piece, since the buffers still hold the previous response and
        // the unit must be fed silence.
        clearSamples(left, tailPieceLength);
        clearSamples(right, tailPieceLength);
        respond(left, right, length);
        // Adds to the outputs instead of writing them, so the caller must have put the dry signal
        // there first.
        addSamples(left, outputLeft + start, length);
        if (outputRight != nullptr)
            addSamples(right, outputRight + start, length);
    }
}

} // namespace

// The default transition lasts 250 ms, which is 12000 samples at 48000 Hz. The tables are filled
// directly and without processEntriesChanged, because a call to a virtual function from a
// constructor does not reach a derived class. After this every entry is set, so the process
// functions can jump without a null test.
AudioProcessor::AudioProcessor(int numInputs_, int numOutputs_, float sampleRate_)
    : sampleRate(sampleRate_), numInputs(numInputs_), numOutputs(numOutputs_),
      transitionLength(samplesRoundedUp(static_cast<double>(sampleRate_) * 250.0 / 1000.0)),
      transitionSampleRate(sampleRate_)
{
    pointGenericEntriesAtLayout<float>();
    pointGenericEntriesAtLayout<double>();
    selectShapeEntries<float>(Active);
    selectShapeEntries<double>(Active);
}

// Preparation

void AudioProcessor::prepare(float rate, int maxBlock)
{
    // The block size goes first, so the sample rate hooks already find the new block size in place
    // if it was accepted.
    setBlockSize(maxBlock);
    setSampleRate(rate);
}

void AudioProcessor::setSampleRate(float rate)
{
    // The transition keeps its duration in milliseconds at the new rate.
    const double milliseconds = static_cast<double>(transitionLength) * 1000.0 / transitionSampleRate;
    // Example: 12000 samples at 48000 Hz are 250 ms and become 24000 at 96000 Hz. This happens
    // before the early return below, with its own reference rate in transitionSampleRate, so it
    // does not depend on whether the unit takes the new rate.
    transitionLength = samplesRoundedUp(static_cast<double>(rate) * milliseconds / 1000.0);
    transitionSampleRate = rate;

    if (rate == sampleRate || !validateSampleRate(rate).wasOk())
        return;
    const float oldRate = sampleRate;
    // The member is set before both hooks, so they can read the new rate from it; the old one
    // survives as an argument to sampleRateChanged.
    sampleRate = rate;
    updateSampleRate(rate);
    sampleRateChanged(oldRate, rate);
}

void AudioProcessor::setBlockSize(int newBlockSize)
{
    // An unchanged or refused size returns before either hook, so the hooks run for real changes
    // and may do costly work.
    if (newBlockSize == blockSize || !validateBlockSize(newBlockSize).wasOk())
        return;
    const int oldSize = blockSize;
    blockSize = newBlockSize;
    updateBlockSize(newBlockSize);
    blockSizeChanged(oldSize, newBlockSize);
}

void AudioProcessor::reset()
{
    // The unit's own state is cleared first; the fade is handled separately because it belongs to
    // this class and not to resetState.
    resetState();
    // At rest: a running switch fade ends at its target.
    if (switchFadeMilliseconds > 0.0f)
    {
        const int state = getEffectiveProcessingState();
        // With the weight moved to 1 for Active or 0 for Bypassed, the rebuild below finds nothing
        // left to fade and selects the plain entries.
        switchFade.jumpTo(state == Active ? 1.0 : state == Bypassed ? 0.0 : -1.0);
        rebuildSwitchFadeEntries();
    }
}
void AudioProcessor::flush()
{
    flushState();
}

Result AudioProcessor::validateSampleRate(float)
{
    // Accepts every rate by default. Any result other than ok makes setSampleRate keep the old
    // rate and skip its hooks.
    return Result::ok();
}
Result AudioProcessor::validateBlockSize(int)
{
    return Result::ok();
}
void AudioProcessor::sampleRateChanged(float, float) {}
void AudioProcessor::updateSampleRate(float) {}
void AudioProcessor::blockSizeChanged(int, int) {}
void AudioProcessor::updateBlockSize(int) {}
void AudioProcessor::resetState() {}
void AudioProcessor::flushState() {}
void AudioProcessor::reserveInputBuffers(int) {}
void AudioProcessor::reserveOutputBuffers(int) {}

// States, layout, tempo

void AudioProcessor::setProcessingState(int state)
{
    // Setting the current state again does nothing, so it cannot restart a running warm-up or
    // tail.
    if (state == processingState)
        return;
    // The first hook still sees the old state in processingState. The second runs when both the
    // state and the tables are new, so it can already process audio through them.
    processingStateAboutToChange(state);
    processingState = state;
    updateProcessEntries();
    processingStateChanged(state);
}

void AudioProcessor::setOverrideProcessingState(int state, bool force)
{
    // The override is kept apart from processingState, which stays unchanged here and is what
    // advanceTransition later compares with its target.
    if (state == overrideProcessingState)
        return;
    overrideProcessingStateAboutToChange(state, force);
    overrideProcessingState = state;
    // A running warm-up or tail finishes first unless forced; its end rebuilds the table.
    if (force || (processingState != WarmUp && processingState != Tail))
        updateProcessEntries();
    overrideProcessingStateChanged(state);
}

// Sets how long a warm-up or tail runs and which state follows it, without changing the state now.
// 10 ms at 44100 Hz give 441 samples. Without restart the samples already counted stay, so a new
// length at or below that count ends the transition with the next block.
void AudioProcessor::setTransition(float milliseconds, int targetState, bool restart)
{
    transitionLength = samplesRoundedUp(std::ceil(milliseconds * transitionSampleRate / 1000.0f));
    transitionTargetState = targetState;
    if (restart)
        transitionPosition = 0;
}

void AudioProcessor::setChannelLayout(int layout)
{
    channelLayout = layout;
    // The bypassed and muted generic entries go by the caller's channel counts and not by the
    // layout, so the new layout is just stored for a later table rebuild.
    if (processingState == Bypassed || processingState == Muted)
        return;
    pointGenericEntriesAtLayoutAndNotify();
}

void AudioProcessor::setTempo(float bpm)
{
    // The hook runs for a real change only, so a host may pass the tempo with each block.
    if (bpm == tempo)
        return;
    tempo = bpm;
    tempoChanged(bpm);
}

void AudioProcessor::tempoChanged(float) {}
void AudioProcessor::overrideProcessingStateAboutToChange(int, bool) {}
void AudioProcessor::overrideProcessingStateChanged(int) {}
void AudioProcessor::processingStateAboutToChange(int) {}
void AudioProcessor::processingStateChanged(int) {}
void AudioProcessor::processEntriesChanged(int, ProcessEntries<double>::Generic, ProcessEntries<float>::Generic) {}

// Selects the table entries for the effective state, for float and double alike. Entering WarmUp
// or Tail here also sets the transition back to its start, so calling this again during one of
// them makes it begin anew; callers that must not do that test the state first.
void AudioProcessor::updateProcessEntries()
{
    const int state = getEffectiveProcessingState();
    // An unknown state leaves the tables as they were, so the entries stay callable.
    if (state < Active || state > Tail)
        return;

    if (switchFadeMilliseconds > 0.0f)
    {
        // A fade runs between Active and Bypassed alone. Any other state drops the weight, so that
        // a later switch does not continue from an outdated one.
        if (state != Active && state != Bypassed)
            switchFade.forget();
        else if (switchFade.getWeight() != (state == Active ? 1.0 : 0.0))
        {
            // Both the shapes and the generic entries lead to the fade, also while bypassed.
            selectSwitchFadeEntries<float>();
            selectSwitchFadeEntries<double>();
            pointGenericEntriesAtLayoutAndNotify();
            return;
        }
    }

    selectShapeEntries<float>(state);
    selectShapeEntries<double>(state);

    switch (state)
    {
        case Bypassed:
            // Bypass and mute handle the caller's channels directly, without the detour through
            // the layout and the shape entries, and return without calling processEntriesChanged.
            floatEntries.generic = &AudioProcessor::genericBypassed<float>;
            doubleEntries.generic = &AudioProcessor::genericBypassed<double>;
            return;
        case Muted:
            floatEntries.generic = &AudioProcessor::genericMuted<float>;
            doubleEntries.generic = &AudioProcessor::genericMuted<double>;
            return;
        case WarmUp:
        case Tail:
            // The count starts at zero, so each warm-up or tail lasts the full transitionLength.
            transitionPosition = 0;
            break;
        default:
            break;
    }
    if (processingState == Bypassed || processingState == Muted)
        return;
    pointGenericEntriesAtLayoutAndNotify();
}

// Points the three shape entries at the functions for one state. Those functions are overloaded
// for float and double, and the type of the table member picks the overload, so the same code
// serves both tables. An unknown state changes nothing.
template <typename T>
void AudioProcessor::selectShapeEntries(int state)
{
    ProcessEntries<T>& e = processEntries<T>();
    switch (state)
    {
        case Active:
            e.mono = &AudioProcessor::processMonoImpl;
            e.monoToStereo = &AudioProcessor::processMonoToStereoImpl;
            e.stereo = &AudioProcessor::processStereoImpl;
            break;
        case Bypassed:
            e.mono = &AudioProcessor::processMonoBypassed;
            e.monoToStereo = &AudioProcessor::processMonoToStereoBypassed;
            e.stereo = &AudioProcessor::processStereoBypassed;
            break;
        case Muted:
            e.mono = &AudioProcessor::processMonoMuted;
            e.monoToStereo = &AudioProcessor::processMonoToStereoMuted;
            e.stereo = &AudioProcessor::processStereoMuted;
            break;
        case WarmUp:
            e.mono = &AudioProcessor::processMonoWarmUp;
            e.monoToStereo = &AudioProcessor::processMonoToStereoWarmUp;
            e.stereo = &AudioProcessor::processStereoWarmUp;
            break;
        case Tail:
            e.mono = &AudioProcessor::processMonoTail;
            e.monoToStereo = &AudioProcessor::processMonoToStereoTail;
            e.stereo = &AudioProcessor::processStereoTail;
            break;
        default:
            break;
    }
}

template <typename T>
void AudioProcessor::pointGenericEntriesAtLayout()
{
    typename ProcessEntries<T>::Generic entry;
    switch (channelLayout)
    {
        case Mono:
            entry = &AudioProcessor::genericMono<T>;
            break;
        case MonoToStereo:
            entry = &AudioProcessor::genericMonoToStereo<T>;
            break;
        case Stereo:
            entry = &AudioProcessor::genericStereo<T>;
            break;
        default:
            // A layout that is none of the three produces silence instead of leaving the entry
            // unset.
            entry = &AudioProcessor::genericMuted<T>;
            break;
    }
    processEntries<T>().generic = entry;
}

// The hook comes after both tables are done, so the two entries it receives belong to the same
// layout.
void AudioProcessor::pointGenericEntriesAtLayoutAndNotify()
{
    pointGenericEntriesAtLayout<float>();
    pointGenericEntriesAtLayout<double>();
    processEntriesChanged(channelLayout, doubleEntries.generic, floatEntries.generic);
}

// Called at the end of every warm-up and tail block. With a length of 12000 and blocks of 512, the
// count is 11776 after 23 blocks and 12288 after the 24th, which then switches the state; the new
// entries take effect with the next call. A target equal to the current state means that the
// transition never ends by itself.
void AudioProcessor::advanceTransition(int numSamples)
{
    // Stops at INT_MAX instead of overflowing, which a transition without an end would otherwise
    // reach in time. The subtraction is safe from overflow because the position is not negative.
    transitionPosition = numSamples > INT_MAX - transitionPosition ? INT_MAX : transitionPosition + numSamples;
    if (transitionPosition < transitionLength || transitionTargetState == processingState)
        return;
    // The target is copied because a hook may call setTransition and change the member halfway
    // through the switch.
    const int target = transitionTargetState;
    processingStateAboutToChange(target);
    processingState = target;
    // processingState must already hold the target here, since the entries are chosen from the
    // effective state.
    updateProcessEntries();
    processingStateChanged(target);
}

// Switch fade

void AudioProcessor::setSwitchFade(float milliseconds)
{
    // Zero, negative and NaN lengths all become 0, which turns the fade off.
    switchFadeMilliseconds = milliseconds > 0.0f ? milliseconds : 0.0f;
    // The old weight is dropped before the rebuild, so no fade carries on from the previous
    // setting.
    switchFade.forget();
    rebuildSwitchFadeEntries();
}

// Gives the share of the processed signal: the current weight of the fade if one is set, otherwise
// the end value for the effective state.
double AudioProcessor::getSwitchWeight() const
{
    if (switchFade.isSet())
        return switchFade.getWeight();
    return getEffectiveProcessingState() == Active ? 1.0 : 0.0;
}

// Only Active and Bypassed have fade entries; rebuilding in another state would restart a
// warm-up or tail.
void AudioProcessor::rebuildSwitchFadeEntries()
{
    const int state = getEffectiveProcessingState();
    if (state == Active || state == Bypassed)
        updateProcessEntries();
}

// Replaces the shape entries only. The caller must also point the generic entries at the layout,
// or a bypassed generic entry would copy the channels and miss the fade.
template <typename T>
void AudioProcessor::selectSwitchFadeEntries()
{
    ProcessEntries<T>& e = processEntries<T>();
    e.mono = &AudioProcessor::monoSwitchFade<T>;
    e.monoToStereo = &AudioProcessor::monoToStereoSwitchFade<T>;
    e.stereo = &AudioProcessor::stereoSwitchFade<T>;
}

// Asked before each piece whether the fade still has work. On false the tables have already been
// rebuilt, and the caller must pass the rest of the block through them. The target is set anew
// each time, so a state change during a fade turns it round from the weight it has reached.
bool AudioProcessor::continueSwitchFade()
{
    const int state = getEffectiveProcessingState();
    const double target = state == Active ? 1.0 : 0.0;
    switchFade.setTarget(target);
    if (switchFade.isDone() || (state != Active && state != Bypassed))
    {
        // The rebuild must come before returning false: the caller jumps through the table next
        // and would land in the fade entry again if it were still there.
        updateProcessEntries();
        return false;
    }
    // Weight 0 with the fade not done means the unit is about to fade in. It did not run while
    // bypassed, so what it remembers is old audio and is cleared. A fade turned round midway has a
    // weight above 0 and keeps its state. resetState is used because reset would jump the fade to
    // its end.
    if (switchFade.getWeight() == 0.0)
        resetState();
    return true;
}

// The wet outputs become the fade from their dry inputs, the weight moving one step per sample
// towards the effective state's target. wetRight is null for one channel.
template <typename T>
void AudioProcessor::mixSwitchFade(const T* dryLeft, T* wetLeft, const T* dryRight, T* wetRight, int n)
{
    const double target = getEffectiveProcessingState() == Active ? 1.0 : 0.0;
    // The length is worked out from the current sample rate for each piece: 5 ms at 44100 Hz are
    // 220.5 samples, rounded up to 221.
    switchFade.setLength(std::ceil(static_cast<double>(switchFadeMilliseconds) * sampleRate / 1000.0));
    switchFade.setTarget(target);
    for (int i = 0; i < n; ++i)
    {
        // One weight serves both channels of a sample, so the stereo balance holds during the
        // fade.
        const T weight = static_cast<T>(switchFade.next());
        wetLeft[i] = linearMix(dryLeft[i], wetLeft[i], weight);
        if (wetRight != nullptr)
            wetRight[i] = linearMix(dryRight[i], wetRight[i], weight);
    }
}

// Works in pieces because the dry copy lives in a fixed local array; a block of 100 runs as 64 and
// 36. The end of the fade is noticed at the start of a piece, so the piece in which it ends is
// still mixed to its last sample.
template <typename T>
void AudioProcessor::monoSwitchFade(const T* in, T* out, int n)
{
    for (int start = 0; start < n;)
    {
        // The fade is over, so the rest of the block goes through the plain entry that
        // continueSwitchFade has just selected.
        if (!continueSwitchFade())
            return (this->*processEntries<T>().mono)(in + start, out + start, n - start);
        const int count = std::min(n - start, switchFadePieceLength);
        T dry[switchFadePieceLength];
        // The dry input is saved before the unit runs, because in and out may be the same buffer.
        copySamples(in + start, dry, count);
        processMonoImpl(in + start, out + start, count);
        mixSwitchFade<T>(dry, out + start, nullptr, nullptr, count);
        start += count;
    }
}

template <typename T>
void AudioProcessor::monoToStereoSwitchFade(const T* in, T* l, T* r, int n)
{
    for (int start = 0; start < n;)
    {
        if (!continueSwitchFade())
            return (this->*processEntries<T>().monoToStereo)(in + start, l + start, r + start, n - start);
        const int count = std::min(n - start, switchFadePieceLength);
        T dry[switchFadePieceLength];
        copySamples(in + start, dry, count);
        processMonoToStereoImpl(in + start, l + start, r + start, count);
        // One dry copy serves as the dry signal of both outputs.
        mixSwitchFade<T>(dry, l + start, dry, r + start, count);
        start += count;
    }
}

template <typename T>
void AudioProcessor::stereoSwitchFade(const T* il, const T* ir, T* ol, T* or_, int n)
{
    for (int start = 0; start < n;)
    {
        if (!continueSwitchFade())
            return (this->*processEntries<T>().stereo)(il + start, ir + start, ol + start, or_ + start, n - start);
        const int count = std::min(n - start, switchFadePieceLength);
        T dryLeft[switchFadePieceLength];
        T dryRight[switchFadePieceLength];
        // Both inputs are saved before the unit runs, since it writes both outputs in one call and
        // either may be an input buffer.
        copySamples(il + start, dryLeft, count);
        copySamples(ir + start, dryRight, count);
        processStereoImpl(il + start, ir + start, ol + start, or_ + start, count);
        mixSwitchFade<T>(dryLeft, ol + start, dryRight, or_ + start, count);
        start += count;
    }
}

// Latency and layouts

float AudioProcessor::getLatency()
{
    if (overrideProcessingState == Bypassed || processingState == Bypassed)
        return getBypassedLatency();
    return getProcessingLatency();
}

float AudioProcessor::getProcessingLatency()
{
    return 0.0f;
}
float AudioProcessor::getBypassedLatency()
{
    return 0.0f;
}

bool AudioProcessor::supportsChannelLayout(int layout)
{
    // Example: a unit with one input and two outputs supports Mono and MonoToStereo but not
    // Stereo.
    if (numInputs < 1 || numOutputs < 1)
        return false;
    switch (layout)
    {
        case Mono:
            return true;
        case MonoToStereo:
            return numOutputs >= 2;
        case Stereo:
            return numInputs >= 2 && numOutputs >= 2;
        default:
            return false;
    }
}

// Public entries: one jump through the table each

void AudioProcessor::process(double** in, double** out, int numIn, int numOut, int n)
{
    (this->*doubleEntries.generic)(in, out, numIn, numOut, n);
}
// The channel counts are passed on to the entry but used by the bypassed and muted ones alone. The
// layout entries index the arrays directly, so the caller must supply the channels its layout
// needs.
void AudioProcessor::process(float** in, float** out, int numIn, int numOut, int n)
{
    (this->*floatEntries.generic)(in, out, numIn, numOut, n);
}
void AudioProcessor::processMono(const double* in, double* out, int n)
{
    (this->*doubleEntries.mono)(in, out, n);
}
void AudioProcessor::processMono(const float* in, float* out, int n)
{
    (this->*floatEntries.mono)(in, out, n);
}
void AudioProcessor::processMonoToStereo(const double* in, double* l, double* r, int n)
{
    (this->*doubleEntries.monoToStereo)(in, l, r, n);
}
void AudioProcessor::processMonoToStereo(const float* in, float* l, float* r, int n)
{
    (this->*floatEntries.monoToStereo)(in, l, r, n);
}
void AudioProcessor::processStereo(const double* il, const double* ir, double* ol, double* or_, int n)
{
    (this->*doubleEntries.stereo)(il, ir, ol, or_, n);
}
void AudioProcessor::processStereo(const float* il, const float* ir, float* ol, float* or_, int n)
{
    (this->*floatEntries.stereo)(il, ir, ol, or_, n);
}

// Generic entries

template <typename T>
void AudioProcessor::genericMono(T** in, T** out, int, int, int n)
{
    // Calls the public function and not processMonoImpl, so that the shape table still decides
    // between active, warm-up, tail and fade.
    processMono(in[inputChannelIndex], out[outputChannelIndex], n);
}
template <typename T>
void AudioProcessor::genericMonoToStereo(T** in, T** out, int, int, int n)
{
    // The input channel can be chosen by index, while the outputs are fixed at the first two.
    processMonoToStereo(in[inputChannelIndex], out[0], out[1], n);
}
template <typename T>
void AudioProcessor::genericStereo(T** in, T** out, int, int, int n)
{
    processStereo(in[0], in[1], out[0], out[1], n);
}
template <typename T>
void AudioProcessor::genericBypassed(T** in, T** out, int numIn, int numOut, int n)
{
    // Channels are paired by index up to the smaller count: 4 in and 2 out copies channels 0 and
    // 1.
    for (int channel = 0; channel < numIn && channel < numOut; ++channel)
        copySamples(in[channel], out[channel], n);
}
template <typename T>
void AudioProcessor::genericMuted(T**, T** out, int, int numOut, int n)
{
    // Goes by the output count alone, so every output is silenced whatever the layout is.
    for (int channel = 0; channel < numOut; ++channel)
        clearSamples(out[channel], n);
}

// Implementations (Active)

void AudioProcessor::processMonoImpl(const double*, double*, int) {}
void AudioProcessor::processMonoImpl(const float*, float*, int) {}

// Runs the mono code once and duplicates its result, so the unit's state advances once per sample.
// The right output is written last and may therefore share the input's buffer.
template <typename T>
void AudioProcessor::monoToStereoDefault(const T* in, T* l, T* r, int n)
{
    processMonoImpl(in, l, n);
    copySamples(l, r, n);
}

void AudioProcessor::processMonoToStereoImpl(const double* in, double* l, double* r, int n)
{
    monoToStereoDefault(in, l, r, n);
}
void AudioProcessor::processMonoToStereoImpl(const float* in, float* l, float* r, int n)
{
    monoToStereoDefault(in, l, r, n);
}
// Does nothing by default and does not fall back on the mono code, because running one mono state
// over two channels would mix up their histories.
void AudioProcessor::processStereoImpl(const double*, const double*, double*, double*, int) {}
void AudioProcessor::processStereoImpl(const float*, const float*, float*, float*, int) {}

// Muted

void AudioProcessor::processMonoMuted(const double*, double* out, int n)
{
    // The unit is not run while muted, so its internal state stands still.
    clearSamples(out, n);
}
void AudioProcessor::processMonoMuted(const float*, float* out, int n)
{
    clearSamples(out, n);
}
void AudioProcessor::processMonoToStereoMuted(const double*, double* l, double* r, int n)
{
    clearPair(l, r, n);
}
void AudioProcessor::processMonoToStereoMuted(const float*, float* l, float* r, int n)
{
    clearPair(l, r, n);
}
void AudioProcessor::processStereoMuted(const double*, const double*, double* l, double* r, int n)
{
    clearPair(l, r, n);
}
void AudioProcessor::processStereoMuted(const float*, const float*, float* l, float* r, int n)
{
    clearPair(l, r, n);
}

// Warm-up

template <typename T>
void AudioProcessor::monoWarmUp(const T* in, T* out, int n)
{
    processMonoImpl(in, out, n);
    clearSamples(out, n);
    // Must come last: it may switch the state and call hooks, and this block has to be finished by
    // then.
    advanceTransition(n);
}

template <typename T>
void AudioProcessor::monoToStereoWarmUp(const T* in, T* l, T* r, int n)
{
    // Goes through the stereo-output code, so a unit with its own version of it warms up exactly
    // the state it uses when active.
    processMonoToStereoImpl(in, l, r, n);
    clearPair(l, r, n);
    advanceTransition(n);
}

template <typename T>
void AudioProcessor::stereoWarmUp(const T* il, const T* ir, T* ol, T* or_, int n)
{
    processStereoImpl(il, ir, ol, or_, n);
    // Cleared after the unit has run and not before, since the outputs may be the input buffers.
    clearPair(ol, or_, n);
    advanceTransition(n);
}

void AudioProcessor::processMonoWarmUp(const double* in, double* out, int n)
{
    monoWarmUp(in, out, n);
}
void AudioProcessor::processMonoWarmUp(const float* in, float* out, int n)
{
    monoWarmUp(in, out, n);
}
void AudioProcessor::processMonoToStereoWarmUp(const double* in, double* l, double* r, int n)
{
    monoToStereoWarmUp<double>(in, l, r, n);
}
void AudioProcessor::processMonoToStereoWarmUp(const float* in, float* l, float* r, int n)
{
    monoToStereoWarmUp<float>(in, l, r, n);
}
void AudioProcessor::processStereoWarmUp(const double* il, const double* ir, double* ol, double* or_, int n)
{
    stereoWarmUp<double>(il, ir, ol, or_, n);
}
void AudioProcessor::processStereoWarmUp(const float* il, const float* ir, float* ol, float* or_, int n)
{
    stereoWarmUp<float>(il, ir, ol, or_, n);
}

// Tail

template <typename T>
void AudioProcessor::monoTail(const T* in, T* out, int n)
{
    // The dry copy comes first because the response is added to it. With in and out the same
    // buffer it is already in place.
    copySamples(in, out, n);
    addResponseToSilence<T>(out, nullptr, n, [this](T* left, T*, int length) { processMonoImpl(left, left, length); });
    advanceTransition(n);
}

template <typename T>
void AudioProcessor::monoToStereoTail(const T* in, T* l, T* r, int n)
{
    copyToPair(in, l, r, n);
    // The left buffer is both input and left output here, so the unit's code must cope with
    // working in place.
    addResponseToSilence<T>(
        l, r, n, [this](T* left, T* right, int length) { processMonoToStereoImpl(left, left, right, length); });
    advanceTransition(n);
}

template <typename T>
void AudioProcessor::stereoTail(const T* il, const T* ir, T* ol, T* or_, int n)
{
    copyPair(il, ir, ol, or_, n);
    // Both channels are processed in place on the local buffers, so the unit never sees the live
    // input during a tail.
    addResponseToSilence<T>(
        ol, or_, n, [this](T* left, T* right, int length) { processStereoImpl(left, right, left, right, length); });
    advanceTransition(n);
}

void AudioProcessor::processMonoTail(const double* in, double* out, int n)
{
    monoTail(in, out, n);
}
void AudioProcessor::processMonoTail(const float* in, float* out, int n)
{
    monoTail(in, out, n);
}
void AudioProcessor::processMonoToStereoTail(const double* in, double* l, double* r, int n)
{
    monoToStereoTail<double>(in, l, r, n);
}
void AudioProcessor::processMonoToStereoTail(const float* in, float* l, float* r, int n)
{
    monoToStereoTail<float>(in, l, r, n);
}
void AudioProcessor::processStereoTail(const double* il, const double* ir, double* ol, double* or_, int n)
{
    stereoTail<double>(il, ir, ol, or_, n);
}
void AudioProcessor::processStereoTail(const float* il, const float* ir, float* ol, float* or_, int n)
{
    stereoTail<float>(il, ir, ol, or_, n);
}

// Bypassed

void AudioProcessor::processMonoBypassed(const double* in, double* out, int n)
{
    // A plain copy without running the unit. Its state stays as it was, which is why a fade back
    // in starts with resetState.
    copySamples(in, out, n);
}
void AudioProcessor::processMonoBypassed(const float* in, float* out, int n)
{
    copySamples(in, out, n);
}
void AudioProcessor::processMonoToStereoBypassed(const double* in, double* l, double* r, int n)
{
    // The mono input goes unchanged to both sides, at the same level on each.
    copyToPair(in, l, r, n);
}
void AudioProcessor::processMonoToStereoBypassed(const float* in, float* l, float* r, int n)
{
    copyToPair(in, l, r, n);
}
void AudioProcessor::processStereoBypassed(const double* il, const double* ir, double* ol, double* or_, int n)
{
    copyPair(il, ir, ol, or_, n);
}
void AudioProcessor::processStereoBypassed(const float* il, const float* ir, float* ol, float* or_, int n)
{
    copyPair(il, ir, ol, or_, n);
}

} // namespace Vantor
