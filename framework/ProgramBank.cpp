#include "framework/ProgramBank.h"

namespace Vantor {

namespace {

NamedVariantArray& objectMembers(Variant& value)
{
    if (! value.isObject())
        value = Variant(Variant::Type::Object);
    return value.getObjectRef();
}

} // namespace

ProgramBank::ProgramBank(const String& bankName, const Program& prototypeProgram,
                         const ApplicationDescriptor& applicationDescriptor)
    : name(bankName),
      version(applicationDescriptor.getVersionNumber()),
      prototype(prototypeProgram),
      descriptor(&applicationDescriptor)
{
    programs.add(stampedCopy(prototype));
}

ProgramBank::ProgramBank(const String& bankName, const ApplicationDescriptor& applicationDescriptor)
    : ProgramBank(bankName,
                  Program(String("Default"), applicationDescriptor.getNumParameters(),
                          applicationDescriptor.getDisplayName()),
                  applicationDescriptor)
{
}

ProgramBank::ProgramBank(const ProgramBank& other)
    : name(other.name),
      version(other.version),
      prototype(other.prototype),
      currentProgramIndex(other.currentProgramIndex),
      metadata(other.metadata),
      descriptor(other.descriptor),
      readOnly(other.readOnly)
{
    copyProgramsFrom(other);
}

ProgramBank& ProgramBank::operator=(const ProgramBank& other)
{
    if (this == &other)
        return *this;

    name = other.name;
    version = other.version;
    prototype = other.prototype;
    currentProgramIndex = other.currentProgramIndex;
    metadata = other.metadata;
    descriptor = other.descriptor;
    readOnly = other.readOnly;
    copyProgramsFrom(other);
    return *this;
}

ProgramBank::~ProgramBank() = default;

void ProgramBank::setName(const String& newName)
{
    if (readOnly)
        return;
    name = newName;
    stampPrograms();
}

void ProgramBank::setVersion(int32_t newVersion)
{
    if (readOnly)
        return;
    version = newVersion;
    stampPrograms();
}

Program* ProgramBank::getProgram(int index) const
{
    return index >= 0 && index < programs.size() ? programs[index] : nullptr;
}

Program* ProgramBank::getCurrentProgram() const
{
    return getProgram(currentProgramIndex);
}

int ProgramBank::indexOfProgram(const String& programName) const
{
    if (programName.isNull())
        return -1;

    for (int i = 0; i < programs.size(); ++i)
        if (programs[i]->getName().equalsIgnoreCase(programName))
            return i;

    return -1;
}

bool ProgramBank::containsProgram(const String& programName) const
{
    return indexOfProgram(programName) >= 0;
}

void ProgramBank::storeProgram(const Program& program, bool select)
{
    const int index = indexOfProgram(program.getName());

    if (index >= 0)
        programs.set(index, stampedCopy(program));
    else
        programs.add(stampedCopy(program));

    if (select)
        currentProgramIndex = index >= 0 ? index : programs.size() - 1;
}

void ProgramBank::removeProgram(int index)
{
    if (index < 0 || index >= programs.size())
        return;

    programs.remove(index);

    if (index < currentProgramIndex || (index == currentProgramIndex && currentProgramIndex > 0))
        --currentProgramIndex;
}

void ProgramBank::removeCurrentProgram()
{
    if (currentProgramIndex < 0 || currentProgramIndex >= programs.size())
        return;

    programs.remove(currentProgramIndex);

    if (currentProgramIndex > 0)
        --currentProgramIndex;
}

bool ProgramBank::hasSameName(const ProgramBank& other) const
{
    return ! name.isNull() && name.equalsIgnoreCase(other.name);
}

const Variant& ProgramBank::getMetadata(const String& key) const
{
    return metadata.containsKey(key) ? metadata.get(key) : Variant::getNull();
}

void ProgramBank::setMetadata(const String& key, const Variant& value)
{
    metadata.set(key, value);
}

void ProgramBank::toVariant(Variant& out) const
{
    NamedVariantArray& members = objectMembers(out);
    members.setValue("Name", Variant(name));

    NamedVariantArray application;
    application.setValue("Name", Variant(descriptor->getDisplayName()));
    application.setValue("Vendor", Variant(descriptor->getVendor()));
    application.setValue("Version", Variant(descriptor->getVersionText(false)));
    members.setValue("Application", Variant(application));

    NamedVariantArray attributes;
    attributes.setValue("Read Only", Variant(readOnly));
    attributes.setValue("Version", Variant(static_cast<int>(version)));
    members.setValue("Attributes", Variant(attributes));

    if (! metadata.isEmpty())
    {
        NamedVariantArray values;
        for (const auto& entry : metadata)
            values.setValue(entry.key, entry.value);
        members.setValue("Metadata", Variant(values));
    }

    Array<Variant> programValues(programs.size());
    for (int i = 0; i < programs.size(); ++i)
    {
        Variant program;
        programs[i]->toVariant(program);
        programValues.add(program);
    }
    members.setValue("Programs", Variant(programValues));
    members.setValue("Default Program", Variant(currentProgramIndex));
}

Result ProgramBank::fromVariant(const Variant& json, Program::UnknownEntryListener* listener)
{
    if (! json.isObject())
        return Result::fail("JSON root is not an Object.");
    const NamedVariantArray& members = json.getObjectRef();

    const Variant& newName = members.getValue("Name");
    if (! newName.isString())
        return Result::fail("Program Bank Name not valid.");

    const Variant& application = members.getValue("Application");
    if (! application.isObject())
        return Result::fail("Application object not present.");

    const Variant& applicationName = application.getObjectRef().getValue("Name");
    if (! applicationName.isString())
        return Result::fail("Application name not valid.");
    if (applicationName.getStringRef() != descriptor->getDisplayName())
        return Result::fail("Application name doesn't match.");

    int32_t newVersion = 0;
    const Variant& attributes = members.getValue("Attributes");
    if (attributes.isObject())
    {
        const Variant& readOnlyValue = attributes.getObjectRef().getValue("Read Only");
        if (readOnlyValue.isBool())
            readOnly = readOnlyValue.getBool();
        const Variant& versionValue = attributes.getObjectRef().getValue("Version");
        if (versionValue.isInt())
            newVersion = versionValue.getInt();
    }

    const Variant& metadataValue = members.getValue("Metadata");
    if (metadataValue.isObject())
    {
        const NamedVariantArray& values = metadataValue.getObjectRef();
        for (int i = 0; i < values.size(); ++i)
            if (! values[i].getName().isNull())
                metadata.set(values[i].getName(), values[i].getValue());
    }
    else if (! metadataValue.isVoid())
    {
        return Result::fail("Metadata object not valid.");
    }

    const Variant& programValues = members.getValue("Programs");
    if (! programValues.isVoid() && ! programValues.isArray())
        return Result::fail("Error parsing programs array.");

    name = newName.getString();
    version = newVersion;
    programs.clear();

    if (programValues.isArray())
    {
        const Array<Variant>& elements = programValues.getArrayRef();
        for (int i = 0; i < elements.size(); ++i)
        {
            const Variant& element = elements[i];
            if (! element.isObject() || ! element.getObjectRef().hasName("Name"))
                continue;

            Program program(prototype);
            if (program.fromVariant(element, listener).wasOk())
                programs.add(stampedCopy(program));
        }
    }

    if (programs.isEmpty())
        programs.add(stampedCopy(prototype));

    const Variant& defaultProgram = members.getValue("Default Program");
    const int storedIndex = defaultProgram.isInt() ? defaultProgram.getInt() : 0;
    currentProgramIndex = storedIndex < 0 ? 0 : storedIndex >= programs.size() ? programs.size() - 1 : storedIndex;
    return Result::ok();
}

Program* ProgramBank::stampedCopy(const Program& program) const
{
    Program* copy = new Program(program);
    copy->setBank(name, version);
    return copy;
}

void ProgramBank::stampPrograms()
{
    for (int i = 0; i < programs.size(); ++i)
        programs[i]->setBank(name, version);
}

void ProgramBank::copyProgramsFrom(const ProgramBank& other)
{
    programs.clear();
    for (int i = 0; i < other.programs.size(); ++i)
        programs.add(stampedCopy(*other.programs[i]));
}

} // namespace Vantor
