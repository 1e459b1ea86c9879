#pragma once

#include "foundation/Result.h"
#include "foundation/String.h"
#include "foundation/Variant.h"

namespace Vantor
{
// JSON text to Variant and back, in the system's own dialect.
//
// Reading: the root is an object or an array (or the text holds only white space, which
// gives void); text after the root is ignored; a comma before '}' or ']' is accepted;
// member names are raw bytes without escapes and must not be empty; anything between a
// name and its colon is skipped; strings accept only the escapes \" \\ and \uXXXX and take
// control characters raw; a number is any token starting with a sign or digit that reads
// whole as a decimal number (int unless it holds '.', 'e' or 'E'); true, false and null are
// recognised by their first letter; a repeated name keeps its first position and its last
// value. Objects and arrays nest at most maximumDepth levels.
//
// Writing: one line with the separators "{ ", " : ", ", ", " }", "[ ", " ]"; doubles with
// six decimals ("0" for zero); only backslashes and double quotes escaped; member names
// written as they are.
class JSON
{
public:
    // Objects with a JSON form.
    class Convertible
    {
    public:
        virtual ~Convertible() = default;

        // Fills out with the object's JSON form.
        virtual void toVariant(Variant& out) const = 0;

        // Reads the object from its JSON form.
        virtual Result fromVariant(const Variant& json) = 0;
    };

    static constexpr int maximumDepth = 512;

    // Parses text (not null) into target. On failure the value at the level where the
    // error was found is void and enclosing objects and arrays keep what they completed
    // before it.
    static Result parse(const String& text, Variant& target);

    static String toString(const Variant& value);
};
} // namespace Vantor
