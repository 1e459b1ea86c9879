/*
 * A test double that turns calls from the base class into text a test can compare. The overridden
 * change hooks and the sample loops go through record(), which appends to events; a test drives
 * the public interface and then reads the list with takeEvents(). The order of the list is the
 * order in which the base made the calls. The sample loops also write an output that can be
 * computed by hand, so a test can check both the calls and the sound. The public fields steer the
 * answers the base gets and may be changed between calls.
 */
#pragma once

#include "framework/SpecializedAudioProcessor.h"

#include <string>
#include <vector>

// A unit of sample type T that records its hooks and implementation calls.
// Each shape has its own recognisable transfer, and a non-zero response to
// silence so tails can be seen:
//   mono            y = 2x + 1
//   mono-to-stereo  left 2x + 1, right -(2x + 1); with keepsDefaultMonoToStereo
//                   the base's default: mono into left, copied to right
//   stereo          left 2l + 1, right 3r + 1
template <typename T>
class RecordingUnit : public Vantor::SpecializedAudioProcessor<T>
{
public:
    using Base = Vantor::SpecializedAudioProcessor<T>;

    // A new unit starts with no events: virtual calls made while Base is under construction do not
    // reach these overrides.
    RecordingUnit(int numInputs = 2, int numOutputs = 2, float sampleRate = 44100.0f)
        : Base(numInputs, numOutputs, sampleRate)
    {
    }

    std::vector<std::string> events;
    bool refuseRates = false;
    bool keepsDefaultMonoToStereo = false;
    float processingLatency = 5.0f;
    // Differs from processingLatency so that a test can tell which of the two getters the base has
    // asked.
    float bypassedLatency = 2.0f;

    // Events recorded since the last call, then forgotten.
    std::vector<std::string> takeEvents()
    {
        std::vector<std::string> taken;
        // The swap empties events as it hands them over, so a second call in a row returns an
        // empty list.
        taken.swap(events);
        return taken;
    }

    float getProcessingLatency() override { return processingLatency; }
    float getBypassedLatency() override { return bypassedLatency; }

protected:
    Vantor::Result validateSampleRate(float rate) override
    {
        // A refusal leaves no event. With refuseRates off, the base's own check decides.
        return refuseRates ? Vantor::Result(false, Vantor::String("refused"), 0) : Base::validateSampleRate(rate);
    }

    void updateSampleRate(float rate) override { record("updateSampleRate", rate); }
    void sampleRateChanged(float oldRate, float newRate) override { record("sampleRateChanged", oldRate, newRate); }
    void updateBlockSize(int size) override { record("updateBlockSize", size); }
    void blockSizeChanged(int oldSize, int newSize) override { record("blockSizeChanged", oldSize, newSize); }
    void resetState() override { record("resetState"); }
    void tempoChanged(float bpm) override { record("tempoChanged", bpm); }
    void overrideProcessingStateAboutToChange(int state, bool force) override
    {
        // The flag is written as 1 or 0, so state 2 with force set gives "overrideAboutToChange 2
        // 1".
        record("overrideAboutToChange", state, force ? 1 : 0);
    }
    void overrideProcessingStateChanged(int state) override { record("overrideChanged", state); }
    void processingStateAboutToChange(int state) override { record("stateAboutToChange", state); }
    void processingStateChanged(int state) override { record("stateChanged", state); }
    void processEntriesChanged(int layout, Vantor::AudioProcessor::ProcessEntries<double>::Generic,
                               Vantor::AudioProcessor::ProcessEntries<float>::Generic) override
    {
        // The entry tables are left out of the text; only the layout number is recorded.
        record("entriesChanged", layout);
    }

    using Base::processMonoImpl;
    using Base::processMonoToStereoImpl;
    using Base::processStereoImpl;

    // The using lines above keep the base's other overloads of these names visible, which an
    // override alone would hide. Reading in[i] before writing out[i] lets input and output be the
    // same buffer.
    void processMonoImpl(const T* in, T* out, int n) override
    {
        record("mono", n);
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<T>(2) * in[i] + static_cast<T>(1);
    }

    void processMonoToStereoImpl(const T* in, T* left, T* right, int n) override
    {
        // This path returns before record(), so it adds no "monoToStereo" event.
        if (keepsDefaultMonoToStereo)
            return Base::processMonoToStereoImpl(in, left, right, n);
        record("monoToStereo", n);
        for (int i = 0; i < n; ++i)
        {
            const T y = static_cast<T>(2) * in[i] + static_cast<T>(1);
            left[i] = y;
            right[i] = -y;
        }
    }

    void processStereoImpl(const T* inLeft, const T* inRight, T* left, T* right, int n) override
    {
        record("stereo", n);
        for (int i = 0; i < n; ++i)
        {
            // Both inputs are read before either output is written, so processing in place is
            // correct even if the two channels share buffers crosswise.
            const T l = static_cast<T>(2) * inLeft[i] + static_cast<T>(1);
            const T r = static_cast<T>(3) * inRight[i] + static_cast<T>(1);
            left[i] = l;
            right[i] = r;
        }
    }

private:
    template <typename... Args>
    void record(const char* name, Args... args)
    {
        // The fold appends the arguments from left to right, each after a space:
        // "sampleRateChanged" with 44100 and 48000 becomes "sampleRateChanged 44100 48000".
        // Without arguments the name stands alone.
        std::string text(name);
        ((text += " " + number(args)), ...);
        events.push_back(text);
    }

    // Drops the fraction, so 93.7 is recorded as "93" and rates and tempos compare as whole
    // numbers.
    static std::string number(float v) { return std::to_string(static_cast<long long>(v)); }
    static std::string number(int v) { return std::to_string(v); }
};
