/*
 * Sends each block through the selected overdrive and then, in place, through one amplifier slot,
 * or two while a change of slot crossfades. Parameter changes store selections and states in
 * atomics, which the processing code picks up at block boundaries, and pass control values on to
 * the bound unit. playingAmplifier and incomingAmplifier hold the fade's progress. They are
 * published as a bit mask, from which the parameter side decides whether a slot's knobs must act
 * now or can be held.
 */
#include "dsp/amps/AmpSimulator.h"

#include "dsp/amps/AmpSlotTable.h"
#include "dsp/amps/AmplifierModel.h"
#include "dsp/amps/ParameterValue.h"
#include "dsp/amps/TS999.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
using AmpSlotTable::firstParameterOf;
using AmpSlotTable::slots;

// These checks tie the slot table to the class's constants at compile time, so a row or control
// added on one side alone does not build.
static_assert(AmpSlotTable::numSlots == AmpSimulator::numAmplifiers, "one amplifier per slot of the table");
static_assert(firstParameterOf(AmpSlotTable::numSlots) == AmpSimulator::numParameters,
              "the slots' controls fill the parameter list");

// Where ampControl and the amp6 indices say each slot's controls are.
constexpr bool slotsStandWhereTheirIndicesSay()
{
    for (int k = 0; k < AmpSlotTable::numSlots; ++k)
    {
        // A slot counts as a guitar slot when it points at the shared guitar control list; a slot
        // with another list is expected to start at amp6Mode.
        const bool guitar = slots[static_cast<size_t>(k)].controls.controls == AmpSlotControls::guitar;
        const int first = guitar ? AmpSimulator::ampControl(k + 1, AmpSlotControls::ampMode) : AmpSimulator::amp6Mode;
        if (firstParameterOf(k) != first)
            return false;
    }
    return true;
}
static_assert(slotsStandWhereTheirIndicesSay(), "five guitar slots, then the bass slot");

const char* const overdriveControlNames[3] = { " Drive", " Tone", " Level" };
} // namespace

AmpSimulator::AmpSimulator(float sampleRate)
    : Vantor::ProgrammableSpecializedAudioProcessor<double>("AmpSimulator", numParameters, 1, 1, sampleRate)
{
    buildAmplifiers(sampleRate);
    for (int k = 0; k < numOverdrives; ++k)
        overdrives[static_cast<size_t>(k)] = std::make_unique<Vantor::TS999>("Overdrive", sampleRate);
    for (auto& overdrive : overdrives)
        overdrive->setSwitchFade(switchFadeMilliseconds);
    for (auto& amplifier : amplifiers)
        amplifier->setSwitchFade(switchFadeMilliseconds);
    // Units and bindings must exist before sendAllParameters, because parameterChanged looks up
    // the binder and calls the unit behind it.
    bindParameters();
    defineParameters();
    sendAllParameters();
    // Start every unit from rest with the defaults and fixed settings in force.
    applySwitches();
    resetState();
}

AmpSimulator::~AmpSimulator() = default;

void AmpSimulator::buildAmplifiers(float sampleRate)
{
    for (int k = 0; k < numAmplifiers; ++k)
    {
        const AmpSlotTable::Slot& slot = slots[static_cast<size_t>(k)];
        amplifiers[static_cast<size_t>(k)] =
            std::make_unique<AmplifierModel>(slot.build(slot.name, sampleRate), slot.preEQ(sampleRate),
                                             slot.postEQ(sampleRate), slot.outputGain, sampleRate);
    }
    // A negative parameter means the slot has no fixed setting. The value goes straight to the
    // amplifier, past the binders.
    for (int k = 0; k < numAmplifiers; ++k)
        if (const AmpSlotTable::FixedSetting& fixed = slots[static_cast<size_t>(k)].fixed; fixed.parameter >= 0)
            amplifiers[static_cast<size_t>(k)]->setParameterValue(fixed.parameter, fixed.value);
}

void AmpSimulator::bindParameters()
{
    // Control c of a slot sits at the slot's first index plus c, and reaches[c] names the
    // amplifier parameter it drives.
    for (int slot = 0; slot < numAmplifiers; ++slot)
        for (int c = 0; c < slots[static_cast<size_t>(slot)].controls.size; ++c)
            amplifierBinders[static_cast<size_t>(slot)].bind(
                firstParameterOf(slot) + c, slots[static_cast<size_t>(slot)].reaches[static_cast<size_t>(c)]);
    // Only the first overdrive is bound here: its three controls reach unit parameters 1, 2 and 3.
    // parameterChanged ignores a control whose binder has no entry for it.
    for (int c = 0; c < 3; ++c)
        overdriveBinders[0].bind(firstOverdriveParameter + c, 1 + c);
}

