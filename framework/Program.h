#pragma once

#include "foundation/Result.h"
#include "foundation/String.h"
#include "foundation/Variant.h"
#include "framework/ParametricComponent.h"
#include "framework/RelaxedAtomic.h"

#include <cstdint>

namespace Vantor
{

// One complete setting: a fixed, ordered list of normalised parameters and named
// metadata values, with a name, a model, the bank it belongs to and a version.
//
// A read-only program keeps its name, saved values and commits; its current
// values can still change. Copies are deep. Not synchronised: programs live on
// the message thread (and the host's parameter callbacks), one thread at a time.
class Program : public ParametricComponent
{
public:
    // Told about JSON entries the program does not hold; the records exist only for the call.
    class UnknownEntryListener
    {
    public:
        virtual ~UnknownEntryListener() = default;
        virtual void unknownParameter(Program& program, const Parameter& parameter) = 0;
        virtual void unknownMetadata(Program& program, const Metadata& metadata) = 0;
    };

    // numParameters placeholders holding 0.5.
    Program(const String& name, int numParameters, const String& model);
    Program(const Program& other);
    // A copy under a new name that is neither read-only nor unsaved, with every
    // saved value equal to its current value; bank and version stay the source's.
    Program(const String& name, const Program& source);
    Program(const String& name, const Program& source, const String& bank, int32_t version);
    Program& operator=(const Program& other);
    ~Program() override;

    // Setters that mark the program modified when a value changes (a NaN always
    // changes); the saved-value setters and commit do nothing while read-only.
    void setParameterValue(const String& name, float value) override;
    void setParameterValue(int index, float value) override;
    void setParameterSavedValue(const String& name, float value) override;
    void setParameterSavedValue(int index, float value) override;
    void setMetadata(const String& key, const Variant& value) override;
    void setSavedMetadata(const String& key, const Variant& value) override;
    void revert(bool notify) override;
    void commit() override;

    void markAsSaved() { commit(); }
    void revertToSaved(bool notify) { revert(notify); }

    // Replaces the parameter at index with a fresh definition; an index at or
    // beyond the count of a non-empty program changes nothing.
    void defineParameter(int index, const String& name, float defaultValue, const ParameterRange& range);
    void defineMetadata(const String& key, const Variant& defaultValue);

    // Values of parameters (by name) and metadata (by key) that both programs
    // hold, through the setters, so modified is set where a value changes.
    void copyValuesFrom(const Program& other);

    const String& getName() const { return name; }
    void setName(const String& newName);
    const String& getModel() const { return model; }
    const String& getBank() const { return bank; }
    void setBank(const String& bankName, int32_t bankVersion);
    int32_t getVersion() const { return version; }
    bool isModified() const { return modified; }
    void setModified() { modified = true; }
    bool isReadOnly() const { return readOnly; }
    void setReadOnly(bool shouldBeReadOnly) { readOnly = shouldBeReadOnly; }
    bool isUnsaved() const { return unsaved; }
    void setUnsaved(bool shouldBeUnsaved) { unsaved = shouldBeUnsaved; }
    bool isCopyable() const { return copyable; }

    // JSON form: "Model", "Name", "Attributes", "Parameters" and, when there is
    // metadata, "Metadata", set as members of out (replacing members of those names).
    void toVariant(Variant& out) const;
    // Reads a JSON form (outside input). Values and saved values both take what
    // is read; a parameter value is clamped to 0..1, and one that is not a finite
    // number is skipped like any other unusable element.
    Result fromVariant(const Variant& json, UnknownEntryListener* listener);

private:
    void readParameters(const Array<Variant>& elements, UnknownEntryListener* listener);

    String model;
    String name;
    RelaxedAtomic<bool> modified = false;
    bool readOnly = false;
    bool unsaved = false;
    bool copyable = true;
    String bank;
    int32_t version = 0;
};

} // namespace Vantor
