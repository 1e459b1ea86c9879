/*
 * Holds two programs with the same definitions, one with the current values and one with the last
 * saved values, and guards changes to the first. A change is checked, written to the current
 * program, then reported to the component's own hooks and after them to the listeners.
 * Definitions, flags and ranges go to both programs, so an index or key means the same in each.
 * Saving copies current values to the saved program, and reverting loads them back.
 */
#include "framework/ProgrammableComponent.h"

namespace Vantor
{

ProgrammableComponent::ProgrammableComponent(const String& name_, int numParameters)
    : name(name_), currentProgram("Default", numParameters, name_), savedProgram("Default", numParameters, name_),
      listeners(16)
{
}

ProgrammableComponent::~ProgrammableComponent() = default;

// Changes

bool ProgrammableComponent::setParameterValue(int index, float value)
{
    // The index is checked first because the flags are looked up by it. The accept hook comes
    // last, so it is asked only about changes that a lock does not already stop.
    if (!isParameterIndex(index) || (getParameterFlags(index) & ParametricComponent::Locked) != 0 ||
        !acceptParameterChange(index, value))
        return false;
    // This hook still finds the old value in currentProgram; notifyParameterChanged runs after the
    // write.
    parameterAboutToChange(index, value);
    currentProgram.setParameterValue(index, value);
    notifyParameterChanged(index, value);
    return true;
}

bool ProgrammableComponent::setParameterPlainValue(int index, float plainValue)
{
    if (!isParameterIndex(index))
        return false;
    return setParameterValue(index, getParameterRange(index).toNormalised(plainValue));
}

bool ProgrammableComponent::setParameterDefaultValue(int index, float value)
{
    if (!isParameterIndex(index) || !acceptParameterChange(index, value))
        return false;
    // The current value stays. With 0.8 current and a new default of 0.3, currentProgram keeps 0.8
    // with 0.3 as its saved value, and revertToSaved then brings 0.3, since savedProgram takes it
    // as both.
    currentProgram.setParameterSavedValue(index, value);
    savedProgram.setParameterSavedValue(index, value);
    savedProgram.setParameterValue(index, value);
    parameterDefaultChanged(index, value);
    return true;
}

void ProgrammableComponent::setParameterFlags(int index, uint64_t flags)
{
    currentProgram.setParameterFlags(index, flags);
    savedProgram.setParameterFlags(index, flags);
}

void ProgrammableComponent::setParameterRange(int index, const ParameterRange& range)
{
    if (!isParameterIndex(index))
        return;
    currentProgram.setParameterRange(index, range);
    savedProgram.setParameterRange(index, range);
    parameterRangeChanged(index, range);
}

Result ProgrammableComponent::setMetadata(const String& key, const Variant& value)
{
    // savedProgram can answer for both, as defineMetadata and setMetadataFlags write to both
    // programs.
    const ParametricComponent::Metadata* record = savedProgram.getMetadataRecord(key);
    if (record == nullptr)
        return Result::fail("Metadata not defined");
    if ((record->flags & ParametricComponent::Locked) != 0)
        return Result::fail("Metadata locked");
    Result result = validateMetadata(key, value);
    if (result.wasOk())
    {
        currentProgram.setMetadata(key, value);
        notifyMetadataChanged(key, value);
    }
    return result;
}

void ProgrammableComponent::setMetadataFlags(const String& key, uint64_t flags)
{
    currentProgram.setMetadataFlags(key, flags);
    savedProgram.setMetadataFlags(key, flags);
}

void ProgrammableComponent::notifyParameterChanged(int index, float value)
{
    parameterChanged(index, value);
    for (ParameterChangeListener* listener : listeners)
        listener->parameterChanged(*this, index, value);
}

void ProgrammableComponent::notifyMetadataChanged(const String& key, const Variant& value)
{
    metadataChanged(key, value);
    for (ParameterChangeListener* listener : listeners)
        listener->metadataChanged(*this, key, value);
}

// Programs

void ProgrammableComponent::markAsSaved()
{
    // The current values become currentProgram's saved values, then savedProgram's saved values,
    // and revert makes them savedProgram's current values too. With 0.7 current and 0.5 saved,
    // both programs end at 0.7.
    currentProgram.commit();
    for (int i = 0; i < getNumParameters(); ++i)
        savedProgram.setParameterSavedValue(i, currentProgram.getParameterValue(i));
    for (const auto& entry : currentProgram.getMetadataMap())
        savedProgram.setSavedMetadata(entry.key, entry.value.value);
    // Also clears the saved program's modified flag.
    savedProgram.revert(true);
    programSaved();
}

void ProgrammableComponent::sendAllParameters()
{
    for (int i = 0; i < currentProgram.getNumParameters(); ++i)
        parameterChanged(i, currentProgram.getParameterValue(i));
    for (const auto& entry : currentProgram.getMetadataMap())
        metadataChanged(entry.key, entry.value.value);
}

void ProgrammableComponent::revertToSaved()
{
    loadProgram(savedProgram, false);
}

void ProgrammableComponent::loadProgram(const Program& program, bool notify)
{
    // Without notify, the accept hook, metadata validation and the listeners are bypassed. The
    // component's own hooks still hear every value, changed or not, once all have been copied.
    if (!notify)
    {
        currentProgram.copyValuesFrom(program);
        sendAllParameters();
        return;
    }
    for (int i = 0; i < program.getNumParameters(); ++i)
    {
        const ParametricComponent::Parameter& parameter = program.getParameter(i);
        // Matched by name, since program may order its parameters differently: one at 0 there may
        // be at 3 here. A name not held is skipped, and a locked or refused parameter keeps its
        // value.
        const int index = currentProgram.indexOfParameter(parameter.name);
        if (index >= 0)
            setParameterValue(index, parameter.value);
    }
    for (const auto& entry : program.getMetadataMap())
        if (currentProgram.getMetadataRecord(entry.key) != nullptr)
            setMetadata(entry.key, entry.value.value);
}

void ProgrammableComponent::defineParameter(int index, const String& parameterName, float defaultValue,
                                            const ParameterRange& range)
{
    currentProgram.defineParameter(index, parameterName, defaultValue, range);
    savedProgram.defineParameter(index, parameterName, defaultValue, range);
}

void ProgrammableComponent::defineMetadata(const String& key, const Variant& defaultValue)
{
    currentProgram.defineMetadata(key, defaultValue);
    savedProgram.defineMetadata(key, defaultValue);
}

// Queries

float ProgrammableComponent::getParameterPlainValue(int index) const
{
    return getParameterRange(index).toPlain(getParameterValue(index));
}

uint64_t ProgrammableComponent::getMetadataFlags(const String& key) const
{
    const ParametricComponent::Metadata* record = savedProgram.getMetadataRecord(key);
    return record != nullptr ? record->flags : 0;
}

void ProgrammableComponent::addParameterChangeListener(ParameterChangeListener* listener)
{
    // A listener added twice is called once per change. It must be removed before it is destroyed,
    // as the list keeps its pointer.
    if (listener != nullptr)
        listeners.addIfNotPresent(listener);
}

void ProgrammableComponent::removeParameterChangeListener(ParameterChangeListener* listener)
{
    listeners.removeFirst(listener);
}

// Hooks

bool ProgrammableComponent::acceptParameterChange(int, float)
{
    // Returning false stops setParameterValue and setParameterDefaultValue before anything is
    // written.
    return true;
}
Result ProgrammableComponent::validateMetadata(const String&, const Variant&)
{
    // A failed result goes back to the caller of setMetadata, and the value is not stored.
    return Result::ok();
}
void ProgrammableComponent::parameterAboutToChange(int, float) {}
void ProgrammableComponent::parameterChanged(int, float) {}
void ProgrammableComponent::parameterDefaultChanged(int, float) {}
void ProgrammableComponent::parameterRangeChanged(int, const ParameterRange&) {}
void ProgrammableComponent::programSaved() {}
void ProgrammableComponent::metadataChanged(const String&, const Variant&) {}

} // namespace Vantor