void AmpSimulator::defineParameters()
{
    const Vantor::ParameterRange range{};
    defineParameter(odStatus, "OD Status", 0.0f, range);
    defineParameter(odModel, "OD Model", 0.0f, range);
    defineParameter(ampStatus, "Amp Status", 1.0f, range);
    defineParameter(ampModel, "Amp Model", 0.0f, range);
    // Three consecutive indices per overdrive: o = 0 and c = 1 gives "OD1 Tone" at
    // firstOverdriveParameter + 1, with default 0.5. Drive starts at 0.
    for (int o = 0; o < numOverdrives; ++o)
        for (int c = 0; c < 3; ++c)
        {
            const std::string name = "OD" + std::to_string(o + 1) + overdriveControlNames[c];
            defineParameter(firstOverdriveParameter + 3 * o + c, name.c_str(), c == 0 ? 0.0f : 0.5f, range);
        }
    for (int slot = 0; slot < numAmplifiers; ++slot)
        for (int c = 0; c < slots[static_cast<size_t>(slot)].controls.size; ++c)
        {
            const AmpSlotControls::Control& control = slots[static_cast<size_t>(slot)].controls.controls[c];
            defineParameter(firstParameterOf(slot) + c, AmpSlotTable::parameterName(slot, control.name).c_str(),
                            control.defaultValue, range);
        }
}

void AmpSimulator::setOverdrivesActive(bool active)
{
    // Only stored here; the overdrives get it at the next applySwitches, at a block's start or a
    // reset.
    overdrivesEnabled.store(active);
}

void AmpSimulator::parameterChanged(int index, float value)
{
    using Vantor::ParameterValue;
    if (index == odStatus)
        overdriveState.store(ParameterValue::processingState(value));
    else if (index == odModel)
        selectedOverdrive.store(ParameterValue::selection(value, numOverdrives));
    else if (index == ampStatus)
        amplifierState.store(ParameterValue::processingState(value));
    else if (index == ampModel)
    {
        const int slot = AmpSlotTable::slotFor(value);
        // Its held knobs reach the slot before the audio thread can see it selected.
        amplifiers[static_cast<size_t>(slot)]->holdKnobs(false);
        selectedAmplifier.store(slot);
    }
    else if (index >= firstOverdriveParameter && index < firstAmpParameter)
    {
        // Inverts the layout from defineParameters: an offset of 4 gives overdrive 1, as 4 / 3
        // rounds down.
        const int o = (index - firstOverdriveParameter) / 3;
        if (overdriveBinders[static_cast<size_t>(o)].isBound(index))
            overdrives[static_cast<size_t>(o)]->setParameterValue(
                overdriveBinders[static_cast<size_t>(o)].getUnitIndex(index), value);
    }
    else if (index >= firstAmpParameter && index < numParameters)
    {
        // Finds the slot whose range holds the index by stepping on until the next slot starts
        // beyond it. The bound on index above ends the walk, since the last slot ends at
        // numParameters.
        int slot = 0;
        while (index >= firstParameterOf(slot + 1))
            ++slot;
        // The hold is decided anew at each knob move and before the value is set. If the slot is
        // now in use, values held earlier are replayed first and the new one then acts at once.
        amplifiers[static_cast<size_t>(slot)]->holdKnobs(!isPlayedOrSelected(slot));
        amplifiers[static_cast<size_t>(slot)]->setParameterValue(
            amplifierBinders[static_cast<size_t>(slot)].getUnitIndex(index), value);
    }
}

bool AmpSimulator::isPlayedOrSelected(int slot) const noexcept
{
    // Both tests are needed: a slot just selected may not be in the mask yet, and one fading out
    // is no longer selected but still sounds. The acquire load pairs with the release store in
    // publishPlayedAmplifiers.
    return slot == selectedAmplifier.load() || ((playedAmplifiers.load(std::memory_order_acquire) >> slot) & 1u) != 0;
}

// After the last block a slot was played in, so that a slot seen as not played no longer runs.
void AmpSimulator::publishPlayedAmplifiers() noexcept
{
    // One bit per slot: playing slot 0 with slot 2 coming in gives 1 | 4 = 5.
    unsigned played = 1u << playingAmplifier;
    if (incomingAmplifier >= 0)
        played |= 1u << incomingAmplifier;
    playedAmplifiers.store(played, std::memory_order_release);
}

