#pragma once

#include "foundation/Result.h"
#include "foundation/String.h"
#include "foundation/Variant.h"
#include "framework/Program.h"
#include "plugin/core/ProcessorParameterBindings.h"
#include "plugin/core/ProcessorUnitHandles.h"

#include <atomic>
#include <cstdint>

// Turns processor parameter values and program metadata into unit settings: through
// the six bindings, and by its own rules for the gains, the pedal-board switch, the
// positions of delay and reverb and the amp-to-cabinet lock.
//
// Threads: applyParameter may run on any thread, the audio thread included, so it
// never allocates, locks or touches files. What it cannot do there is only flagged:
// loading the cabinet that matches the amp and rendering a new microphone position
// wait for runDeferredWork (on the message thread, or for an offline render at the next
// block start on the audio thread), and the matched cabinet waits for the processor to
// write it into the program (takeAmpMatchedCabinet). The switches - the statuses of tuner, gate, delay, reverb and cabinet, the
// positions of delay and reverb and the pedal-board switch - change processing states,
// which must not change while the units process: their latest values wait for
// runPendingSwitches at the start of the next audio block, which also resets a delay or
// reverb switched on. The metadata operations are for the message thread only.
class ParameterApplier
{
public:
    explicit ParameterApplier(const ProcessorUnitHandles& units);

    // One value to the units; program is the current program, which does not yet
    // hold the value when a single change arrives and does when a whole program is
    // applied. Changes neither the program nor a host parameter.
    void applyParameter(int index, float value, const Vantor::Program& program);

    // Whether index is one of the switches, which applyParameter only holds for the next block
    // start: any thread may hold one at any time.
    static bool isSwitch(int index) { return switchSlot(index) >= 0; }

    bool hasDeferredWork() const;
    void runDeferredWork();
    // The cabinet (1 to 6) the last "Amp Model" change chose under the amp-to-cabinet lock, for the
    // program, or 0; an "InternalCabinet" applied after the change takes its place. take leaves 0.
    int getAmpMatchedCabinet() const { return ampMatchedCabinet.load(std::memory_order_acquire); }
    int takeAmpMatchedCabinet();

    // Audio thread, before a block: the switches changed since the last block, in index order.
    void runPendingSwitches();

    // Asks both cabinet units; an empty message either way.
    Vantor::Result validateMetadata(const Vantor::String& key, const Vantor::Variant& value);
    // "IRPath" and "InternalCabinet" to both cabinet units; other keys are the
    // processor's own.
    void applyMetadataToUnits(const Vantor::String& key, const Vantor::Variant& value);

    float getInputGain() const { return inputGain.load(std::memory_order_relaxed); }
    float getOutputGain() const { return outputGain.load(std::memory_order_relaxed); }

    const TunerParameterBindings& getTunerBindings() const { return tunerBindings; }
    const NoiseGateParameterBindings& getNoiseGateBindings() const { return noiseGateBindings; }
    const DelayParameterBindings& getDelayBindings() const { return delayBindings; }

    // The built-in cabinet that matches the slot an "Amp Model" value selects: 1 to 6.
    static int cabinetForAmpModel(float ampModel);

private:
    // The latest value of one switch, on its way to the next block start: the value's bits, and
    // switchesOnBit when a delay or reverb status turned on from a program whose status was off
    // since the last block start. One word, so that the block start takes both together.
    struct HeldSwitch
    {
        std::atomic<std::uint64_t> word{ 0 };
        std::atomic<bool> pending{ false };
    };
    static constexpr std::uint64_t switchesOnBit = static_cast<std::uint64_t>(1) << 32;
    static constexpr int numSwitches = 8;
    static const int switchIndices[numSwitches];
    static int switchSlot(int index);
    float heldValue(int index) const;
    void holdSwitch(HeldSwitch& held, int index, float value, const Vantor::Program& program);
    void applySwitch(int index, float value, bool switchesOn);

    template <int n>
    static void setOnAll(UnitHandle (&group)[n], int unitIndex, float value);
    // Status switched on: the instances at the position become active, the others
    // bypassed, and all are reset. Off: the value goes to all. On and already on: nothing.
    static void applySectionStatus(UnitHandle (&group)[ProcessorUnitHandles::numEffectInstances], float value,
                                   bool switchesOn, float position);
    static void applySectionPosition(UnitHandle (&group)[ProcessorUnitHandles::numEffectInstances], float status,
                                     float position);
    void applyStompsStatus(float value);

    ProcessorUnitHandles units;
    TunerParameterBindings tunerBindings;
    NoiseGateParameterBindings noiseGateBindings;
    DelayParameterBindings delayBindings;
    ReverbParameterBindings reverbBindings;
    AmpSimParameterBindings ampSimBindings;
    CabSimParameterBindings cabSimBindings;

    std::atomic<float> inputGain{ 1.0f };
    std::atomic<float> outputGain{ 1.0f };
    HeldSwitch switches[numSwitches];
    // Audio thread: the section statuses as last applied, for the position rule; a NaN counts as off.
    float appliedDelayStatus = 0.0f;
    float appliedReverbStatus = 0.0f;
    // The cabinet (1 to 6) the program is still to take for the amp model, 0 for none.
    std::atomic<int> ampMatchedCabinet{ 0 };
};
