/*
 * Adds identity, a read-only state, change tracking and a JSON form to the parameter and metadata
 * records of the base class. Value setters pass on only real changes and mark the program
 * modified, while revert, commit, assignment and a successful fromVariant clear that mark.
 * Read-only protects the name and the saved values, not the current ones, so such a program can be
 * edited and reverted but not committed. toVariant writes current values, and fromVariant loads
 * each accepted value as both current and saved.
 */
#include "framework/Program.h"

#include "framework/NamedCollections.h"

#include <cmath>

namespace Vantor
{

namespace
{

// Null or empty text is written as a void value. fromVariant takes only strings for the model and
// bank, so reading such a form back leaves those two as they are.
Variant textOrNull(const String& text)
{
    return text.isNullOrEmpty() ? Variant() : Variant(text);
}

// A JSON parameter value as stored: finite numbers clamped to 0..1; false for
// anything else.
bool readParameterValue(const Variant& json, float& value)
{
    if (!json.isNumber())
        return false;
    const double number = json.isInt() ? static_cast<double>(json.getInt()) : json.getDouble();
    // This has to come before the clamp: NaN fails both comparisons there and would pass through
    // unchanged, and an infinity would turn into 0 or 1.
    if (!std::isfinite(number))
        return false;
    // 1.7 becomes 1 and -0.2 becomes 0.
    value = static_cast<float>(number < 0.0 ? 0.0 : number > 1.0 ? 1.0 : number);
    return true;
}

} // namespace

Program::Program(const String& name_, int numParameters, const String& model_)
    : ParametricComponent(numParameters, 0.5f), model(model_), name(name_)
{
}

Program::Program(const Program& other)
    : ParametricComponent(other), model(other.model), name(other.name), readOnly(other.readOnly),
      unsaved(other.unsaved), copyable(other.copyable), bank(other.bank), version(other.version)
{
}

// Copies source and then makes the copy an editable program of its own, whatever source's
// read-only state was.
Program::Program(const String& newName, const Program& source) : Program(source)
{
    readOnly = false;
    unsaved = false;
    copyable = true;
    name = newName;
    // The values source holds now, edited or not, become the saved values of the copy, so
    // reverting it returns to them and not to source's older saved state.
    ParametricComponent::commit();
    modified = false;
}

Program::Program(const String& newName, const Program& source, const String& bank_, int32_t version_)
    : Program(newName, source)
{
    // The constructor above has already copied source's bank and version; these replace them.
    bank = bank_;
    version = version_;
}

Program& Program::operator=(const Program& other)
{
    // Returning early also keeps the modified mark, which a self-assignment would otherwise clear
    // below.
    if (this == &other)
        return *this;
    copyRecordsFrom(other);
    model = other.model;
    name = other.name;
    readOnly = other.readOnly;
    copyable = other.copyable;
    bank = other.bank;
    version = other.version;
    unsaved = other.unsaved;
    modified = false;
    return *this;
}

Program::~Program() = default;

// Values

void Program::setParameterValue(const String& parameterName, float value)
{
    const Parameter* parameter = findParameter(parameterName);
    // Setting the value a parameter already has is no change, so a control that repeats its
    // position does not mark the program modified.
    if (parameter == nullptr || parameter->value == value)
        return;
    ParametricComponent::setParameterValue(parameterName, value);
    modified = true;
}

void Program::setParameterValue(int index, float value)
{
    const Parameter* parameter = findParameter(index);
    if (parameter == nullptr || parameter->value == value)
        return;
    ParametricComponent::setParameterValue(index, value);
    modified = true;
}

void Program::setParameterSavedValue(const String& parameterName, float value)
{
    // Saved values are what revert returns to, so a read-only program keeps them while its current
    // values stay free to move.
    if (!readOnly)
        ParametricComponent::setParameterSavedValue(parameterName, value);
}

void Program::setParameterSavedValue(int index, float value)
{
    if (!readOnly)
        ParametricComponent::setParameterSavedValue(index, value);
}

void Program::setMetadata(const String& key, const Variant& value)
{
    const Metadata* record = getMetadataRecord(key);
    if (record == nullptr || record->value == value)
        return;
    ParametricComponent::setMetadata(key, value);
    modified = true;
}

void Program::setSavedMetadata(const String& key, const Variant& value)
{
    if (!readOnly)
        ParametricComponent::setSavedMetadata(key, value);
}

void Program::revert(bool notify)
{
    ParametricComponent::revert(notify);
    // Cleared after the base call because, with notify, that call runs the virtual setters, and an
    // override may mark the program modified. The setters of this class do not, as they find the
    // values already restored.
    modified = false;
}

void Program::commit()
{
    if (readOnly)
        return;
    ParametricComponent::commit();
    modified = false;
}

void Program::defineParameter(int index, const String& parameterName, float defaultValue, const ParameterRange& range)
{
    // The count given to the constructor limits what can be defined: with 8 parameters, indices 0
    // to 7 are replaced and 8 is refused. Only an empty program can gain a parameter, at index 0;
    // replaceParameter deletes the record for other indices.
    if (getNumParameters() > 0 && index >= getNumParameters())
        return;
    Parameter* parameter = new Parameter;
    parameter->name = parameterName;
    // Written straight into the new record, so defining a parameter does not mark the program
    // modified.
    parameter->value = parameter->savedValue = defaultValue;
    parameter->range = range;
    replaceParameter(index, parameter);
}

void Program::defineMetadata(const String& key, const Variant& defaultValue)
{
    addMetadata(key, defaultValue);
}

void Program::copyValuesFrom(const Program& other)
{
    // Parameters are matched by name, so the two programs may order them differently, and those
    // without a counterpart keep their values. Going through the setters marks this program
    // modified only if something differs. Saved values stay, so revert undoes the copy.
    for (int i = 0; i < other.getNumParameters(); ++i)
    {
        const Parameter& parameter = other.getParameter(i);
        if (indexOfParameter(parameter.name) >= 0)
            setParameterValue(parameter.name, parameter.value);
    }
    for (const auto& entry : other.getMetadataMap())
        if (getMetadataRecord(entry.key) != nullptr)
            setMetadata(entry.key, entry.value.value);
}

// Attributes

void Program::setName(const String& newName)
{
    if (!readOnly)
        name = newName;
}

void Program::setBank(const String& bankName, int32_t bankVersion)
{
    // Not tied to readOnly, unlike the name, so a read-only program can still be assigned to a
    // bank.
    bank = bankName;
    version = bankVersion;
}

// JSON form

void Program::toVariant(Variant& out) const
{
    // An out that is already an object keeps its members under other names, so a caller may add
    // its own before or after. The reference points into out, which must not be reassigned while
    // it is used.
    NamedVariantArray& members = NamedCollections::objectMembers(out);
    members.setValue("Model", textOrNull(model));
    members.setValue("Name", Variant(name));

    NamedVariantArray attributes;
    attributes.setValue("Read Only", Variant(readOnly));
    attributes.setValue("Copyable", Variant(copyable));
    attributes.setValue("Bank", textOrNull(bank));
    attributes.setValue("Version", Variant(static_cast<int>(version)));
    members.setValue("Attributes", Variant(attributes));

    Array<Variant> values;
    for (int i = 0; i < getNumParameters(); ++i)
    {
        const Parameter& parameter = getParameter(i);
        if ((parameter.flags & NotStored) != 0)
            continue;
        // Each parameter becomes an object with one member, such as "Parameter 0" with the value
        // 0.5, and readParameters relies on that shape.
        NamedVariantArray value;
        value.setValue(parameter.name, Variant(static_cast<double>(parameter.value)));
        values.add(Variant(value));
    }
    members.setValue("Parameters", Variant(values));

    // Without metadata the member is left out, which fromVariant accepts. If there are entries but
    // all are NotStored, an empty object is written.
    if (getMetadataMap().isEmpty())
        return;
    NamedVariantArray metadata;
    for (const auto& entry : getMetadataMap())
        if ((entry.value.flags & NotStored) == 0)
            metadata.setValue(entry.key, entry.value.value);
    members.setValue("Metadata", Variant(metadata));
}

Result Program::fromVariant(const Variant& json, UnknownEntryListener* listener)
{
    if (!json.isObject())
        return Result::fail("JSON root is not an Object.");
    const NamedVariantArray& members = json.getObjectRef();

    const Variant& newName = members.getValue("Name");
    if (!newName.isString())
        return Result::fail("Program Name not valid.");

    const Variant& newModel = members.getValue("Model");
    if (newModel.isString())
        model = newModel.getString();

    const Variant& attributes = members.getValue("Attributes");
    if (attributes.isObject())
    {
        const NamedVariantArray& values = attributes.getObjectRef();
        const Variant& readOnlyValue = values.getValue("Read Only");
        const Variant& copyableValue = values.getValue("Copyable");
        const Variant& bankValue = values.getValue("Bank");
        const Variant& versionValue = values.getValue("Version");
        // Missing or mistyped attributes fall back to an editable, copyable program: only a true
        // makes it read-only and only a false makes it uncopyable. The version falls back to 0,
        // while the bank keeps its present name.
        readOnly = readOnlyValue.isBool() && readOnlyValue.getBool();
        copyable = !copyableValue.isBool() || copyableValue.getBool();
        if (bankValue.isString())
            bank = bankValue.getString();
        version = versionValue.isInt() ? versionValue.getInt() : 0;
    }

    const Variant& parameterValues = members.getValue("Parameters");
    if (!parameterValues.isArray())
        return Result::fail("Parameters array not valid.");
    // Taken only now that Name and Parameters both have the right type, so a failure up to here
    // leaves the old name in place.
    name = newName.getString();
    readParameters(parameterValues.getArrayRef(), listener);

    const Variant& metadata = members.getValue("Metadata");
    if (!metadata.isVoid())
    {
        if (!metadata.isObject())
            return Result::fail("Metadata object not valid.");
        const NamedVariantArray& entries = metadata.getObjectRef();
        for (int i = 0; i < entries.size(); ++i)
        {
            const NamedVariant& entry = entries.getReference(i);
            // Writes the record directly because setSavedMetadata refuses when readOnly is set,
            // and the attributes read above may just have set it.
            if (Metadata* record = findMetadata(entry.getName()))
                record->value = record->savedValue = entry.getValue();
            else if (listener != nullptr)
            {
                // This record lives only for the call, so a listener must copy what it wants to
                // keep.
                Metadata unknown;
                unknown.name = entry.getName();
                unknown.value = unknown.savedValue = entry.getValue();
                listener->unknownMetadata(*this, unknown);
            }
        }
    }

    modified = false;
    return Result::ok();
}

void Program::readParameters(const Array<Variant>& elements, UnknownEntryListener* listener)
{
    for (const Variant& element : elements)
    {
        // An empty object is skipped because the next step reads member 0.
        if (!element.isObject() || element.getObjectRef().isEmpty())
            continue;
        // Only the first member counts; further members of the same element are ignored.
        const NamedVariant& member = element.getObjectRef().getReference(0);
        float value = 0.0f;
        // A value that is not a finite number skips the element: the parameter keeps its present
        // value and the listener is not told.
        if (!readParameterValue(member.getValue(), value))
            continue;
        // Set directly, as with the metadata, so that loading also works on a program that is
        // read-only.
        if (Parameter* parameter = findParameter(member.getName()))
            parameter->value = parameter->savedValue = value;
        else if (listener != nullptr)
        {
            Parameter unknown;
            unknown.name = member.getName();
            unknown.value = unknown.savedValue = value;
            listener->unknownParameter(*this, unknown);
        }
    }
}

} // namespace Vantor
