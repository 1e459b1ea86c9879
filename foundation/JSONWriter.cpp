#include "foundation/JSON.h"

#include "foundation/NamedVariant.h"
#include "foundation/StringBuilder.h"

#include <cmath>

namespace Vantor
{
namespace
{
String escapeString(const String& text)
{
    static const String backslash("\\"), escapedBackslash("\\\\"), quote("\""), escapedQuote("\\\"");
    return text.replace(backslash, escapedBackslash).replace(quote, escapedQuote);
}

void write(StringBuilder& out, const Variant& value)
{
    switch (value.getType())
    {
        case Variant::Type::Bool:
            out.append(value.getBool() ? "true" : "false");
            return;
        case Variant::Type::Int:
            out.append(String(value.getInt(), "%i"));
            return;
        case Variant::Type::Double:
            // JSON has no spelling for NaN or infinity; "nan" would make the whole text unreadable,
            // so such a value is written as null and reads back as a missing value.
            if (std::isfinite(value.getDouble()))
                out.append(String(value.getDouble(), "%f"));
            else
                out.append("null");
            return;
        case Variant::Type::String:
        {
            const String& text = value.getStringRef();
            if (text.isNull())
                out.append("null");
            else
                out.append("\"").append(escapeString(text)).append("\"");
            return;
        }
        case Variant::Type::Object:
        {
            const NamedVariantArray& members = value.getObjectRef();
            out.append("{ ");
            for (int i = 0; i < members.size(); ++i)
            {
                if (i > 0)
                    out.append(", ");
                const NamedVariant& member = members[i];
                out.append("\"");
                if (!member.getName().isNull())
                    out.append(member.getName());
                out.append("\" : ");
                write(out, member.getValue());
            }
            out.append(" }");
            return;
        }
        case Variant::Type::Array:
        {
            const Array<Variant>& elements = value.getArrayRef();
            out.append("[ ");
            for (int i = 0; i < elements.size(); ++i)
            {
                if (i > 0)
                    out.append(", ");
                write(out, elements[i]);
            }
            out.append(" ]");
            return;
        }
        case Variant::Type::Void:
            break;
    }
    out.append("null");
}
} // namespace

String JSON::toString(const Variant& value)
{
    StringBuilder out;
    write(out, value);
    // Verbatim: every piece is already a String's bytes, and normalising the whole text again
    // could cut it short at a sequence the reader accepted (an overlong NUL), leaving it unreadable.
    return String(out.getData(), 0, out.getNumBytes());
}
} // namespace Vantor
