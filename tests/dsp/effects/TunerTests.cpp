/*
 * Checks the tuner from its note table up to the complete effect. A window of input is analysed
 * for its pitch, the frequency is looked up in 88 adjoining semitone ranges, and the result is
 * published as a reading with frequency, note index and a tuning from 0 to 1, where 0.5 is in
 * tune. Readings move on hop by hop and may trail their window by up to one hop, so the tests feed
 * more than a window before they read. The audio itself passes through unless the tuner is muted.
 */
#include "dsp/effects/GuitarTuner.h"
#include "foundation/MathConstants.h"
#include "tests/SignalHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

using Vantor::AudioProcessor;
using Vantor::GuitarTuner;
using Tuner = Vantor::Tuner<double>;

namespace
{

// Parameter ids as setParameterValue takes them; their order must match the tuner's own
// parameters.
enum
{
    status,
    mute
};

// 100 cents are a semitone, and a positive result means sharp. A measured 0 gives minus infinity,
// so a missing reading fails a tolerance check on the absolute value.
double cents(double measured, double expected)
{
    return 1200.0 * std::log2(measured / expected);
}

struct TunerRig
{
    // The tuner is built at 44100 Hz and then prepared for the real rate, so the tests at other
    // rates also cover the change of rate.
    explicit TunerRig(float rate) : tuner("Guitar Tuner", 44100.0f)
    {
        tuner.prepare(rate, 512);
        tuner.reset();
    }

    // Feeds the samples in blocks of 512 with a shorter last one, of which only the n valid
    // samples are kept. The output is appended, so a second run adds to the first unless output is
    // cleared.
    void run(const std::vector<double>& samples)
    {
        std::vector<double> out(512);
        for (size_t start = 0; start < samples.size(); start += 512)
        {
            const int n = static_cast<int>(std::min<size_t>(512, samples.size() - start));
            tuner.processMono(samples.data() + start, out.data(), n);
            output.insert(output.end(), out.begin(), out.begin() + n);
        }
    }

    GuitarTuner::Reading reading() const
    {
        GuitarTuner::Reading r;
        tuner.getReading(r);
        return r;
    }

    GuitarTuner tuner;
    std::vector<double> output;
};
} // namespace

TEST(Tuner, NoteRangesNamesAndOctavePositions)
{
    const Tuner tuner(2, 4096, 44100.0f, 1024, 220.0);
    const auto& ranges = tuner.getRanges();
    ASSERT_EQ(ranges.size(), 88);
    // Index 0 is centred on 13.75 Hz and its range starts half a semitone lower, at about 13.36
    // Hz; the last range ends 87.5 semitones above the centre of the first.
    EXPECT_NEAR(ranges[0].frequency.minimum, 13.75 * std::pow(2.0, -1.0 / 24.0), 1e-12);
    EXPECT_NEAR(ranges[87].frequency.maximum, 13.75 * std::pow(2.0, 87.5 / 12.0), 1e-9);
    // Exact equality is intended: neighbours must share the very same bound, or a frequency could
    // fall between two notes.
    for (int i = 1; i < 88; ++i)
        EXPECT_EQ(ranges[i].frequency.minimum, ranges[i - 1].frequency.maximum) << i;

    // The octave digit changes at C, not at A, so index 2 is B0 and index 3 is C1. The position in
    // the octave counts from A: 87 = 7 * 12 + 3 gives 3.
    const struct
    {
        int index;
        const char* name;
        int inOctave;
    } notes[] = { { 0, "A0", 0 },  { 1, "A0#", 1 }, { 2, "B0", 2 },  { 3, "C1", 3 },
                  { 12, "A1", 0 }, { 24, "A2", 0 }, { 48, "A4", 0 }, { 87, "C8", 3 } };
    for (const auto& n : notes)
    {
        EXPECT_EQ(Tuner::noteName(n.index), Vantor::String(n.name)) << n.index;
        EXPECT_EQ(ranges[n.index].name, Vantor::String(n.name)) << n.index;
        EXPECT_EQ(Tuner::noteInOctave(n.index), n.inOctave) << n.index;
    }
    // Indices outside 0 to 87 give 0 instead of a remainder, which for -1 would be negative in
    // C++.
    EXPECT_EQ(Tuner::noteInOctave(-1), 0);
    EXPECT_EQ(Tuner::noteInOctave(88), 0);
}

