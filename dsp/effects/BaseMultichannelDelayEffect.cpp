/*
 * Keeps one delay line per channel and decides when the lines get samples, change length or are
 * emptied. Parameter changes only store values and switch the processing state;
 * applyPendingChanges turns them into a fade to a new length, which advanceSample counts and
 * completes. The lines own no samples: readyToRender borrows them from a storage, the unit's own
 * or a shared one, and resetState gives them back. Length, fade and tail belong together, so
 * whatever changes the length also recomputes the tail.
 */
#include "dsp/effects/BaseMultichannelDelayEffect.h"

#include "dsp/effects/DelayLine.h"
#include "dsp/effects/SampleCount.h"

#include <algorithm>
#include <cmath>

namespace Vantor
{

namespace
{
// Triplet, straight and dotted of each note value from a 32nd to a double whole note.
const float tempoDivisions[] = { 1.0f / 48.0f, 1.0f / 32.0f, 3.0f / 64.0f, 1.0f / 24.0f, 1.0f / 16.0f, 3.0f / 32.0f,
                                 1.0f / 12.0f, 1.0f / 8.0f,  3.0f / 16.0f, 1.0f / 6.0f,  1.0f / 4.0f,  3.0f / 8.0f,
                                 1.0f / 3.0f,  1.0f / 2.0f,  3.0f / 4.0f,  2.0f / 3.0f,  1.0f,         3.0f / 2.0f,
                                 4.0f / 3.0f,  2.0f,         3.0f };

// The range of "Delay Time" is provisional, since the constructor replaces it with the shortest
// and longest time it is given.
const UnitParameterDefinition delayParameters[] = {
    { "Status", 1.0f, 0.0f, 1.0f },    { "Delay Time", 0.5f, 0.0f, 1.0f },     { "Delay Tempo", 0.5f, 0.0f, 1.0f },
    { "BPM Sync", 0.0f, 0.0f, 1.0f },  { "Feedback", 0.5f, 0.0f, 1.0f },       { "Dry Level", 1.0f, 0.0f, 1.0f },
    { "Wet Level", 0.5f, 0.0f, 1.0f }, { "Tail Spillover", 0.0f, 0.0f, 1.0f },
};

constexpr float longestTailMs = 120000.0f;

bool isOn(float value)
{
    // A NaN fails the comparison and counts as off.
    return value >= 0.5f;
}
} // namespace

// With a shared storage the unit's own is made for 0 lines, and the reference lets all later code
// treat both cases alike.
template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::BaseMultichannelDelayEffect(
    const String& name, int, float shortestDelayMs, float longestTimeMs, float sampleRate,
    LineStorage<Stored>* sharedStorage)
    : EffectUnit<T>(name, delayParameters, numChannels, numChannels, sampleRate),
      lines(unsizedLines(sampleRate, std::make_index_sequence<numChannels>{})),
      ownStorage(sharedStorage != nullptr ? 0 : numChannels),
      storage(sharedStorage != nullptr ? *sharedStorage : ownStorage)
{
    ParameterRange time;
    time.min = shortestDelayMs;
    time.max = longestTimeMs;
    this->setParameterRange(delayTime, time);
    // The order matters: the requested length is limited by the capacity set here and read from
    // the time the parameters deliver, so it is adopted last.
    sizeLines();
    this->sendAllParameters();
    adoptRequestedLength();
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
float BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::getTempoDivision(int index)
{
    return tempoDivisions[std::clamp(index, 0, numDivisions - 1)];
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
int BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::divisionIndex(float value)
{
    // With 21 divisions, 0.5 gives 10.5 and so index 10, a quarter note; 1 gives 21, which is held
    // at 20.
    const float position = static_cast<float>(numDivisions) * value;
    // Written as a negation so that a NaN also ends at index 0.
    if (!(position > 0.0f))
        return 0;
    // The inner limit comes before the conversion, because a float too large for int makes it
    // undefined.
    return std::min(static_cast<int>(std::min(position, static_cast<float>(numDivisions))), numDivisions - 1);
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
int BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::longestDelaySamples() const
{
    return samplesForMilliseconds(longestDelayMs, this->getSampleRate());
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
std::size_t BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::getStorageSize() const
{
    // sizeLines gives all lines the same capacity, so the first speaks for all.
    return static_cast<std::size_t>(lines[0].getCapacity());
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
void BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::sizeLines()
{
    const float rate = this->getSampleRate();
    for (Line<T, Stored>& line : lines)
    {
        // Sets the capacity without any samples, which arrive in readyToRender. The extra place
        // lets the longest delay fit, as requestedDelaySamples stops at one less than the
        // capacity.
        line.lend(nullptr, longestDelaySamples() + 1);
        line.setSampleRate(rate);
    }
    // Follows the loop because getStorageSize reads the capacity set there.
    storage.prepare(rate, getStorageSize());
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
void BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::updateSampleRate(float)
{
    // Room for the longest delay at the new rate, made here while audio is stopped; the lines
    // start again from silence on new samples.
    giveBackStorage();
    // The capacity comes before the length, which is counted in samples and changes with the rate:
    // 500 ms is 22050 samples at 44100 Hz and 24000 at 48000 Hz.
    sizeLines();
    adoptRequestedLength();
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
void BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::adoptRequestedLength()
{
    // Jumps to the requested length without a fade, which is inaudible only while the lines are
    // silent. Equal lengths and a fadePosition of -1 mean that no fade runs.
    delaySamples = nextDelaySamples = requestedDelaySamples();
    fadePosition = -1;
    for (Line<T, Stored>& line : lines)
        line.changeDelay(delaySamples);
    updateTail();
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
void BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::resetState()
{
    // The lines are emptied while they still have their samples; the next readyToRender has to
    // borrow again.
    rest();
    giveBackStorage();
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
void BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::giveBackStorage()
{
    // A line's address is its key in the storage, the same one readyToRender borrows under, so the
    // lines must not move in between.
    for (const Line<T, Stored>& line : lines)
        storage.giveBack(&line);
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
void BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::rest()
{
    // Empty lines need no fade to a new length.
    for (Line<T, Stored>& line : lines)
        line.reset();
    adoptRequestedLength();
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
bool BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::readyToRender(int numOutputs)
{
    // Only the channels in use borrow, so mono output takes one line and leaves the others without
    // samples.
    const int used = std::clamp(numOutputs, 1, numChannels);
    const void* borrowers[numChannels];
    Stored* samples[numChannels];
    bool fresh[numChannels];
    for (int channel = 0; channel < used; ++channel)
        borrowers[channel] = &lines[static_cast<size_t>(channel)];
    // On false no line has been changed, and the caller has no samples to render with.
    if (!storage.borrow(borrowers, used, samples, fresh))
        return false;
    // A line that is not fresh keeps its samples, and its echoes with them.
    for (int channel = 0; channel < used; ++channel)
        if (fresh[channel])
            lines[static_cast<size_t>(channel)].lend(samples[channel], lines[0].getCapacity());
    // Line 0 is borrowed first and given back last: fresh, the unit starts from rest; a line taken
    // up later (mono into stereo) starts silent beside the one that plays.
    if (fresh[0])
        rest();
    return true;
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
void BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::overrideProcessingStateAboutToChange(int newState,
                                                                                                     bool force)
{
    if (newState != AudioProcessor::Bypassed)
        return;
    // With spillover on, an unforced bypass becomes Tail, so the echoes ring out. Should that
    // inner change call this hook again, it leaves at the first test, because Tail is not
    // Bypassed.
    if (isOn(this->getParameterValue(tailSpillover)) && !force)
        this->setProcessingState(AudioProcessor::Tail);
    else
        clearRequested.store(true);
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
void BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::parameterChanged(int index, float value)
{
    value = EffectUnit<T>::numberOrZero(value);
    const float plain = this->getParameterRange(index).toPlain(value);
    switch (index)
    {
        case status:
            if (isOn(value))
                this->setProcessingState(AudioProcessor::Active);
            else if (isOn(this->getParameterValue(tailSpillover)))
                this->setProcessingState(AudioProcessor::Tail);
            else
            {
                // The lines are not emptied here, where they may still be sounding. The request
                // waits for applyPendingChanges to find the switch weight at 0, or for
                // switchedOff.
                this->setProcessingState(AudioProcessor::Bypassed);
                clearRequested.store(true);
            }
            break;
        case delayTime:
            timeMs.store(plain);
            break;
        case delayTempo:
            division.store(divisionIndex(value));
            break;
        case bpmSync:
            tempoSynchronised.store(isOn(value));
            break;
        case feedbackLevel:
            // updateTail reckons with feedbackValue, so it has to be stored whenever feedback is.
            feedbackValue.store(value);
            feedback.store(static_cast<T>(value));
            break;
        case dryLevel:
            dry.store(static_cast<T>(plain));
            break;
        case wetLevel:
            wet.store(static_cast<T>(plain));
            break;
        default:
            break; // "Tail Spillover" is read when the unit is switched off.
    }
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
int BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::fadeLengthOf(float milliseconds) const
{
    return std::max(1, samplesForMilliseconds(milliseconds, this->getSampleRate()));
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
void BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::switchedOn()
{
    // Starts the input ramp, which advanceSample counts up to the length of the switch fade and
    // then ends with -1.
    inputRampPosition = 0;
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
void BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::switchedOff()
{
    // Faded out, whoever switched it off: old echoes must not come back when it is switched on.
    clearRequested.store(false);
    // Unlike the clearing in applyPendingChanges, this also gives the samples back, so a shared
    // storage can lend them to another unit.
    resetState();
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
int BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::requestedDelaySamples() const
{
    float ms = timeMs.load();
    // 60000 / tempo is a quarter note in milliseconds and four of them a whole note, which the
    // division scales: at 120 BPM a quarter is 500 ms and a dotted eighth 375 ms. A tempo of 0
    // gives infinity, which the limit below turns into the longest delay.
    if (tempoSynchronised.load())
        ms = 60000.0f / this->getTempo() * 4.0f * getTempoDivision(division.load());
    // A time that is not a number counts as none, one beyond the longest as the longest.
    if (!(ms > 0.0f))
        return 1;
    const int samples = samplesForMilliseconds(std::min(ms, longestDelayMs), this->getSampleRate());
    return std::clamp(samples, 1, lines[0].getCapacity() - 1);
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
void BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::applyPendingChanges()
{
    // Faded out already: the lines empty now, and the unit keeps its storage while it renders.
    if (clearRequested.load() && this->getSwitchWeight() == static_cast<T>(0))
    {
        clearRequested.store(false);
        rest();
    }
    // A new length is taken up only between fades, so the target of a running fade stays put. Of
    // several changes made meanwhile, just the latest is seen once it ends.
    if (fadePosition < 0)
    {
        const int wanted = requestedDelaySamples();
        if (wanted != delaySamples)
        {
            nextDelaySamples = wanted;
            // The fade length is fixed at the start and holds until the fade ends.
            fadeLength = fadeLengthOf(delayChangeFadeMs);
            fadePosition = 0;
        }
    }
    // Comes after the fade is set up, so that the tail is reckoned for the new length.
    updateTail();
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
void BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::advanceSample()
{
    if (inputRampPosition >= 0 && ++inputRampPosition >= fadeLengthOf(EffectUnit<T>::switchFadeMs))
        inputRampPosition = -1;
    // The position advances inside the test: with a fadeLength of 480, 479 calls return here and
    // the 480th completes the fade. Until then the lines keep the old length.
    if (fadePosition < 0 || ++fadePosition < fadeLength)
        return;
    fadePosition = -1;
    delaySamples = nextDelaySamples;
    for (Line<T, Stored>& line : lines)
        line.changeDelay(delaySamples);
}

template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
void BaseMultichannelDelayEffect<T, numChannels, Line, Stored>::updateTail()
{
    // The tail lasts four times as long as it takes the echoes to fall under 1e-6, at most two
    // minutes; it is computed for the length the lines are heading for.
    const int samples = fadePosition < 0 ? delaySamples : nextDelaySamples;
    const float delayMs = std::max(0.0f, static_cast<float>(samples) / this->getSampleRate() * 1000.0f);
    const float wetValue = static_cast<float>(wet.load());
    const float feedbackNow = feedbackValue.load();
    // The loop below can take many steps, so it runs only when one of its three inputs has
    // changed.
    if (delayMs == tailFor[0] && wetValue == tailFor[1] && feedbackNow == tailFor[2])
        return;
    tailFor[0] = delayMs;
    tailFor[1] = wetValue;
    tailFor[2] = feedbackNow;

    // The factor 0.99 makes the loop converge even at full feedback. A wet level of 0.5 and
    // feedback of 0.5 give a decay of 0.495 and 20 echoes, so a delay of 500 ms has a tail of 500
    // * 20 * 4 = 40000 ms. At full feedback the count is about 1300 and the two-minute limit
    // applies.
    const float decay = std::clamp(feedbackNow, 0.0f, 1.0f) * 0.99f;
    int echoes = 1;
    for (float w = wetValue; w > 1e-6f && echoes < 100000; w *= decay)
        ++echoes;
    this->setTransition(std::min(longestTailMs, delayMs * static_cast<float>(echoes) * 4.0f), AudioProcessor::Bypassed,
                        false);
}

// The members are defined in this source file, so another sample type, channel count or line type
// needs its own instantiation here to link.
template class BaseMultichannelDelayEffect<double, 2, DelayLine, double>;

} // namespace Vantor
