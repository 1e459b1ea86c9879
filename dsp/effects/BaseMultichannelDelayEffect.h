#pragma once

#include "dsp/effects/EffectUnit.h"
#include "dsp/effects/LineStorage.h"
#include "framework/RelaxedAtomic.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <utility>

namespace Vantor
{

// The base of the delay effects: numChannels delay lines of one length, set in milliseconds or
// as one of 21 note values at the tempo ("Status", "Delay Time", "Delay Tempo", "BPM Sync",
// "Feedback", "Dry Level", "Wet Level", "Tail Spillover"), and a tail that lets the echoes ring
// out when the unit is switched off with "Tail Spillover" on. Derived units write the processing
// forms with readEcho and writeLine.
//
// The audio thread owns the lines. The parameter thread only stores values; the audio thread
// turns them into a length at the start of each piece it processes. The lines are sized when
// the rate is set for the longest delay there is, longestDelayMs, so they never grow while audio
// runs; a new length fades over delayChangeFadeMs from the echoes at the old distance to those
// at the new one, so neither a jump nor a pitch glide is heard. Switched off without a tail,
// the lines empty once the output has faded to the bypass.
//
// The lines compute in T and keep their samples as Stored, each line in a set of storage that
// the unit borrows while it sounds and only once a block uses that line (the mono form uses
// line 0 alone): sets of its own, or of a storage it shares with units that never sound with it.
// A unit that finds too few sets free waits, heard as bypassed; one that stops sounding (its
// switch fade ends, or it is reset) gives its sets back, and a rate change empties the lines.
template <typename T, int numChannels, template <typename, typename> class Line, typename Stored>
class BaseMultichannelDelayEffect : public EffectUnit<T>
{
public:
    static constexpr int numDivisions = 21;
    // Index 20, three whole notes, at 120 BPM; every longer delay (slower tempos) is cut to it.
    static constexpr float longestDelayMs = 6000.0f;
    static constexpr float delayChangeFadeMs = 20.0f;

    enum Parameter
    {
        status,
        delayTime,
        delayTempo,
        bpmSync,
        feedbackLevel,
        dryLevel,
        wetLevel,
        tailSpillover
    };

    BaseMultichannelDelayEffect(const String& name, int numParameters, float shortestDelayMs, float longestTimeMs,
                                float sampleRate, LineStorage<Stored>* sharedStorage = nullptr);

    // The note value of a tempo division in whole notes (one whole note is four beats).
    static float getTempoDivision(int index);
    // floor(21 v) in single precision, 1.0 giving the last; anything outside, a NaN included,
    // the nearest end.
    static int divisionIndex(float value);

    // The length the lines play (audio side), in samples.
    int getDelayInSamples() const { return delaySamples; }
    const Line<T, Stored>& getLine(int channel) const { return lines[static_cast<size_t>(channel)]; }
    // The samples a line needs at the rate: the size of a set of the unit's storage.
    std::size_t getStorageSize() const;

protected:
    void updateSampleRate(float rate) override;
    void resetState() override;
    void overrideProcessingStateAboutToChange(int newState, bool force) override;
    void parameterChanged(int index, float value) override;
    void switchedOn() override;
    void switchedOff() override;
    bool readyToRender(int numOutputs) override;

    // Audio thread, at the start of every piece: a pending clear, a new length, a new tail.
    void applyPendingChanges();

    // Before writing: the echo of a line, faded between the old and the new distance during a
    // length change. After every line of the sample is written: advanceSample.
    T readEcho(int channel) const
    {
        const Line<T, Stored>& line = lines[static_cast<size_t>(channel)];
        const T echo = line.tap(delaySamples);
        return fadePosition < 0 ? echo : echo + fadeWeight() * (line.tap(nextDelaySamples) - echo);
    }
    void writeLine(int channel, T x) { lines[static_cast<size_t>(channel)].processSample(x); }
    void advanceSample();
    // The gain of the fresh input into the lines: it rises over the switch's fade after the
    // unit is switched on, so that the first echo of a sound already playing starts smoothly.
    T inputGain() const
    {
        return inputRampPosition < 0
                   ? static_cast<T>(1)
                   : static_cast<T>(inputRampPosition) / static_cast<T>(fadeLengthOf(EffectUnit<T>::switchFadeMs));
    }

    T feedbackGain() const { return feedback.load(); }
    T wetGain() const { return wet.load(); }
    T dryGain() const { return dry.load(); }

private:
    template <std::size_t... channel>
    static std::array<Line<T, Stored>, numChannels> unsizedLines(float rate, std::index_sequence<channel...>)
    {
        return { { ((void)channel, Line<T, Stored>(rate, 1, 2, nullptr))... } };
    }
    // Lines with room for the longest delay at the unit's rate, taking it, and no samples yet.
    void sizeLines();
    // Empty lines at the requested length; the storage stays.
    void rest();
    void giveBackStorage();
    // The length the stored values ask for, in samples, within 1 and the lines' room.
    int requestedDelaySamples() const;
    // While audio is stopped: the lines take the requested length at once.
    void adoptRequestedLength();
    void updateTail();
    T fadeWeight() const { return static_cast<T>(fadePosition) / static_cast<T>(fadeLength); }
    // A fade's length in samples at the unit's rate, at least one.
    int fadeLengthOf(float milliseconds) const;
    int longestDelaySamples() const;

    std::array<Line<T, Stored>, numChannels> lines;
    // One set for each line, sized only when no storage is shared.
    LineStorage<Stored> ownStorage;
    LineStorage<Stored>& storage;
    RelaxedAtomic<T> feedback{ static_cast<T>(0.5) };
    RelaxedAtomic<T> wet{ static_cast<T>(0.5) };
    RelaxedAtomic<T> dry{ static_cast<T>(1) };
    RelaxedAtomic<float> feedbackValue{ 0.5f };
    RelaxedAtomic<float> timeMs{ 0.0f };
    RelaxedAtomic<int> division{ 10 };
    RelaxedAtomic<bool> tempoSynchronised{ false };
    std::atomic<bool> clearRequested{ false };

    // Audio thread.
    int delaySamples = 1;
    int nextDelaySamples = 1;
    int fadePosition = -1;      // -1: no length change running
    int inputRampPosition = -1; // -1: the input enters at full level
    int fadeLength = 1;
    float tailFor[3] = { -1.0f, -1.0f, -1.0f }; // the length, wet and feedback the tail was set for
};

} // namespace Vantor