TEST(Tuner, TuningAndNoteOfAFrequency)
{
    const Tuner tuner(2, 4096, 44100.0f, 1024, 220.0);
    const auto& range = tuner.getRanges()[36].frequency;
    // The note is found in single precision: the bounds as the nearest floats on their side.
    const double lowerBound = std::nextafter(static_cast<float>(range.minimum), 1e9f);
    const double upperBound = std::nextafter(static_cast<float>(range.maximum), 1e9f);
    const struct
    {
        double frequency;
        int note;
        double tuning;
    } cases[] = {
        { 110.0, 36, 0.5 },
        // A lower bound belongs to its range, an upper bound to the next one; the centre moved
        // to the middle of the bounds lifts a bound a little above 0.
        { lowerBound, 36, 0.007 },
        { upperBound, 37, 0.007 },
        { 5.0, 0, 0.0 }, // below the table
        { 13.0, 0, 0.0 },
        { 2154.0, 87, 1.0 }, // above it
        { 5000.0, 87, 1.0 },
        { 0.0, 0, 0.0 },
        { std::nan(""), 0, 0.0 },
    };
    // Outside the table the note stays at the first or last entry and the tuning at 0 or 1. The
    // table ends near 2154.33 Hz, and at 2154 the shift of the centre already brings the tuning to
    // its limit of 1. Zero and NaN are read like a frequency below the table.
    for (const auto& c : cases)
    {
        EXPECT_EQ(tuner.getNoteIndex(c.frequency), c.note) << c.frequency;
        EXPECT_NEAR(tuner.getTuning(c.frequency), c.tuning, 5e-4) << c.frequency;
    }
    // In double precision the bounds themselves already hold.
    EXPECT_NEAR(tuner.getTuning(range.minimum), 0.007, 5e-4);
    // Just below, the top of the semitone underneath.
    EXPECT_GT(tuner.getTuning(std::nextafter(range.minimum, 0.0)), 0.99);
    // Linear in Hz across the semitone.
    const double quarter = range.minimum + 0.25 * (range.maximum - range.minimum);
    // The bounds of note 36 are about 106.87 and 113.22 Hz, so their middle is 110.046 while the
    // centre is 110. getTuning scales a frequency by middle / centre to make the centre read 0.5.
    // The inverse factor here cancels that, so a quarter of the way reads exactly 0.25.
    const double scale = tuner.getRanges()[36].centre / ((range.minimum + range.maximum) / 2.0);
    EXPECT_NEAR(tuner.getTuning(quarter * scale), 0.25, 1e-6);
}

TEST(GuitarTuner, ReadsA110HertzToneAsA)
{
    TunerRig rig(44100.0f);
    GuitarTuner::Reading before = rig.reading();
    EXPECT_EQ(before.frequency, 0.0);
    EXPECT_EQ(before.noteIndex, 0);
    EXPECT_EQ(before.tuning, 0.0);

    // The first window, and the hop over which its detection runs.
    const std::vector<double> tone = sineWave(0.3, 110.0, 44100.0, 4096 + 1024);
    rig.run(tone);
    const auto reading = rig.reading();
    EXPECT_EQ(reading.noteIndex, 36);
    EXPECT_EQ(reading.noteInOctave, 0);
    EXPECT_NEAR(reading.tuning, 0.5, 0.01);
    EXPECT_NEAR(reading.frequency, 110.0, 0.05);
    // The tuner passes its input through.
    EXPECT_EQ(rig.output, tone);

    // A reset must also clear the published reading, or the last note would stay on display.
    rig.tuner.reset();
    EXPECT_EQ(rig.reading().frequency, 0.0);
}

