/*
 * Keeps an owned list of program copies, each stamped with the bank's name and version, and
 * converts the whole bank to and from its JSON form. Programs taken in by construction, storing,
 * copying or reading pass through stampedCopy, so name and version must be set before programs are
 * added. The current program is a plain index that may lie outside the list; it is checked on use,
 * and the two removals shift it. The prototype supplies the first program and the base for each
 * one read from JSON.
 */
#include "framework/ProgramBank.h"

#include "framework/NamedCollections.h"

namespace Vantor
{

ProgramBank::ProgramBank(const String& bankName, const Program& prototypeProgram,
                         const ApplicationDescriptor& applicationDescriptor)
    : name(bankName), version(applicationDescriptor.getVersionNumber()), prototype(prototypeProgram),
      descriptor(&applicationDescriptor)
{
    // Runs in the body because stampedCopy reads name and version, which the initialiser list has
    // set by then.
    programs.add(stampedCopy(prototype));
}

// The temporary Program ends with this delegating call, and the bank works on its own copy. The
// descriptor is kept as a pointer and must outlive the bank.
ProgramBank::ProgramBank(const String& bankName, const ApplicationDescriptor& applicationDescriptor)
    : ProgramBank(
          bankName,
          Program(String("Default"), applicationDescriptor.getNumParameters(), applicationDescriptor.getDisplayName()),
          applicationDescriptor)
{
}

ProgramBank::ProgramBank(const ProgramBank& other)
    : name(other.name), version(other.version), prototype(other.prototype),
      currentProgramIndex(other.currentProgramIndex), metadata(other.metadata), descriptor(other.descriptor),
      readOnly(other.readOnly)
{
    copyProgramsFrom(other);
}

ProgramBank& ProgramBank::operator=(const ProgramBank& other)
{
    // copyProgramsFrom clears the list before it reads from other, so a self-assignment would lose
    // every program.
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
    return NamedCollections::indexOfName(programs, programName);
}

bool ProgramBank::containsProgram(const String& programName) const
{
    return indexOfProgram(programName) >= 0;
}

void ProgramBank::storeProgram(const Program& program, bool select)
{
    // The match ignores case, so storing "lead" replaces "Lead" at its index and the bank takes
    // over the new spelling.
    const int index = indexOfProgram(program.getName());

    if (index >= 0)
        programs.set(index, stampedCopy(program));
    else
        programs.add(stampedCopy(program));

    // index still holds the result from before the change: a match at 2 selects 2, while -1 with
    // four programs held before means the appended one, at 5 - 1 = 4.
    if (select)
        currentProgramIndex = index >= 0 ? index : programs.size() - 1;
}

void ProgramBank::removeProgram(int index)
{
    if (index < 0 || index >= programs.size())
        return;

    programs.remove(index);

    // With 3 current, removing 1 gives 2, the same program as before. Removing 2 while it is
    // current gives 1. Removing 0 while it is current leaves 0, so the next program takes its
    // place, or getCurrentProgram returns null if none is left.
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
    // Two banks with null names do not count as having the same name.
    return !name.isNull() && name.equalsIgnoreCase(other.name);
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
    NamedVariantArray& members = NamedCollections::objectMembers(out);
    members.setValue("Name", Variant(name));

    NamedVariantArray application;
    // fromVariant compares this Name with the descriptor's display name and refuses the form if
    // they differ; it does not read Vendor and Version back.
    application.setValue("Name", Variant(descriptor->getDisplayName()));
    application.setValue("Vendor", Variant(descriptor->getVendor()));
    application.setValue("Version", Variant(descriptor->getVersionText(false)));
    members.setValue("Application", Variant(application));

    NamedVariantArray attributes;
    attributes.setValue("Read Only", Variant(readOnly));
    attributes.setValue("Version", Variant(static_cast<int>(version)));
    members.setValue("Attributes", Variant(attributes));

    if (!metadata.isEmpty())
    {
        NamedVariantArray values;
        for (const auto& entry : metadata)
            values.setValue(entry.key, entry.value);
        members.setValue("Metadata", Variant(values));
    }

    members.setValue("Programs", NamedCollections::formsOf(programs));
    members.setValue("Default Program", Variant(currentProgramIndex));
}

Result ProgramBank::fromVariant(const Variant& json, Program::UnknownEntryListener* listener)
{
    if (!json.isObject())
        return Result::fail("JSON root is not an Object.");
    const NamedVariantArray& members = json.getObjectRef();

    const Variant& newName = members.getValue("Name");
    if (!newName.isString())
        return Result::fail("Program Bank Name not valid.");

    const Variant& application = members.getValue("Application");
    if (!application.isObject())
        return Result::fail("Application object not present.");

    const Variant& applicationName = application.getObjectRef().getValue("Name");
    if (!applicationName.isString())
        return Result::fail("Application name not valid.");
    if (applicationName.getStringRef() != descriptor->getDisplayName())
        return Result::fail("Application name doesn't match.");

    // A form without an int Version gives the bank version 0, whereas a missing Read Only leaves
    // the flag as it was.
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
            if (!values[i].getName().isNull())
                metadata.set(values[i].getName(), values[i].getValue());
    }
    else if (!metadataValue.isVoid())
    {
        // toVariant leaves Metadata out when there is none, so a missing member is accepted and
        // only a wrong type fails.
        return Result::fail("Metadata object not valid.");
    }

    const Variant& programValues = members.getValue("Programs");
    if (!programValues.isVoid() && !programValues.isArray())
        return Result::fail("Error parsing programs array.");

    // Assigned directly because setName and setVersion refuse while the read-only flag is set,
    // perhaps by this very form. Both come before the loop, as stampedCopy puts them on each
    // program.
    name = newName.getString();
    version = newVersion;
    programs.clear();

    if (programValues.isArray())
        NamedCollections::forEachNamedForm(programValues.getArrayRef(),
                                           [&](const Variant& element)
                                           {
                                               // A fresh prototype copy for each element gives it
                                               // the application's parameters to read into and
                                               // keeps the values of one element out of the next.
                                               Program program(prototype);
                                               if (program.fromVariant(element, listener).wasOk())
                                                   programs.add(stampedCopy(program));
                                           });

    if (programs.isEmpty())
        programs.add(stampedCopy(prototype));

    const Variant& defaultProgram = members.getValue("Default Program");
    // Done last, since the index is fitted to the number of programs now held, the fallback one
    // included.
    currentProgramIndex = NamedCollections::storedIndexWithin(defaultProgram, programs.size());
    return Result::ok();
}

// The caller owns the result and must hand it to programs, which then deletes it.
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
