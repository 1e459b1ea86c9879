/*
 * Routes each parameter value along one of two paths. Switches are held in atomic words until
 * runPendingSwitches applies them at a block start; other values go at once through the bindings
 * to every unit of their group, or into the atomic gains. Cabinet changes may leave rendering
 * behind, which hasDeferredWork reports and runDeferredWork carries out. A locked amp model also
 * leaves a cabinet number to be collected with takeAmpMatchedCabinet.
 */
#include "plugin/core/ParameterApplier.h"

#include "dsp/amps/AmpSlotTable.h"
#include "plugin/core/ProcessorParameters.h"

#include <cmath>
#include <cstring>

namespace
{
using namespace ProcessorParameters;

constexpr int statusUnitIndex = 0;
constexpr int cabModelUnitIndex = 1;
// Instances 0 and 1 of a delay or reverb serve one position, the remaining ones the other.
constexpr int earlyInstances = 2;

bool isOn(float value)
{
    // NaN fails the comparison and so counts as off; exactly 0.5 is on.
    return value >= 0.5f;
}

// A level that is not a number is silence.
float gainForLevel(float level)
{
    // Level 0.5 is unity gain and 1.0 doubles the signal.
    return std::isfinite(level) ? 2.0f * level : 0.0f;
}

int stateFor(bool active)
{
    return active ? Vantor::AudioProcessor::Active : Vantor::AudioProcessor::Bypassed;
}

std::uint32_t bitsOf(float value)
{
    // Copied bytewise, because reading a float through an integer pointer is undefined behaviour.
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float valueOf(std::uint64_t word)
{
    // The narrowing drops bit 32, the switchesOnBit, and leaves just the value's bits.
    const std::uint32_t bits = static_cast<std::uint32_t>(word);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

Vantor::Result verdict(bool ok)
{
    return Vantor::Result(ok, Vantor::String::getEmpty(), 0);
}
} // namespace

ParameterApplier::ParameterApplier(const ProcessorUnitHandles& unitHandles) : units(unitHandles) {}

template <int n>
void ParameterApplier::setOnAll(UnitHandle (&group)[n], int unitIndex, float value)
{
    for (UnitHandle& unit : group)
        unit.parameters->setParameterValue(unitIndex, value);
}

// The on case writes 1 or 0 per instance rather than the value itself, because only the instances
// at the chosen position may run. Without switchesOn it leaves the units alone, so repeating an on
// does not cut off sounding echoes.
void ParameterApplier::applySectionStatus(UnitHandle (&group)[ProcessorUnitHandles::numEffectInstances], float value,
                                          bool switchesOn, float position)
{
    if (!isOn(value))
    {
        setOnAll(group, statusUnitIndex, value);
        return;
    }
    if (!switchesOn)
        return;
    const bool late = isOn(position);
    // Position 0 gives i < 2 != false, so instances 0 and 1 get 1.0; position 1 turns the
    // comparison round and gives them 0.0 and the others 1.0.
    for (int i = 0; i < ProcessorUnitHandles::numEffectInstances; ++i)
        group[i].parameters->setParameterValue(statusUnitIndex, (i < earlyInstances) != late ? 1.0f : 0.0f);
    // Switched on, a section starts from rest: its echoes and reverberation from before do not replay.
    for (UnitHandle& unit : group)
        unit.processing->reset();
}

// Moves a running section by changing processing states, with no reset. With the status off, every
// instance is bypassed whatever the position.
void ParameterApplier::applySectionPosition(UnitHandle (&group)[ProcessorUnitHandles::numEffectInstances], float status,
                                            float position)
{
    const bool on = isOn(status);
    const bool late = isOn(position);
    for (int i = 0; i < ProcessorUnitHandles::numEffectInstances; ++i)
        group[i].processing->setProcessingState(stateFor(on && ((i < earlyInstances) != late)));
}

// The delays and reverbs are overridden as a whole, apart from their own section status, while the
// amp simulators have only their overdrives switched.
void ParameterApplier::applyStompsStatus(float value)
{
    const int state = stateFor(isOn(value));
    for (UnitHandle& delay : units.delays)
        delay.processing->setOverrideProcessingState(state, true);
    for (UnitHandle& reverb : units.reverbs)
        reverb.processing->setOverrideProcessingState(state, true);
    for (AmpSimulator* amp : units.ampSimulators)
        amp->setOverdrivesActive(isOn(value));
}

// A slot's place here is also its place in switches, and the order in which pending switches are
// applied. Each section's status stands before its position, so a position changed in the same
// block meets the status just applied.
const int ParameterApplier::switchIndices[numSwitches] = { tunerStatus,   noiseGateStatus, stompsStatus,   delayStatus,
                                                           delayPosition, reverbStatus,    reverbPosition, cabStatus };

int ParameterApplier::switchSlot(int index)
{
    for (int slot = 0; slot < numSwitches; ++slot)
        if (switchIndices[slot] == index)
            return slot;
    return -1;
}

// The index must be one of switchIndices, since the slot of any other is -1 and would read outside
// the array. The value is the latest held, whether or not it has been applied yet.
float ParameterApplier::heldValue(int index) const
{
    return valueOf(switches[switchSlot(index)].word.load(std::memory_order_relaxed));
}

// A status that goes on is judged against the program as it stands now: a single change arrives
// before the program holds it, while a whole program being applied already holds its own value,
// so a program whose section is on leaves the units' statuses alone whatever played before. Of
// several changes before one block start, an on from off counts until a later off.
void ParameterApplier::holdSwitch(HeldSwitch& held, int index, float value, const Vantor::Program& program)
{
    const bool section = index == delayStatus || index == reverbStatus;
    const bool turnsOn = section && isOn(value) && !isOn(program.getParameterValue(index));
    std::uint64_t word = held.word.load(std::memory_order_relaxed);
    std::uint64_t next;
    // A failed exchange reloads word, so the bit is worked out again from what another thread just
    // stored. An on from an off program sets the bit, a second on keeps it even if the program now
    // holds on, and an off clears it.
    do
    {
        const bool switchesOn = isOn(value) && (turnsOn || (word & switchesOnBit) != 0);
        next = bitsOf(value) | (switchesOn ? switchesOnBit : 0);
    } while (!held.word.compare_exchange_weak(word, next, std::memory_order_relaxed));
    // Set after the word, with release, so the block start that sees the flag also sees the value.
    held.pending.store(true, std::memory_order_release);
}

void ParameterApplier::applyParameter(int index, float value, const Vantor::Program& program)
{
    // Switches are sorted out first: the gate and cabinet statuses have bindings too, and would
    // otherwise reach the units while these process.
    const int slot = switchSlot(index);
    if (slot >= 0)
    {
        holdSwitch(switches[slot], index, value, program);
    }
    else if (noiseGateBindings.isBound(index))
    {
        setOnAll(units.noiseGates, noiseGateBindings.getUnitIndex(index), value);
    }
    else if (delayBindings.isBound(index))
    {
        setOnAll(units.delays, delayBindings.getUnitIndex(index), value);
    }
    else if (reverbBindings.isBound(index))
    {
        setOnAll(units.reverbs, reverbBindings.getUnitIndex(index), value);
    }
    else if (ampSimBindings.isBound(index))
    {
        const int unitIndex = ampSimBindings.getUnitIndex(index);
        for (AmpSimulator* amp : units.ampSimulators)
            amp->setParameterValue(unitIndex, value);
        const Vantor::Variant& locked = program.getMetadata(ProcessorMetadataKeys::ampCabinetLocked());
        // Metadata that is missing or not a boolean counts as unlocked, and the cabinet stays as
        // it is.
        if (index == ampModel && locked.isBool() && locked.getBool())
        {
            const int cabinet = cabinetForAmpModel(value);
            for (CabSimulator* unit : units.cabinetSimulators)
                if (unit != nullptr)
                    unit->requestBuiltInCabinet(cabinet);
            setOnAll(units.cabinets, cabModelUnitIndex, 0.0f);
            ampMatchedCabinet.store(cabinet, std::memory_order_release);
        }
    }
    else if (cabSimBindings.isBound(index))
    {
        setOnAll(units.cabinets, cabSimBindings.getUnitIndex(index), value);
    }
    else
    {
        switch (index)
        {
            case inputLevel:
                inputGain.store(gainForLevel(value), std::memory_order_relaxed);
                break;
            case outputLevel:
                outputGain.store(gainForLevel(value), std::memory_order_relaxed);
                break;
            default:
                break; // "Routing" is read by the processing block itself.
        }
    }
}

bool ParameterApplier::hasDeferredWork() const
{
    for (const CabSimulator* cabinet : units.cabinetSimulators)
        if (cabinet != nullptr && cabinet->hasPendingChanges())
            return true;
    return false;
}

// Reading and clearing in one exchange means a number is handed out once, and a change arriving
// afterwards waits for the next call.
int ParameterApplier::takeAmpMatchedCabinet()
{
    return ampMatchedCabinet.exchange(0, std::memory_order_acq_rel);
}

void ParameterApplier::runPendingSwitches()
{
    // The flag is cleared before the word is read. A change landing in between is taken now and
    // flagged again for the next block; in the opposite order its flag could be wiped with its
    // value unread.
    for (int slot = 0; slot < numSwitches; ++slot)
        if (switches[slot].pending.exchange(false, std::memory_order_acq_rel))
        {
            // Clears the turn-on bit but keeps the value, which heldValue still needs. The bit
            // thus causes one reset, not one per block.
            const std::uint64_t word = switches[slot].word.fetch_and(~switchesOnBit, std::memory_order_relaxed);
            applySwitch(switchIndices[slot], valueOf(word), (word & switchesOnBit) != 0);
        }
}

// Audio thread, at a block start. A section's status meets the latest position, so that a whole
// program, applied in index order, leaves the instance of its position running.
void ParameterApplier::applySwitch(int index, float value, bool switchesOn)
{
    switch (index)
    {
        case tunerStatus:
            units.tuner.parameters->setParameterValue(tunerBindings.getUnitIndex(index), value);
            break;
        case noiseGateStatus:
            setOnAll(units.noiseGates, noiseGateBindings.getUnitIndex(index), value);
            break;
        case stompsStatus:
            applyStompsStatus(value);
            break;
        case delayStatus:
            applySectionStatus(units.delays, value, switchesOn, heldValue(delayPosition));
            // Recorded even when the units were left alone, because a later position change needs
            // the current status.
            appliedDelayStatus = value;
            break;
        case delayPosition:
            applySectionPosition(units.delays, appliedDelayStatus, value);
            break;
        case reverbStatus:
            applySectionStatus(units.reverbs, value, switchesOn, heldValue(reverbPosition));
            appliedReverbStatus = value;
            break;
        case reverbPosition:
            applySectionPosition(units.reverbs, appliedReverbStatus, value);
            break;
        case cabStatus:
            setOnAll(units.cabinets, cabSimBindings.getUnitIndex(index), value);
            break;
        default:
            break;
    }
}

void ParameterApplier::runDeferredWork()
{
    for (CabSimulator* cabinet : units.cabinetSimulators)
        if (cabinet != nullptr)
            cabinet->renderPendingChanges();
}

// Keys other than the two cabinet ones are accepted unchecked. For those two, the first cabinet
// unit that refuses the value decides.
Vantor::Result ParameterApplier::validateMetadata(const Vantor::String& key, const Vantor::Variant& value)
{
    const bool internalCabinet = key == ProcessorMetadataKeys::internalCabinet();
    if (!internalCabinet && key != ProcessorMetadataKeys::irPath())
        return Vantor::Result::ok();
    // The internal cabinet has a key of its own in the units; the path key is the same in both.
    const Vantor::String& unitKey = internalCabinet ? cabSimBindings.getUnitKey(key) : key;
    for (UnitHandle& unit : units.cabinets)
        if (!unit.parameters->checkMetadata(unitKey, value).wasOk())
            return verdict(false);
    return verdict(true);
}

void ParameterApplier::applyMetadataToUnits(const Vantor::String& key, const Vantor::Variant& value)
{
    const bool internalCabinet = key == ProcessorMetadataKeys::internalCabinet();
    if (!internalCabinet && key != ProcessorMetadataKeys::irPath())
        return;
    // A cabinet chosen after an "Amp Model" change is what the program keeps.
    if (internalCabinet)
        ampMatchedCabinet.store(0, std::memory_order_release);
    const Vantor::String& unitKey = internalCabinet ? cabSimBindings.getUnitKey(key) : key;
    for (UnitHandle& unit : units.cabinets)
        unit.parameters->setMetadata(unitKey, value);
}

int ParameterApplier::cabinetForAmpModel(float ampModel)
{
    // Slots count from 0 and cabinets from 1, which leaves 0 free to mean that no cabinet is
    // waiting.
    return AmpSlotTable::slotFor(ampModel) + 1;
}
