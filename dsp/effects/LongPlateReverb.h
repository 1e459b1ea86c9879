#pragma once

#include "dsp/effects/DattorroReverb.h"
#include "dsp/effects/EffectUnit.h"
#include "dsp/effects/LineStorage.h"
#include "dsp/effects/ProcessorCrossfader.h"
#include "dsp/filters/VicanekFilter.h"
#include "framework/RelaxedAtomic.h"

#include <array>
#include <atomic>
#include <vector>

namespace Vantor
{

// The plate reverb of the chain (two inputs, two outputs, 13 parameters from "Status" to
// "LPF Frequency"): a plate network, shaped by a high-pass and a low-pass filter per channel and
// mixed with the dry input. "Pre Delay" and "Time" resize the network's lines, so a change of
// either goes to a second, idle network, and the output fades over 500 ms from the old one to it.
//
// The networks' lines keep their samples in float storage that the unit borrows while it sounds,
// one set for both networks: its own, or one of a storage it shares with units that never sound
// with it. A unit that finds no set free waits, heard as bypassed, and a unit that stops
// sounding (its switch fade ends, or it is reset) gives its set back and starts from rest again.
//
// Threads: parameter changes only store values. Pre-delay and time cross through the
// crossfader's hand-over slots; the other network values and the filter frequencies are taken by
// the audio thread at the start of each block and applied there to both networks and filters,
// so that nothing the audio thread reads is rebuilt under it.
class LongPlateReverb : public EffectUnit<double>
{
public:
    enum Parameter
    {
        status,
        dryLevel,
        wetLevel,
        preDelay,
        earlyReflections,
        bandwidth,
        decay,
        damping,
        density,
        time,
        modulation,
        highPassFrequency,
        lowPassFrequency,
        numParameters
    };

    static constexpr float fadeMs = 500.0f;

    LongPlateReverb(const String& name, float sampleRate, LineStorage<float>* sharedStorage = nullptr);

    // The samples both networks need at the rate: the size of a set of the unit's storage.
    std::size_t getStorageSize();

    const DattorroReverb<double>& getNetwork() { return networks.getCurrent(); }
    bool isFading() const { return networks.isFading(); }
    double getHighPassFrequency() const { return filters[0].frequency; }
    double getLowPassFrequency() const { return filters[2].frequency; }

protected:
    void updateSampleRate(float rate) override;
    void updateBlockSize(int blockSize) override;
    void resetState() override;
    void switchedOff() override;
    bool readyToRender(int numOutputs) override;
    void parameterChanged(int index, float value) override;
    void renderMono(const double* input, double* output, int numSamples) override;
    void renderMonoToStereo(const double* input, double* outputLeft, double* outputRight, int numSamples) override;
    void renderStereo(const double* inputLeft, const double* inputRight, double* outputLeft, double* outputRight,
                      int numSamples) override;

private:
    // The network values that reach both networks directly: identifiers 1 to 5 and 7.
    static constexpr int numNetworkValues = 8;

    void applyPendingChanges();
    // Networks, filters and copies at rest; the storage stays.
    void rest();
    // Filters channel c's output and mixes it with its dry copy.
    void finish(double* output, const double* dryCopy, int channel, int numSamples);

    ProcessorCrossfader<DattorroReverb<double>, double> networks;
    // High-pass left, high-pass right, low-pass left, low-pass right.
    std::array<VicanekFilter<double>, 4> filters;
    RelaxedAtomic<double> dry{ 1.0 };
    RelaxedAtomic<double> wet{ 0.5 };
    std::array<RelaxedAtomic<float>, numNetworkValues> networkValues;
    RelaxedAtomic<float> highPassHz{ 20.0f };
    RelaxedAtomic<float> lowPassHz{ 22050.0f };
    std::vector<double> inputCopies[2];
    // One set for both networks, sized only when no storage is shared.
    LineStorage<float> ownStorage;
    LineStorage<float>& storage;

    // Audio thread: what the networks and filters were last given.
    std::array<float, numNetworkValues> appliedNetworkValues;
    float appliedHighPassHz = -1.0f;
    float appliedLowPassHz = -1.0f;
};

} // namespace Vantor
