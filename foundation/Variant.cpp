/*
 * Implements the ownership behind the tagged value: strings, objects and arrays live on the heap
 * and belong to exactly one Variant, while bool, int and double sit in the union itself. The tag
 * decides what releasePayload deletes, so tag and payload have to change together. Copies go
 * through copyPayloadFrom, and moves hand over the pointer and leave the source void. The named
 * array at the end looks members up by name and falls back on the shared void value.
 */
#include "foundation/Variant.h"

#include <utility>

namespace Vantor
{
Variant::Variant(const char* utf8) : type(Type::String)
{
    payload.stringValue = new String(utf8);
}

Variant::Variant(const String& value) : type(Type::String)
{
    payload.stringValue = new String(value);
}

Variant::Variant(const Vantor::Array<NamedVariant>& members) : type(Type::Object)
{
    payload.objectValue = new NamedVariantArray(members);
}

Variant::Variant(const Vantor::Array<Variant>& elements) : type(Type::Array)
{
    payload.arrayValue = new Vantor::Array<Variant>(elements);
}

// The heap types get a real, empty object rather than a null pointer, because the reference
// accessors and releasePayload's counterpart copyPayloadFrom dereference the pointer without a
// test. Void keeps the zeroed payload.
Variant::Variant(Type emptyOfType) : type(emptyOfType)
{
    switch (type)
    {
        case Type::Bool:
            payload.boolValue = false;
            break;
        case Type::Int:
            payload.intValue = 0;
            break;
        case Type::Double:
            payload.doubleValue = 0.0;
            break;
        case Type::String:
            payload.stringValue = new String();
            break;
        case Type::Object:
            payload.objectValue = new NamedVariantArray();
            break;
        case Type::Array:
            payload.arrayValue = new Vantor::Array<Variant>(16);
            break;
        case Type::Void:
            break;
    }
}

Variant::Variant(const Variant& other)
{
    copyPayloadFrom(other);
}

// Both Variants hold the same pointer for a moment; making other void leaves its destructor
// nothing to delete.
Variant::Variant(Variant&& other) noexcept : type(other.type), payload(other.payload)
{
    other.type = Type::Void;
    other.payload = Payload{};
}

Variant::~Variant()
{
    releasePayload();
}

void Variant::releasePayload() noexcept
{
    switch (type)
    {
        case Type::String:
            delete payload.stringValue;
            break;
        case Type::Object:
            delete payload.objectValue;
            break;
        case Type::Array:
            delete payload.arrayValue;
            break;
        default:
            break;
    }
    // Back to void, so a second release deletes nothing and the caller may set a new tag and
    // payload.
    type = Type::Void;
    payload = Payload{};
}

// Overwrites the payload without releasing it, so it may only run on a Variant that owns nothing,
// as in the copy constructor.
void Variant::copyPayloadFrom(const Variant& other)
{
    switch (other.type)
    {
        case Type::String:
            payload.stringValue = new String(*other.payload.stringValue);
            break;
        case Type::Object:
            payload.objectValue = new NamedVariantArray(*other.payload.objectValue);
            break;
        case Type::Array:
            payload.arrayValue = new Vantor::Array<Variant>(*other.payload.arrayValue);
            break;
        default:
            payload = other.payload;
            break;
    }
    // The tag is set last: if an allocation above throws, this Variant is still void.
    type = other.type;
}

Variant& Variant::operator=(const Variant& other)
{
    if (this != &other)
    {
        // Copied first: other may live inside this Variant's own payload.
        Variant copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept
{
    if (this != &other)
    {
        // Taken first: other may live inside this Variant's own payload.
        const Type otherType = other.type;
        const Payload otherPayload = other.payload;
        other.type = Type::Void;
        other.payload = Payload{};
        releasePayload();
        type = otherType;
        payload = otherPayload;
    }
    return *this;
}

Variant& Variant::operator=(bool value)
{
    // Between two bools there is nothing on the heap to free, so the release is needed only when
    // the type changes. The int and double assignments work likewise.
    if (type != Type::Bool)
        releasePayload();
    type = Type::Bool;
    payload.boolValue = value;
    return *this;
}

Variant& Variant::operator=(int value)
{
    if (type != Type::Int)
        releasePayload();
    type = Type::Int;
    payload.intValue = value;
    return *this;
}

Variant& Variant::operator=(double value)
{
    if (type != Type::Double)
        releasePayload();
    type = Type::Double;
    payload.doubleValue = value;
    return *this;
}

Variant& Variant::operator=(const char* utf8)
{
    return operator=(String(utf8));
}

Variant& Variant::operator=(const String& value)
{
    // A Variant that already holds a String keeps that object and changes its content, so
    // references from getStringRef stay valid; any other type gets a new object.
    if (type == Type::String)
    {
        *payload.stringValue = value;
    }
    else
    {
        // Allocated before the release because value may be a String inside the Object or Array
        // about to be deleted, and so that a failed allocation leaves the old value in place.
        auto* held = new String(value);
        releasePayload();
        type = Type::String;
        payload.stringValue = held;
    }
    return *this;
}

Variant& Variant::operator=(const Vantor::Array<NamedVariant>& members)
{
    if (type == Type::Object)
    {
        // The cast selects the assignment of the plain array type, which accepts members as it is.
        static_cast<Vantor::Array<NamedVariant>&>(*payload.objectValue) = members;
    }
    else
    {
        // The same order as for strings: members may sit somewhere inside the payload that the
        // next line frees.
        auto* held = new NamedVariantArray(members);
        releasePayload();
        type = Type::Object;
        payload.objectValue = held;
    }
    return *this;
}

Variant& Variant::operator=(const Vantor::Array<Variant>& elements)
{
    if (type == Type::Array)
    {
        *payload.arrayValue = elements;
    }
    else
    {
        auto* held = new Vantor::Array<Variant>(elements);
        releasePayload();
        type = Type::Array;
        payload.arrayValue = held;
    }
    return *this;
}

bool Variant::operator==(const Variant& other) const
{
    // Numbers are not converted, so int 1 and double 1.0 are unequal.
    if (type != other.type)
        return false;

    switch (type)
    {
        case Type::Bool:
            return payload.boolValue == other.payload.boolValue;
        case Type::Int:
            return payload.intValue == other.payload.intValue;
        case Type::Double:
            return payload.doubleValue == other.payload.doubleValue;
        case Type::String:
            return *payload.stringValue == *other.payload.stringValue;
        case Type::Object:
            // An Object compared with itself is equal by its pointer, without a look at its
            // members; otherwise one that held a void or NaN member would differ from itself.
            return payload.objectValue == other.payload.objectValue ||
                   payload.objectValue->equals(*other.payload.objectValue);
        case Type::Array:
            return payload.arrayValue->equals(*other.payload.arrayValue);
        case Type::Void:
            break;
    }
    return false;
}

const Variant& Variant::getNull() noexcept
{
    // Built on the first call and shared from then on, so callers can hold the reference without
    // owning anything.
    static const Variant null;
    return null;
}

// A linear search, so of several members with one name the first is found, and the lookups and
// setValue below act on that one.
int NamedVariantArray::indexOfName(const String& name) const
{
    for (int i = 0; i < size(); ++i)
        if ((*this)[i].getName() == name)
            return i;
    return -1;
}

bool NamedVariantArray::hasName(const String& name) const
{
    return indexOfName(name) >= 0;
}

// A missing member and a member that holds void give the same answer; hasName tells them apart.
const Variant& NamedVariantArray::getValue(const String& name) const
{
    const int index = indexOfName(name);
    return index >= 0 ? (*this)[index].getValue() : Variant::getNull();
}

// A replaced value keeps its member's place in the order, and a new name goes to the end.
void NamedVariantArray::setValue(const String& name, const Variant& value)
{
    const int index = indexOfName(name);
    if (index >= 0)
        (*this)[index].getValue() = value;
    else
        insertLast(NamedVariant(name, value));
}
} // namespace Vantor
