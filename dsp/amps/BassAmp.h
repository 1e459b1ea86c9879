#pragma once

#include "dsp/amps/AmpModelFrame.h"
#include "dsp/amps/BassAmpSoftLimiter.h"
#include "dsp/amps/BassAmpStageFilters.h"
#include "dsp/amps/FilterCascade.h"
#include "dsp/valves/CathodeFollowerInputStages.h"
#include "dsp/valves/CathodyneStage.h"
#include "dsp/valves/UnbypassedCathodeTriodeStage.h"

#include <atomic>
#include <utility>

namespace Vantor
{

// The bass amp. Channel 0 runs the circuit: input network, a triode direct-coupled to a cathode
// follower, the interstage network with the gain control and the two "Ultra" switches, a second
// triode, the bass and treble stack, the mid control, a cathodyne, a soft limiter, the power amp's
// response, the push-pull power stage and a 50 Hz peaking filter; below "Ch1 Mode" 0.5 a two-band
// voicing equaliser follows. Channel 1 passes the input through. Both end in the fixed output gain.
//
// Threads: the handlers store switch positions and plain values in atomics and queue the factorized
// networks' coefficient sets; the audio thread takes them at its next block and recomputes the
// unwrapped networks (input, power amp, 50 Hz filter) itself, so the getters of those networks show
// a change once a block has run (or after a rate change or reset).
class BassAmp final : public AmpModelFrame
{
public:
    BassAmp(const String& name, float sampleRate);
    ~BassAmp() override;

    enum Parameter
    {
        status,
        channel,
        mode,
        gain,
        ultraLow,
        ultraHigh,
        bass,
        mids,
        midRange,
        treble,
        volume,
        saturation,
        balance,
        biasMain,
        biasPush,
        biasPull,
        pentodesType,
        numParameters
    };

    using InterstageWrapper = FilterFactorizerWrapper<double, BassAmpInterstageBase, 6>;
    using MidControlWrapper = FilterFactorizerWrapper<double, BassAmpMidControlBase, 4>;
    using TonestackWrapper = FilterFactorizerWrapper<double, BassAmpTonestackBase, 7>;

    static constexpr double inputSourceResistance = 5000.0;

    const CathodeFollowerUnbypassedCathodeInputStage& getInputStage() const noexcept { return inputStage; }
    const UnbypassedCathodeTriodeStage& getTriodeStage() const noexcept { return triodeStage; }
    const CathodyneStage& getCathodyneStage() const noexcept { return cathodyneStage; }
    const BassAmpInputFilter& getInputFilter() const noexcept { return inputFilter; }
    const BassAmpLinearizedPowerAmp& getPowerAmpFilter() const noexcept { return powerAmpFilter; }
    const InterstageWrapper& getInterstage() const noexcept { return interstage; }
    const MidControlWrapper& getMidControl() const noexcept { return midControl; }
    const TonestackWrapper& getTonestack() const noexcept { return tonestack; }
    const VicanekFilter<double>& getUltraLowFilter() const noexcept { return ultraLowFilter.bands[0]; }

    // The values the chain runs with.
    double getModeDrive() const noexcept { return loadSettings().modeDrive; }
    double getModeDriveInverse() const noexcept { return loadSettings().modeDriveInverse; }
    double getModeGain() const noexcept { return loadSettings().modeGain; }
    double getUltraHighGain() const noexcept { return loadSettings().ultraHighGain; }
    double getUltraLowGain() const noexcept { return loadSettings().ultraLowGain; }
    double getVolume() const noexcept { return loadSettings().volume; }
    bool runsModeEqualiser() const noexcept { return loadSettings().modeEqualiser; }
    BassAmpSoftLimiter getLimiter() const noexcept { return loadSettings().limiter; }

protected:
    void knobChanged(int index, float value) override;
    void processChain(const double* input, double* output, int numSamples, int path) noexcept override;

private:
    struct ChainSettings
    {
        double modeDrive, modeDriveInverse, volume;
        double ultraHighGain, ultraLowGain, modeGain;
        BassAmpSoftLimiter limiter;
        bool modeEqualiser;
    };

    // Peaking bands that follow the unit's rate: a rate change redesigns them, a reset clears them.
    struct PeakingBands
    {
        explicit PeakingBands(EqualiserBands designed) : bands(std::move(designed)) {}
        void setSampleRate(float rate) noexcept;
        void reset() noexcept;
        float getSampleRate() const noexcept { return bands[0].sampleRate; }

        EqualiserBands bands;
    };

    ChainSettings loadSettings() const noexcept;
    // Brings the networks the audio thread recomputes itself (input, power amp, 50 Hz) to the latest
    // switch positions and knob.
    void applyPendingSettings() noexcept;

    // In chain order; each network's source resistance comes from the stage before it.
    BassAmpInputFilter& inputFilter;
    CathodeFollowerUnbypassedCathodeInputStage& inputStage;
    InterstageWrapper& interstage;
    UnbypassedCathodeTriodeStage& triodeStage;
    TonestackWrapper& tonestack;
    MidControlWrapper& midControl;
    CathodyneStage& cathodyneStage;
    BassAmpLinearizedPowerAmp& powerAmpFilter;
    PeakingBands& ultraLowFilter;
    PeakingBands& modeEqualiser;

    // Written by the handlers, read by the audio thread.
    std::atomic<int> modePosition{ 0 };
    std::atomic<int> ultraLowPosition{ 0 };
    std::atomic<int> ultraHighPosition{ 0 };
    std::atomic<double> volumeFactor{ 0.01 };
    std::atomic<double> limiterCeiling{ 4.0 };
    std::atomic<float> balanceKnob{ 0.5f };

    // What the input, power-amp and 50 Hz networks were last designed for (audio side).
    int designedModePosition = 1;
    int designedUltraLowPosition = 2;
    float designedBalance = 0.5f;
};

} // namespace Vantor
