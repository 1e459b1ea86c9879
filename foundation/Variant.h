#pragma once

#include "foundation/Array.h"
#include "foundation/String.h"

#include <cstdint>

namespace Vantor
{
class NamedVariant;
class NamedVariantArray;

// The tagged value of the JSON model: void, bool, int, double, String, Object (named
// members in order) or Array.
//
// A Variant owns its payload: copying shares a String's buffer and deep-copies Objects and
// Arrays. Accessors read the payload without testing the tag, so callers test the type
// first; a number read from JSON may be int or double. Two void Variants are not equal.
class Variant
{
public:
    enum class Type : int32_t
    {
        Void = 0,
        Bool = 1,
        Int = 2,
        Double = 3,
        String = 4,
        Object = 5,
        Array = 6
    };

    Variant() noexcept {}
    Variant(bool value) noexcept : type(Type::Bool) { payload.boolValue = value; }
    Variant(int value) noexcept : type(Type::Int) { payload.intValue = value; }
    Variant(double value) noexcept : type(Type::Double) { payload.doubleValue = value; }
    Variant(const char* utf8);
    Variant(const String& value);
    Variant(const Vantor::Array<NamedVariant>& members);
    Variant(const Vantor::Array<Variant>& elements);

    // The empty value of a type: false, 0, 0.0, a null String, an Object with no members
    // and no storage, an Array with no elements and capacity 16.
    explicit Variant(Type emptyOfType);

    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    ~Variant();

    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    Variant& operator=(bool value);
    Variant& operator=(int value);
    Variant& operator=(double value);
    Variant& operator=(const char* utf8);
    Variant& operator=(const String& value);
    Variant& operator=(const Vantor::Array<NamedVariant>& members);
    Variant& operator=(const Vantor::Array<Variant>& elements);

    Type getType() const noexcept { return type; }
    bool isVoid() const noexcept { return type == Type::Void; }
    bool isBool() const noexcept { return type == Type::Bool; }
    bool isInt() const noexcept { return type == Type::Int; }
    bool isDouble() const noexcept { return type == Type::Double; }
    bool isNumber() const noexcept { return isInt() || isDouble(); }
    bool isString() const noexcept { return type == Type::String; }
    bool isObject() const noexcept { return type == Type::Object; }
    bool isArray() const noexcept { return type == Type::Array; }

    bool getBool() const noexcept { return payload.boolValue; }
    int getInt() const noexcept { return payload.intValue; }
    double getDouble() const noexcept { return payload.doubleValue; }
    String getString() const { return *payload.stringValue; }

    String& getStringRef() noexcept { return *payload.stringValue; }
    const String& getStringRef() const noexcept { return *payload.stringValue; }
    NamedVariantArray& getObjectRef() noexcept { return *payload.objectValue; }
    const NamedVariantArray& getObjectRef() const noexcept { return *payload.objectValue; }
    Vantor::Array<Variant>& getArrayRef() noexcept { return *payload.arrayValue; }
    const Vantor::Array<Variant>& getArrayRef() const noexcept { return *payload.arrayValue; }

    // Equal tags other than void and equal payloads: doubles numerically, Strings as
    // String equality, Objects member by member in order, Arrays element by element.
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !operator==(other); }

    // The shared void Variant, the answer to every missing member; never modified.
    static const Variant& getNull() noexcept;

private:
    void releasePayload() noexcept;
    void copyPayloadFrom(const Variant& other);

    // All-zero bytes are the void Variant, so arrays can expose zero slots as void values.
    Type type = Type::Void;
    union Payload
    {
        String* stringValue; // first, so that the empty initialiser zeroes all eight bytes
        NamedVariantArray* objectValue;
        Vantor::Array<Variant>* arrayValue;
        bool boolValue;
        int32_t intValue;
        double doubleValue;
    } payload{};
};
} // namespace Vantor

#include "foundation/NamedVariant.h"