void AmpSimulator::applySwitches()
{
    // Each switch is read once before its loop, so all units of a kind get the same state even if
    // the parameter changes meanwhile.
    const int overrideState = overdrivesEnabled.load() ? Active : Bypassed;
    const int ownState = overdriveState.load();
    for (auto& overdrive : overdrives)
    {
        overdrive->setOverrideProcessingState(overrideState, true);
        overdrive->setProcessingState(ownState);
    }
    const int slotState = amplifierState.load();
    for (auto& amplifier : amplifiers)
        amplifier->setProcessingState(slotState);
}

void AmpSimulator::updateSampleRate(float rate)
{
    // Slots that are not playing follow the rate too, so any of them can be faded in later without
    // a rate change.
    for (auto& amplifier : amplifiers)
        amplifier->setSampleRate(rate);
    for (auto& overdrive : overdrives)
        overdrive->setSampleRate(rate);
}

void AmpSimulator::resetState()
{
    applySwitches();
    // A reset jumps straight to the selected slot and drops a fade in progress. The mask is
    // published after both indices are set, as it is computed from them.
    playingAmplifier = selectedAmplifier.load();
    incomingAmplifier = -1;
    publishPlayedAmplifiers();
    for (auto& amplifier : amplifiers)
        amplifier->reset();
    for (auto& overdrive : overdrives)
        overdrive->reset();
}

void AmpSimulator::processMonoImpl(const double* input, double* output, int numSamples)
{
    applySwitches();
    // The overdrive writes its result to output, and the amplifiers then work on that buffer in
    // place.
    overdrives[static_cast<size_t>(selectedOverdrive.load())]->processMono(input, output, numSamples);
    runAmplifiers(output, numSamples);
}

void AmpSimulator::runAmplifiers(double* samples, int numSamples)
{
    // The selection is read only when no fade is running. Going from slot 0 to 1 and on to 2
    // during the fade completes the fade to 1 first; a later block then starts the one to 2.
    if (incomingAmplifier < 0)
    {
        const int selected = selectedAmplifier.load();
        if (selected == playingAmplifier)
            return amplifiers[static_cast<size_t>(playingAmplifier)]->processMono(samples, samples, numSamples);
        // From rest, so that the state it had when last heard does not replay.
        amplifiers[static_cast<size_t>(selected)]->reset();
        incomingAmplifier = selected;
        // Published before the slot's first block, so its knobs keep acting at once even if the
        // selection moves on during the fade.
        publishPlayedAmplifiers();
        incomingFade.jumpTo(0.0);
        incomingFade.setTarget(1.0);
    }

    // Rounded up to whole samples: a 5 ms fade at 44100 would be 220.5 and becomes 221. Taken from
    // the present rate on every call that reaches the fade.
    incomingFade.setLength(std::ceil(switchFadeMilliseconds * getSampleRate() / 1000.0));
    // Bounds the stack buffer for the second signal, whatever the block size. The end of the fade
    // is checked once per piece, so a 221-sample fade changes slots after the fourth piece, at
    // sample 256.
    constexpr int pieceLength = 64;
    for (int start = 0; start < numSamples;)
    {
        double* piece = samples + start;
        // Reached once the fade has ended inside this block: the new slot alone processes
        // everything that is left.
        if (incomingAmplifier < 0)
            return amplifiers[static_cast<size_t>(playingAmplifier)]->processMono(piece, piece, numSamples - start);
        // The last piece may be shorter: 150 samples are taken as 64, 64 and 22.
        const int count = std::min(pieceLength, numSamples - start);
        double incoming[pieceLength];
        // Both amplifiers need the same overdriven input and work in place, so the incoming one
        // gets a copy before the playing one overwrites the piece.
        std::copy(piece, piece + count, incoming);
        amplifiers[static_cast<size_t>(incomingAmplifier)]->processMono(incoming, incoming, count);
        amplifiers[static_cast<size_t>(playingAmplifier)]->processMono(piece, piece, count);
        for (int i = 0; i < count; ++i)
            piece[i] = Vantor::linearMix(piece[i], incoming[i], incomingFade.next());
        if (incomingFade.isDone())
        {
            // The faded-in slot takes over, and the old one leaves the mask only after its last
            // piece has run, so its next knob move can be held.
            playingAmplifier = incomingAmplifier;
            incomingAmplifier = -1;
            publishPlayedAmplifiers();
        }
        start += count;
    }
}