TEST(GuitarTuner, SilenceReadsTheSameAtEveryRate)
{
    for (const float rate : { 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        TunerRig rig(rate);
        rig.run(std::vector<double>(static_cast<size_t>(rate * 0.4), 0.0));
        const auto reading = rig.reading();
        // Silence gives a fixed frequency of about 21.53 Hz instead of 0. It has to be the same in
        // Hz at 48000 as at 44100, so it cannot simply scale with the rate. It falls in the range
        // of note 8, roughly 21.21 to 22.47 Hz, about 0.267 of the way up.
        EXPECT_NEAR(reading.frequency, 44100.0 / 2048.0, 1e-9) << rate;
        EXPECT_EQ(reading.noteIndex, 8) << rate;
        EXPECT_EQ(reading.noteInOctave, 8) << rate;
        EXPECT_NEAR(reading.tuning, 0.267, 0.005) << rate;
    }
}

TEST(GuitarTuner, ReadsGuitarAndBassStringsWithinTwoCentsAtEveryRate)
{
    const struct
    {
        double frequency;
        int note;
    } strings[] = {
        { 82.4069, 43 },  { 110.0, 48 },   { 146.8324, 53 }, { 195.9977, 58 }, { 246.9417, 62 },
        { 329.6276, 67 }, { 41.2034, 31 }, { 55.0, 36 },     { 73.4162, 41 },  { 97.9989, 46 },
    };
    for (const float rate : { 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f })
        for (const auto& s : strings)
        {
            TunerRig rig(rate);
            rig.run(pluckedString(s.frequency, rate, 0.5));
            const auto reading = rig.reading();
            // Two cents are about 0.12 percent, or 0.13 Hz at 110 Hz.
            EXPECT_LT(std::abs(cents(reading.frequency, s.frequency)), 2.0) << rate << " Hz, " << s.frequency;
            // The note numbers in the table lie 12 above the tuner's index: 110 Hz is listed as 48
            // and read as 36.
            EXPECT_EQ(reading.noteIndex, s.note - 12) << rate << " Hz, " << s.frequency;
        }
}

// Every reading is the detection of one window of the input (decimated at the higher rates, as
// the tuner does), the windows' in order, each read at most one hop after its window: in blocks
// of a few samples, of several hops, and of odd lengths.
TEST(GuitarTuner, ReadsEachWindowsDetectionAtMostOneHopLateAtEveryRate)
{
    constexpr int window = GuitarTuner::windowLength, hop = GuitarTuner::hopLength;
    // The sizes are cycled, so block ends fall at changing places within a hop. The largest, 5000,
    // stays below the 8192 the tuner is prepared for.
    const int blockSizes[] = { 32, 7, 5000, 64, 1, 2048, 333 };
    for (const float rate : { 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f })
    {
        std::vector<double> sweep;
        for (const double note : { 82.4069, 98.0, 146.8324, 220.0, 329.6276, 659.2551, 41.2034 })
        {
            const auto string = pluckedString(note, rate, 0.15);
            sweep.insert(sweep.end(), string.begin(), string.end());
        }

        // Rounding up keeps the analysis rate at 48000 Hz or less: 88200 / 48000 = 1.84 gives 2,
        // and 176400 gives 4, both arriving at 44100 Hz.
        const int decimation = static_cast<int>(std::ceil(rate / 48000.0f));
        const double analysisRate = rate / static_cast<float>(decimation);
        std::vector<double> decimated;
        // Each group of input samples is replaced by its mean, and an incomplete group at the end
        // is dropped. Readings are compared for exact equality further down, so this arithmetic
        // must match the tuner's to the last bit.
        for (size_t i = 0; i + decimation <= sweep.size(); i += static_cast<size_t>(decimation))
        {
            double sum = 0.0;
            for (int k = 0; k < decimation; ++k)
                sum += sweep[i + static_cast<size_t>(k)];
            decimated.push_back(sum / decimation);
        }
        Vantor::PitchDetector<double> detector(window);
        std::vector<double> expected; // in Hz, window by window
        for (size_t end = window; end <= decimated.size(); end += hop)
            expected.push_back(
                detector.detect(decimated.data() + end - window, GuitarTuner::detectionMethod).frequency *
                analysisRate);

        GuitarTuner tuner("Guitar Tuner", 44100.0f);
        tuner.prepare(rate, 8192);
        std::vector<double> out(8192);
        // done counts input samples at the full rate. reached is the window of the latest matched
        // reading, and the search never starts before it, so a reading that goes back in time
        // fails.
        size_t done = 0, reached = 0;
        for (int b = 0; done < sweep.size(); ++b)
        {
            const int n = static_cast<int>(
                std::min<size_t>(static_cast<size_t>(blockSizes[b % std::size(blockSizes)]), sweep.size() - done));
            tuner.processMono(sweep.data() + done, out.data(), n);
            done += static_cast<size_t>(n);
            GuitarTuner::Reading reading;
            tuner.getReading(reading);

            // The windows complete so far, and those a hop or more ago.
            const size_t complete = done / static_cast<size_t>(decimation) >= window
                                        ? (done / static_cast<size_t>(decimation) - window) / hop + 1
                                        : 0;
            // With a window of 4096 and a hop of 1024, 6000 decimated samples make 2 windows
            // complete and 1 due, so the reading may come from window 0 or 1. The comparison
            // before each subtraction matters because size_t would wrap below zero.
            const size_t due = done / static_cast<size_t>(decimation) >= window + hop
                                   ? (done / static_cast<size_t>(decimation) - window - hop) / hop + 1
                                   : 0;
            // A frequency of 0 means nothing has been published, which is allowed only until the
            // first window is due.
            if (due == 0 && reading.frequency == 0.0)
                continue;
            // The search starts at the newest window that is due, or at reached if that is later.
            // A reading that is too old matches nothing from there on, index runs up to complete
            // and the assertion fails.
            size_t index = std::max(reached, due > 0 ? due - 1 : 0);
            while (index < complete && expected[index] != reading.frequency)
                ++index;
            ASSERT_LT(index, complete) << rate << " Hz, at " << done << ": " << reading.frequency;
            reached = index;
        }
        // The last window may have ended less than a hop before the input did, so its reading may
        // be outstanding; the one before it must have been seen.
        EXPECT_GE(reached + 2, expected.size()) << rate;
    }
}

TEST(GuitarTuner, StatusAndMuteChooseTheState)
{
    const struct
    {
        float status, mute;
        int state;
    } cases[] = {
        { 1.0f, 0.0f, AudioProcessor::Active },   { 1.0f, 1.0f, AudioProcessor::Muted },
        { 0.0f, 1.0f, AudioProcessor::Bypassed }, { 0.49f, 0.0f, AudioProcessor::Bypassed },
        { 0.5f, 0.5f, AudioProcessor::Muted },    { NAN, 0.0f, AudioProcessor::Bypassed },
        { 1.0f, NAN, AudioProcessor::Active },
    };
    // One tuner goes through the cases in order, so each starts from the state the previous one
    // left. From 0.5 a parameter counts as on, and status off wins over mute. The NaN status
    // follows a status of 0.5, so ignoring it would leave the tuner active instead of bypassed.
    GuitarTuner tuner("Guitar Tuner", 44100.0f);
    for (const auto& c : cases)
    {
        tuner.setParameterValue(status, c.status);
        tuner.setParameterValue(mute, c.mute);
        EXPECT_EQ(tuner.getProcessingState(), c.state) << c.status << " " << c.mute;
    }
}

TEST(GuitarTuner, MutedItStillReadsBypassedItFreezes)
{
    const std::vector<double> tone = sineWave(0.3, 220.0, 44100.0, 8192);

    TunerRig muted(44100.0f);
    muted.tuner.setParameterValue(mute, 1.0f);
    muted.run(tone);
    // The output is silent, yet the note is found, so the analysis must run on the input and not
    // on what is sent out.
    EXPECT_EQ(muted.output, std::vector<double>(tone.size(), 0.0));
    EXPECT_EQ(muted.reading().noteIndex, 48);

    TunerRig bypassed(44100.0f);
    bypassed.run(tone);
    // The tuner has to read the first tone while active, since there would be nothing to freeze
    // otherwise. The 330 Hz tone would read as note 55 if it were analysed; 48 is still the 220 Hz
    // tone.
    bypassed.tuner.setParameterValue(status, 0.0f);
    const std::vector<double> other = sineWave(0.3, 330.0, 44100.0, 8192);
    bypassed.output.clear();
    bypassed.run(other);
    EXPECT_EQ(bypassed.output, other);
    EXPECT_EQ(bypassed.reading().noteIndex, 48);
}

TEST(GuitarTuner, TheStereoFormListensToTheLeftInputOnly)
{
    GuitarTuner tuner("Guitar Tuner", 44100.0f);
    tuner.setBlockSize(512);
    std::vector<double> silence(512, 0.0), tone(512), left(512), right(512);
    for (int block = 0; block < 16; ++block)
    {
        // The phase is computed from the sample's position in the whole signal, so the tone runs
        // on without a jump from block to block.
        for (size_t i = 0; i < 512; ++i)
            tone[i] = 0.3 * std::sin(2.0 * Vantor::pi<double> * 220.0 *
                                     static_cast<double>(block * 512 + static_cast<int>(i)) / 44100.0);
        tuner.processStereo(silence.data(), tone.data(), left.data(), right.data(), 512);
        EXPECT_EQ(right, tone);
    }
    GuitarTuner::Reading reading;
    tuner.getReading(reading);
    // Note 8 is what silence reads as; the tone on the right input would have given 48.
    EXPECT_EQ(reading.noteIndex, 8);
}
