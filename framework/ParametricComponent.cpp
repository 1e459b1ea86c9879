/*
 * Stores parameters in an ordered, owning list and metadata in a map by key, each record with a
 * current and a saved value. Setters look the record up through findParameter or findMetadata and
 * do nothing when it is missing. commit copies current values to saved ones and revert copies them
 * back, optionally passing the results through the virtual setters again. Subclasses build the set
 * of records with replaceParameter and addMetadata.
 */
#include "framework/ParametricComponent.h"

namespace Vantor
{

namespace
{

// One shared record lets getParameter return a reference even for a bad index. It is const and
// lives until the program ends, so the reference does not dangle.
const ParametricComponent::Parameter& emptyParameter()
{
    static const ParametricComponent::Parameter empty;
    return empty;
}

} // namespace

// The list starts with room for at least 16 records; a count of zero or less creates no
// parameters.
ParametricComponent::ParametricComponent(int count, float defaultValue)
    : parameters(count > 16 ? count : 16), metadata(16, 0.75f)
{
    for (int i = 0; i < count; ++i)
    {
        Parameter* parameter = new Parameter;
        parameter->name = String("Parameter ") + String(i, "%d");
        // Both values start equal, so a revert before any commit returns to defaultValue.
        parameter->value = parameter->savedValue = defaultValue;
        parameters.add(parameter);
    }
}

ParametricComponent::ParametricComponent(const ParametricComponent& other)
    : parameters(other.parameters.capacity()), metadata(other.metadata)
{
    // Each component owns its records, so the copy needs new ones; sharing the pointers would have
    // two owners delete the same record.
    for (const Parameter* parameter : other.parameters)
        parameters.add(new Parameter(*parameter));
}

ParametricComponent::~ParametricComponent() = default;

void ParametricComponent::copyRecordsFrom(const ParametricComponent& other)
{
    // Without this test the clear below would empty the very list that is about to be copied.
    if (this == &other)
        return;
    parameters.clear();
    for (const Parameter* parameter : other.parameters)
        parameters.add(new Parameter(*parameter));
    metadata = other.metadata;
}

void ParametricComponent::replaceParameter(int index, Parameter* parameter)
{
    // Ownership of parameter passes to this method in every case, so a refused record is deleted
    // here. An index equal to the size is accepted and appends.
    if (index < 0 || index > parameters.size())
    {
        delete parameter;
        return;
    }
    // Removing first and inserting at the same index leaves the later parameters at their old
    // positions. When appending there is nothing to remove.
    if (index < parameters.size())
        parameters.remove(index);
    parameters.insert(index, parameter);
}

void ParametricComponent::addMetadata(const String& key, const Variant& defaultValue)
{
    Metadata record;
    record.name = key;
    record.value = record.savedValue = defaultValue;
    // The whole record is stored anew, so adding an existing key again resets both its values and
    // drops its flags.
    metadata.set(key, record);
}

ParametricComponent::Parameter* ParametricComponent::findParameter(int index) const
{
    return index >= 0 && index < parameters.size() ? parameters[index] : nullptr;
}

ParametricComponent::Parameter* ParametricComponent::findParameter(const String& name) const
{
    // An unknown name becomes index -1, which the index overload answers with null; the by-name
    // setters rely on this to do nothing.
    return findParameter(indexOfParameter(name));
}

ParametricComponent::Metadata* ParametricComponent::findMetadata(const String& key)
{
    return metadata.containsKey(key) ? &metadata.get(key) : nullptr;
}

const ParametricComponent::Parameter& ParametricComponent::getParameter(int index) const
{
    const Parameter* parameter = findParameter(index);
    return parameter != nullptr ? *parameter : emptyParameter();
}

int ParametricComponent::indexOfParameter(const String& name) const
{
    // A linear search, in which the first of several equal names wins.
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->name == name)
            return i;
    return -1;
}

