#pragma once

#include "foundation/Array.h"
#include "foundation/String.h"
#include "foundation/Variant.h"

namespace Vantor
{
// One member of an object: a name and its value. Equal when both names are non-null and
// equal and the values are equal.
class NamedVariant
{
public:
    NamedVariant() = default;
    NamedVariant(const String& name, const Variant& value) : name(name), value(value) {}

    const String& getName() const noexcept { return name; }
    Variant& getValue() noexcept { return value; }
    const Variant& getValue() const noexcept { return value; }

    bool operator==(const NamedVariant& other) const { return name == other.name && value == other.value; }
    bool operator!=(const NamedVariant& other) const { return !operator==(other); }

private:
    String name;
    Variant value;
};

// The members of an object value, in insertion order. Lookups scan in order and the first
// member with an equal name wins (a null name never matches).
class NamedVariantArray : public Array<NamedVariant>
{
public:
    // An empty member list without storage.
    NamedVariantArray() noexcept : Array<NamedVariant>(0) {}

    // A copy with the source's capacity.
    NamedVariantArray(const Array<NamedVariant>& members) : Array<NamedVariant>(members) {}

    bool hasName(const String& name) const;

    // The value of the first member with that name, or the shared void Variant.
    const Variant& getValue(const String& name) const;

    // Assigns the value of the first member with that name, or appends a new member.
    void setValue(const String& name, const Variant& value);

    NamedVariant& getReference(int index) noexcept { return (*this)[index]; }
    const NamedVariant& getReference(int index) const noexcept { return (*this)[index]; }

private:
    int indexOfName(const String& name) const;
};
} // namespace Vantor
