#pragma once

#include "dsp/amps/AmpSlotControls.h"
#include "framework/LinearFade.h"
#include "framework/ParameterBinder.h"
#include "framework/ProgrammableSpecializedAudioProcessor.h"

#include <array>
#include <atomic>
#include <memory>

namespace Vantor
{
class TS999;
}

// The amp slot of the signal chain, mono, in double precision at the oversampled rate: the selected
// overdrive, then the selected one of six amplifier slots ("Modern Rhythm", "Classic Rhythm",
// "Lead", "Clean 1", "Clean 2", "Bass"). Its 51 parameters ("OD Status" to "Amp6 Volume") choose
// and switch the units and are passed on to the models through one binder per unit.
//
// Switching while audio plays makes no click: the overdrive and the slots fade over 10 ms
// between their processing and their input when switched on or off (starting from rest when
// switched on), and a newly selected slot starts from rest and fades in over 10 ms while the
// one it replaces, run on the same input, fades out.
//
// Threads: parameter changes and setOverdrivesActive may come from another thread than
// processing. Selections and switches cross through atomics and take effect at the next block;
// model parameters cross as each model hands them over (atomics, glide targets or queued
// coefficient sets). Units not selected do not process but follow every parameter, rate change
// and reset; a slot that is neither selected nor heard holds its knobs' work until it is selected.
class AmpSimulator : public Vantor::ProgrammableSpecializedAudioProcessor<double>
{
public:
    class AmplifierModel;

    static constexpr int numParameters = 51;
    static constexpr int numAmplifiers = 6;
    static constexpr int numOverdrives = 1;
    static constexpr float switchFadeMilliseconds = 10.0f;

    enum Index
    {
        odStatus = 0,
        odModel = 1,
        ampStatus = 2,
        ampModel = 3,
        firstOverdriveParameter = 4,
        firstAmpParameter = 7
    };

    using AmpControl = AmpSlotControls::AmpControl;
    static constexpr int numAmpControls = AmpSlotControls::numAmpControls;

    // The index of "AmpN <control>" for amp 1 to 5.
    static constexpr int ampControl(int amp, AmpControl control)
    {
        return firstAmpParameter + numAmpControls * (amp - 1) + control;
    }

    // The nine controls of amp 6, the bass amp, after amp 5's.
    enum BassAmpControl
    {
        amp6Mode = firstAmpParameter + 5 * numAmpControls,
        amp6Gain,
        amp6UltraLow,
        amp6UltraHigh,
        amp6Bass,
        amp6Mids,
        amp6Midrange,
        amp6Treble,
        amp6Volume
    };

    explicit AmpSimulator(float sampleRate);
    ~AmpSimulator() override;

    // The pedal board's switch: off bypasses every overdrive whatever "OD Status" says; on leaves
    // it to "OD Status". Takes effect at the next block, without waiting for a transition.
    virtual void setOverdrivesActive(bool active);

    AmplifierModel& getAmplifier(int slot) noexcept { return *amplifiers[static_cast<size_t>(slot)]; }
    Vantor::TS999& getOverdrive(int index) noexcept { return *overdrives[static_cast<size_t>(index)]; }
    int getSelectedAmplifier() const noexcept { return selectedAmplifier.load(std::memory_order_relaxed); }
    int getSelectedOverdrive() const noexcept { return selectedOverdrive.load(std::memory_order_relaxed); }
    // Audio thread: the slot heard, and the one fading in over it (-1 for none).
    int getPlayingAmplifier() const noexcept { return playingAmplifier; }
    int getIncomingAmplifier() const noexcept { return incomingAmplifier; }

protected:
    void parameterChanged(int index, float value) override;
    void updateSampleRate(float rate) override;
    void resetState() override;
    void processMonoImpl(const double* input, double* output, int numSamples) override;
    using AudioProcessor::processMonoImpl;

private:
    void buildAmplifiers(float sampleRate);
    void bindParameters();
    void defineParameters();
    void applySwitches();
    // The slot stage in place: the playing slot, or while a selection changes both slots faded.
    void runAmplifiers(double* samples, int numSamples);

    std::array<std::unique_ptr<AmplifierModel>, numAmplifiers> amplifiers;
    std::array<std::unique_ptr<Vantor::TS999>, numOverdrives> overdrives;
    std::array<Vantor::ParameterBinder, numAmplifiers> amplifierBinders;
    std::array<Vantor::ParameterBinder, numOverdrives> overdriveBinders;

    std::atomic<int> selectedAmplifier{ 0 };
    std::atomic<int> selectedOverdrive{ 0 };
    std::atomic<int> overdriveState{ Active };
    std::atomic<int> amplifierState{ Active };
    std::atomic<bool> overdrivesEnabled{ true };

    // For the thread that sets parameters: the slots the audio thread plays, the one heard and the one fading in, a
    // bit each. A slot neither selected nor played holds its knobs until it is selected.
    std::atomic<unsigned> playedAmplifiers{ 1u };
    bool isPlayedOrSelected(int slot) const noexcept;
    void publishPlayedAmplifiers() noexcept;

    // Audio thread.
    int playingAmplifier = 0;
    int incomingAmplifier = -1;
    Vantor::LinearFade<double> incomingFade;
};
