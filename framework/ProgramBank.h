#pragma once

#include "foundation/HashMap.h"
#include "foundation/OwnedPointersArray.h"
#include "foundation/Result.h"
#include "foundation/String.h"
#include "foundation/Variant.h"
#include "framework/ApplicationDescriptor.h"
#include "framework/Program.h"

#include <cstdint>

namespace Vantor
{

// A named, ordered list of programs with a prototype, a current program, free metadata and the
// application it belongs to; its JSON form is a bank file.
//
// Every program held carries the bank's name and version: the bank stamps each program it takes
// in and re-stamps them all when its name or version changes. Names of programs compare ignoring
// case. A read-only bank keeps its name and version; the removals and storeProgram do not look at
// the flag (the caller protects a read-only bank). Not synchronised.
class ProgramBank
{
public:
    using MetadataMap = HashMap<String, Variant, DefaultHashGenerator>;

    // Holds one program: a copy of the prototype, stamped; the version is the descriptor's.
    ProgramBank(const String& name, const Program& prototype, const ApplicationDescriptor& descriptor);
    // The prototype is "Default" with the descriptor's parameter count and display name as model.
    ProgramBank(const String& name, const ApplicationDescriptor& descriptor);
    ProgramBank(const ProgramBank& other);
    ProgramBank& operator=(const ProgramBank& other);
    virtual ~ProgramBank();

    const String& getName() const { return name; }
    // Unless read-only; re-stamps every program.
    void setName(const String& newName);
    int32_t getVersion() const { return version; }
    // Unless read-only; re-stamps every program.
    void setVersion(int32_t newVersion);
    bool isReadOnly() const { return readOnly; }
    void setReadOnly(bool shouldBeReadOnly) { readOnly = shouldBeReadOnly; }
    const ApplicationDescriptor& getDescriptor() const { return *descriptor; }
    const Program& getPrototypeProgram() const { return prototype; }

    int getNumPrograms() const { return programs.size(); }
    // Null for an index outside the programs.
    Program* getProgram(int index) const;

    int getCurrentProgramIndex() const { return currentProgramIndex; }
    // Stored as given; getCurrentProgram checks it.
    void setCurrentProgramIndex(int index) { currentProgramIndex = index; }
    // Null while the current index lies outside the programs (for instance after the last one
    // was removed).
    Program* getCurrentProgram() const;

    // The first program of that name ignoring case; -1 for a null name or none.
    int indexOfProgram(const String& programName) const;
    bool containsProgram(const String& programName) const;

    // Stores a stamped copy, replacing a program of the same name in place or appending; with
    // select the stored program becomes current.
    void storeProgram(const Program& program, bool select);
    // Deletes one program and moves the current index to keep pointing at the same program (or
    // the one before a removed current one). An index outside the programs changes nothing.
    void removeProgram(int index);
    void removeCurrentProgram();

    bool hasSameName(const ProgramBank& other) const;

    const MetadataMap& getMetadataMap() const { return metadata; }
    // The shared void Variant for a key that is not there.
    const Variant& getMetadata(const String& key) const;
    void setMetadata(const String& key, const Variant& value);

    // The bank file form: "Name", "Application", "Attributes", "Metadata" (only when there is
    // some), "Programs" and "Default Program", set as members of out.
    void toVariant(Variant& out) const;

    // Reads a bank file form (outside input); listener (may be null) hears of every unknown entry
    // of every program. Programs that cannot be read are skipped. A bank that ends up without
    // programs holds a stamped copy of the prototype, and the current index is brought into the
    // programs, so a bank read from a file always has a current program.
    Result fromVariant(const Variant& json, Program::UnknownEntryListener* listener);

private:
    Program* stampedCopy(const Program& program) const;
    void stampPrograms();
    void copyProgramsFrom(const ProgramBank& other);

    String name;
    int32_t version;
    OwnedPointersArray<Program> programs{ 16 };
    Program prototype;
    int currentProgramIndex = 0;
    MetadataMap metadata{ 16, 0.75f };
    const ApplicationDescriptor* descriptor;
    bool readOnly = false;
};

} // namespace Vantor
