#pragma once

#include "foundation/Array.h"
#include "foundation/HashMap.h"
#include "foundation/OwnedPointersSet.h"
#include "foundation/String.h"
#include "foundation/Variant.h"
#include "framework/ParameterRange.h"
#include "framework/RelaxedAtomic.h"

#include <cstdint>

namespace Vantor
{

// An ordered set of normalised parameters and a map of metadata values, each
// with a current and a saved value. The base of Program.
//
// By-name operations compare names exactly and do nothing for an unknown
// name; by-index operations do nothing (or answer a neutral value) for an
// index outside the parameters. Not synchronised: one thread at a time.
class ParametricComponent
{
public:
    // Flag bits of parameters and metadata; they are only ever added.
    enum Flags : uint64_t
    {
        NotStored = 2, // left out of the JSON form
        Locked = 4     // a programmable component refuses to change it
    };

    struct Parameter
    {
        String name;
        RelaxedAtomic<float> value = 0.0f;
        RelaxedAtomic<float> savedValue = 0.0f;
        ParameterRange range;
        String unit;
        Array<String> labels;
        uint64_t flags = 0;
    };

    struct Metadata
    {
        String name;
        Variant value;
        Variant savedValue;
        uint64_t flags = 0;
    };

    using MetadataMap = HashMap<String, Metadata, DefaultHashGenerator>;

    // count placeholders "Parameter 0", "Parameter 1", ... holding defaultValue, range 0 to 1.
    ParametricComponent(int count, float defaultValue);
    ParametricComponent(const ParametricComponent& other);
    ParametricComponent& operator=(const ParametricComponent&) = delete;
    virtual ~ParametricComponent();

    virtual void setParameterValue(const String& name, float value);
    virtual void setParameterValue(int index, float value);
    virtual void setParameterSavedValue(const String& name, float value);
    virtual void setParameterSavedValue(int index, float value);
    virtual void setParameterRange(const String& name, const ParameterRange& range);
    virtual void setParameterRange(int index, const ParameterRange& range);
    // 1 at or above the range's max, 0 at or below its min, else the inverse curve.
    virtual void setParameterPlainValue(const String& name, float plainValue);
    virtual void setParameterPlainValue(int index, float plainValue);
    virtual void setParameterFlags(const String& name, uint64_t flags);
    virtual void setParameterFlags(int index, uint64_t flags);
    virtual void setMetadata(const String& key, const Variant& value);
    virtual void setSavedMetadata(const String& key, const Variant& value);
    virtual void setMetadataFlags(const String& key, uint64_t flags);
    // Every value back to its saved value; with notify each is then set again
    // through the virtual setters, so an overriding class sees it.
    virtual void revert(bool notify);
    // Every saved value becomes the current value.
    virtual void commit();

    int getNumParameters() const { return parameters.size(); }
    // The record at the index; an empty record for an index outside the parameters.
    const Parameter& getParameter(int index) const;
    int indexOfParameter(const String& name) const;
    // 0 for an index outside the parameters.
    float getParameterValue(int index) const;
    // Null for a key that was never defined.
    const Metadata* getMetadataRecord(const String& key) const;
    // The current value; the shared void Variant for a key that was never defined.
    const Variant& getMetadata(const String& key) const;
    const Variant& getMetadataValue(const String& key) const { return getMetadata(key); }
    const MetadataMap& getMetadataMap() const { return metadata; }

protected:
    Parameter* findParameter(int index) const;
    Parameter* findParameter(const String& name) const;
    Metadata* findMetadata(const String& key);

    // Replaces every record by a deep copy of other's.
    void copyRecordsFrom(const ParametricComponent& other);
    // Replaces the parameter at index (or appends at index == count) keeping the order.
    void replaceParameter(int index, Parameter* parameter);
    void addMetadata(const String& key, const Variant& defaultValue);

private:
    OwnedPointersSet<Parameter> parameters;
    MetadataMap metadata;
};

} // namespace Vantor