float ParametricComponent::getParameterValue(int index) const
{
    const Parameter* parameter = findParameter(index);
    return parameter != nullptr ? parameter->value.load() : 0.0f;
}

const ParametricComponent::Metadata* ParametricComponent::getMetadataRecord(const String& key) const
{
    return metadata.containsKey(key) ? &metadata.get(key) : nullptr;
}

const Variant& ParametricComponent::getMetadata(const String& key) const
{
    const Metadata* record = getMetadataRecord(key);
    return record != nullptr ? record->value : Variant::getNull();
}

void ParametricComponent::setParameterValue(const String& name, float value)
{
    // Writes the record directly and does not call the index overload, so a subclass that wants to
    // see every change must override both. The range, plain value and flag setters do forward from
    // name to index.
    if (Parameter* parameter = findParameter(name))
        parameter->value = value;
}

void ParametricComponent::setParameterValue(int index, float value)
{
    if (Parameter* parameter = findParameter(index))
        parameter->value = value;
}

void ParametricComponent::setParameterSavedValue(const String& name, float value)
{
    if (Parameter* parameter = findParameter(name))
        parameter->savedValue = value;
}

void ParametricComponent::setParameterSavedValue(int index, float value)
{
    if (Parameter* parameter = findParameter(index))
        parameter->savedValue = value;
}

void ParametricComponent::setParameterRange(const String& name, const ParameterRange& range)
{
    setParameterRange(indexOfParameter(name), range);
}

void ParametricComponent::setParameterRange(int index, const ParameterRange& range)
{
    if (Parameter* parameter = findParameter(index))
        parameter->range = range;
}

void ParametricComponent::setParameterPlainValue(const String& name, float plainValue)
{
    setParameterPlainValue(indexOfParameter(name), plainValue);
}

void ParametricComponent::setParameterPlainValue(int index, float plainValue)
{
    // With a linear range from 20 to 120, a plain 45 is stored as (45 - 20) / 100 = 0.25.
    if (Parameter* parameter = findParameter(index))
        parameter->value = parameter->range.toNormalised(plainValue);
}

void ParametricComponent::setParameterFlags(const String& name, uint64_t flags)
{
    setParameterFlags(indexOfParameter(name), flags);
}

void ParametricComponent::setParameterFlags(int index, uint64_t flags)
{
    // Bits are added to those already set: NotStored (2) followed by Locked (4) gives 6, and
    // passing 0 changes nothing.
    if (Parameter* parameter = findParameter(index))
        parameter->flags |= flags;
}

void ParametricComponent::setMetadata(const String& key, const Variant& value)
{
    if (Metadata* record = findMetadata(key))
        record->value = value;
}

void ParametricComponent::setSavedMetadata(const String& key, const Variant& value)
{
    if (Metadata* record = findMetadata(key))
        record->savedValue = value;
}

void ParametricComponent::setMetadataFlags(const String& key, uint64_t flags)
{
    if (Metadata* record = findMetadata(key))
        record->flags |= flags;
}

void ParametricComponent::revert(bool notify)
{
    // All values are restored before the first virtual call, so an overriding setter that looks at
    // other parameters or metadata finds them already reverted.
    for (Parameter* parameter : parameters)
        parameter->value = parameter->savedValue;
    for (auto& entry : metadata)
        entry.value.value = entry.value.savedValue;
    if (!notify)
        return;
    for (int i = 0; i < parameters.size(); ++i)
        setParameterValue(i, parameters[i]->value);
    for (auto& entry : metadata)
    {
        // A copy is passed because setMetadata assigns to this same record; a reference to its
        // value would alias the target.
        const Variant restored = entry.value.value;
        setMetadata(entry.key, restored);
    }
}

void ParametricComponent::commit()
{
    for (Parameter* parameter : parameters)
        parameter->savedValue = parameter->value;
    for (auto& entry : metadata)
        entry.value.savedValue = entry.value.value;
}

} // namespace Vantor
