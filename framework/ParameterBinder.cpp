/*
 * Translates parameter indices and metadata keys between a processor's global side and one unit's
 * side, using four hash maps, one per direction for indices and for keys. bind and bindKey write
 * both directions of a pair, and each lookup then reads just the map of its own direction. A miss
 * gives the caller's fallback, -1 or the null String. The index maps and the key maps are
 * independent, so binding an index binds no key.
 */
#include "framework/ParameterBinder.h"

namespace Vantor
{

namespace
{

// The result is a reference that may be the fallback itself, so the fallback has to outlive the
// caller's use of it. That is why getUnitIndex and getGlobalIndex pass the constant notBound and
// not a literal -1, which would be a temporary.
template <typename Map, typename Value>
const Value& lookUp(const Map& map, const Value& key, const Value& fallback)
{
    return map.containsKey(key) ? map.get(key) : fallback;
}

const int notBound = -1;

} // namespace

ParameterBinder::ParameterBinder() = default;

ParameterBinder::~ParameterBinder() = default;

int ParameterBinder::getUnitIndex(int globalIndex, int fallback) const
{
    return isBound(globalIndex) ? globalToUnit.get(globalIndex) : fallback;
}

int ParameterBinder::getUnitIndex(int globalIndex) const
{
    return lookUp(globalToUnit, globalIndex, notBound);
}

int ParameterBinder::getGlobalIndex(int unitIndex, int fallback) const
{
    return isUnitIndexBound(unitIndex) ? unitToGlobal.get(unitIndex) : fallback;
}

int ParameterBinder::getGlobalIndex(int unitIndex) const
{
    return lookUp(unitToGlobal, unitIndex, notBound);
}

bool ParameterBinder::isBound(int globalIndex) const
{
    return globalToUnit.containsKey(globalIndex);
}

bool ParameterBinder::isUnitIndexBound(int unitIndex) const
{
    return unitToGlobal.containsKey(unitIndex);
}

const String& ParameterBinder::getUnitKey(const String& globalKey, const String& fallback) const
{
    return isKeyBound(globalKey) ? globalKeyToUnitKey.get(globalKey) : fallback;
}

const String& ParameterBinder::getUnitKey(const String& globalKey) const
{
    return lookUp(globalKeyToUnitKey, globalKey, String::getNull());
}

const String& ParameterBinder::getGlobalKey(const String& unitKey, const String& fallback) const
{
    return isUnitKeyBound(unitKey) ? unitKeyToGlobalKey.get(unitKey) : fallback;
}

const String& ParameterBinder::getGlobalKey(const String& unitKey) const
{
    return lookUp(unitKeyToGlobalKey, unitKey, String::getNull());
}

bool ParameterBinder::isKeyBound(const String& globalKey) const
{
    return globalKeyToUnitKey.containsKey(globalKey);
}

bool ParameterBinder::isUnitKeyBound(const String& unitKey) const
{
    return unitKeyToGlobalKey.containsKey(unitKey);
}

void ParameterBinder::bind(int globalIndex, int unitIndex)
{
    // After bind(3, 0) and bind(5, 0), globals 3 and 5 both lead to unit index 0, while unit index
    // 0 leads back to 5 only.
    globalToUnit.set(globalIndex, unitIndex);
    unitToGlobal.set(unitIndex, globalIndex);
}

void ParameterBinder::unbind(int globalIndex, int unitIndex)
{
    // Each side is removed by its own argument, with no test that the two belong together, so pass
    // the pair as it was bound.
    globalToUnit.remove(globalIndex);
    unitToGlobal.remove(unitIndex);
}

int ParameterBinder::getNumBoundIndices() const
{
    // Counts the global side: two globals bound to one unit index count as 2.
    return globalToUnit.size();
}

void ParameterBinder::bindKey(const String& globalKey, const String& unitKey)
{
    globalKeyToUnitKey.set(globalKey, unitKey);
    unitKeyToGlobalKey.set(unitKey, globalKey);
}

bool ParameterBinder::unbindKey(const String& globalKey, const String& unitKey)
{
    globalKeyToUnitKey.remove(globalKey);
    return unitKeyToGlobalKey.remove(unitKey);
}

int ParameterBinder::getNumBoundKeys() const
{
    return globalKeyToUnitKey.size();
}

} // namespace Vantor
