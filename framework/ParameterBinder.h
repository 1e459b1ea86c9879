#pragma once

#include "foundation/HashMap.h"
#include "foundation/String.h"

namespace Vantor
{

// The two-way table between a processor's global parameter indices and metadata keys and one
// unit's own. A subclass fills it in its constructor; afterwards it is only read, so lookups
// from any thread need no lock.
//
// A pair is entered in both directions; when two pairs share an index (or a key) on one side,
// the later replaces the earlier in that direction only.
class ParameterBinder
{
public:
    ParameterBinder();
    virtual ~ParameterBinder();

    virtual int getUnitIndex(int globalIndex, int fallback) const;
    // -1 when the index is not bound.
    virtual int getUnitIndex(int globalIndex) const;
    virtual int getGlobalIndex(int unitIndex, int fallback) const;
    // -1 when the index is not bound.
    virtual int getGlobalIndex(int unitIndex) const;
    virtual bool isBound(int globalIndex) const;
    virtual bool isUnitIndexBound(int unitIndex) const;

    // The key results refer to the stored key or to the fallback argument; copy them to keep them.
    virtual const String& getUnitKey(const String& globalKey, const String& fallback) const;
    // The null String when the key is not bound.
    virtual const String& getUnitKey(const String& globalKey) const;
    virtual const String& getGlobalKey(const String& unitKey, const String& fallback) const;
    // The null String when the key is not bound.
    virtual const String& getGlobalKey(const String& unitKey) const;
    virtual bool isKeyBound(const String& globalKey) const;
    virtual bool isUnitKeyBound(const String& unitKey) const;

    virtual void bind(int globalIndex, int unitIndex);
    // Removes each side only where it is present.
    virtual void unbind(int globalIndex, int unitIndex);
    virtual int getNumBoundIndices() const;

    virtual void bindKey(const String& globalKey, const String& unitKey);
    // Removes each side only where it is present; true when the unit key was there.
    virtual bool unbindKey(const String& globalKey, const String& unitKey);
    virtual int getNumBoundKeys() const;

private:
    using IndexMap = HashMap<int, int, DefaultHashGenerator>;
    using KeyMap = HashMap<String, String, DefaultHashGenerator>;

    IndexMap globalToUnit{ 16, 0.75f };
    IndexMap unitToGlobal{ 16, 0.75f };
    KeyMap globalKeyToUnitKey{ 16, 0.75f };
    KeyMap unitKeyToGlobalKey{ 16, 0.75f };
};

} // namespace Vantor
