/*
 * Turns JSON text into a Variant tree by recursive descent over raw bytes. JSON::parse hands the
 * text to a Reader, whose single cursor moves forward as parseRoot, parseContainer, parseObject,
 * parseArray and parseValue call one another. On success each of them leaves the cursor just past
 * what it read, and the caller then checks the separator. The scans rely on the zero byte that
 * ends the text, so that byte stops every loop. Errors travel back up as a failed Result.
 */
#include "foundation/JSON.h"

#include "foundation/NamedVariant.h"
#include "foundation/NumberText.h"
#include "foundation/Utf.h"

#include <cstring>

namespace Vantor
{
namespace
{
// Space, tab, line feed, vertical tab, form feed and carriage return. Bytes of 0x80 and above fail
// the test whether char is signed or not.
bool isWhiteSpace(char c) noexcept
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// Zero counts as a terminator so that the scan in parseNumber cannot run past the text.
bool isNumberTerminator(char c) noexcept
{
    return c == 0 || isWhiteSpace(c) || c == ',' || c == '}' || c == ']';
}

Result failure(const char* message)
{
    return Result(false, String(message), 0);
}

// A hexadecimal integer as a stream reads one (white space, sign, an optional 0x prefix,
// hex digits); 0 when there are no digits.
int64_t readHexadecimal(const char* text) noexcept
{
    const char* p = text;
    while (isWhiteSpace(*p))
        ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    // The prefix is passed over so that its 'x' does not end the digits: "0x1F" gives 1 * 16 + 15
    // = 31.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;

    // The caller passes at most four characters, far too few to overflow 64 bits.
    int64_t value = 0;
    for (;; ++p)
    {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            break;
        value = value * 16 + digit;
    }
    return negative ? -value : value;
}

// Each distinct \u escape is decoded once and replaced wherever it occurs. Every round
// replaces at least two code points by at most one, so the loop ends.
String decodeUnicodeEscapes(const String& text)
{
    static const String escapeStart("\\u");
    String working = text;
    for (int64_t at = working.indexOf(escapeStart); at >= 0; at = working.indexOf(escapeStart))
    {
        const int64_t end = at + 6 < working.length() ? at + 6 : working.length();
        const String escape = working.substring(at, end);
        const String digits = escape.substring(2);
        const auto value = static_cast<uint32_t>(readHexadecimal(digits.toRawUTF8()));
        working = working.replace(escape, String::fromCodePoint(value));
    }
    return working;
}

// Undoes the writer's two replacements in the opposite order, quotes before backslashes: \\\"
// first becomes \\" and then \".
String unescapeString(const String& raw)
{
    static const String escapedQuote("\\\""), quote("\""), escapedBackslash("\\\\"), backslash("\\");
    return decodeUnicodeEscapes(raw).replace(escapedQuote, quote).replace(escapedBackslash, backslash);
}

class Reader
{
public:
    Reader(const char* text, const char* textEnd) : cursor(text), end(textEnd) {}

    Result parseRoot(Variant& target)
    {
        skipWhiteSpace();
        // Text that is empty or only white space is a success with a void value, not an error.
        if (*cursor == 0)
        {
            target = Variant();
            return Result::ok();
        }
        if (*cursor == '{' || *cursor == '[')
            return parseContainer(target, 0);
        return failure("Not a valid JSON root.");
    }

private:
    void skipWhiteSpace() noexcept
    {
        while (isWhiteSpace(*cursor))
            ++cursor;
    }

    // With the cursor on '{' or '['.
    Result parseContainer(Variant& target, int depth)
    {
        const bool isObject = *cursor == '{';
        ++cursor;
        // The root container arrives with depth 0, so exactly maximumDepth levels are accepted and
        // the next one fails. This check bounds the recursion, and with it the stack, for deeply
        // nested input.
        if (depth >= JSON::maximumDepth)
        {
            target = Variant();
            return Result(false, String("Objects and arrays nested deeper than ") + JSON::maximumDepth + " levels.", 0);
        }
        return isObject ? parseObject(target, depth + 1) : parseArray(target, depth + 1);
    }

    Result parseObject(Variant& target, int depth)
    {
        target = Variant(Variant::Type::Object);
        for (;;)
        {
            skipWhiteSpace();
            if (*cursor == 0)
                return fail(target, "Unexpected end-of-input in object declaration");
            // This test also runs after a comma, so {"a" : 1, } is accepted as an object with one
            // member.
            if (*cursor == '}')
            {
                ++cursor;
                return Result::ok();
            }
            if (*cursor != '"')
                return fail(target, "Expected object member declaration.");

            const char* nameStart = ++cursor;
            const char* nameEnd = std::strchr(nameStart, '"');
            if (nameEnd == nullptr)
                return fail(target, "Expected terminating \" char.");
            if (nameEnd == nameStart)
                return fail(target, "Expected object member declaration.");
            // The name is taken byte for byte up to the next quote, without unescaping;
            // JSON::toString likewise writes names as they are.
            const String name(nameStart, 0, nameEnd - nameStart);
            cursor = nameEnd + 1;

            const char* colon = std::strchr(cursor, ':');
            if (colon == nullptr)
                return fail(target, "Expected ':' char.");
            cursor = colon + 1;

            Variant value;
            // When a nested value fails, its Result is passed up and target keeps the members read
            // before it; callers must go by the Result, not by the target.
            const Result result = parseValue(value, depth);
            if (result.failed())
                return result;
            // A repeated name overwrites the earlier value and keeps the earlier place, so {"a" :
            // 1, "b" : 2, "a" : 3} yields a = 3, then b = 2.
            target.getObjectRef().setValue(name, value);

            skipWhiteSpace();
            const char separator = *cursor;
            if (separator == '}')
            {
                ++cursor;
                return Result::ok();
            }
            if (separator != ',')
                return fail(target, "Expected object member declaration.");
            ++cursor;
        }
    }

    Result parseArray(Variant& target, int depth)
    {
        target = Variant(Variant::Type::Array);
        for (;;)
        {
            skipWhiteSpace();
            if (*cursor == 0)
                return fail(target, "Unexpected end-of-input in object declaration.");
            if (*cursor == ']')
            {
                ++cursor;
                return Result::ok();
            }

            Variant element;
            const Result result = parseValue(element, depth);
            if (result.failed())
                return result;
            target.getArrayRef().add(element);

            skipWhiteSpace();
            const char separator = *cursor;
            if (separator == ']')
            {
                ++cursor;
                return Result::ok();
            }
            if (separator != ',')
                return fail(target, "Expected end of array character ']'.");
            ++cursor;
        }
    }

    // Picks the parser from the first character alone. The depth is handed on unchanged because
    // parseContainer does the counting.
    Result parseValue(Variant& target, int depth)
    {
        skipWhiteSpace();
        const char c = *cursor;
        switch (c)
        {
            case '"':
                ++cursor;
                return parseString(target);
            case '{':
            case '[':
                return parseContainer(target, depth);
            case 'f':
                return parseLiteral(target, false, "alse");
            case 't':
                return parseLiteral(target, true, "rue");
            case 'n':
                return parseLiteral(target, Variant(), "ull");
            default:
                break;
        }
        if (c == '+' || c == '-' || (c >= '0' && c <= '9'))
            return parseNumber(target);
        return fail(target, "Unexpected value.");
    }

    // The value is given by the first letter; the cursor passes the word only when it is whole.
    Result parseLiteral(Variant& target, const Variant& value, const char* rest)
    {
        target = value;
        const std::size_t restLength = std::strlen(rest);
        // A partial word still returns success but leaves the cursor on its first letter, and the
        // caller's separator check rejects it: in [nul] parseArray finds 'n' where it wants ',' or
        // ']'.
        if (std::strncmp(cursor + 1, rest, restLength) == 0)
            cursor += restLength + 1;
        return Result::ok();
    }

    // With the cursor after the opening quote. The scan walks code points, so a lead byte
    // takes the bytes after it along, quotes and backslashes included.
    Result parseString(Variant& target)
    {
        bool escaped = false, hasEscapes = false;
        for (const char* p = cursor;; p = Utf::nextCodePoint(p))
        {
            const char c = *p;
            if (c == 0)
                return fail(target, "Expected end of string character '\"'.");
            if (escaped)
            {
                // Only the number of bytes is checked here, not that they are hexadecimal digits.
                if (c == 'u' && end - (p + 1) < 4)
                    return fail(target, "Invalid unicode escaping sequence.");
                if (c != '"' && c != '\\' && c != 'u')
                    return fail(target, "Invalid character escaping sequence.");
                escaped = false;
            }
            else if (c == '\\')
            {
                escaped = hasEscapes = true;
            }
            else if (c == '"')
            {
                const String raw(cursor, 0, p - cursor);
                cursor = p + 1;
                // The replacements are skipped for a string in which no backslash was seen.
                target = hasEscapes ? unescapeString(raw) : raw;
                return Result::ok();
            }
        }
    }

    Result parseNumber(Variant& target)
    {
        // parseValue has already found a sign or a digit at the cursor, so the scan starts one
        // further on.
        const char* tokenEnd = cursor + 1;
        while (!isNumberTerminator(*tokenEnd))
            ++tokenEnd;
        const String token(cursor, 0, tokenEnd - cursor);

        const NumberText::DoubleParse read = NumberText::parseDouble(token.toRawUTF8());
        // The whole token must convert: "12abc" is five bytes of which two are consumed, so it is
        // refused rather than read as 12.
        if (!read.ok || read.consumed != static_cast<std::size_t>(tokenEnd - cursor))
        {
            target = Variant();
            return Result(false, String("Number format not valid: ").concat(token), 0);
        }

        // The spelling decides the type: "12" becomes an integer, "12.0" and "1e3" become doubles.
        // The writer's "%f" puts a point in every finite double, so doubles read back as doubles.
        if (std::strpbrk(token.toRawUTF8(), ".eE") != nullptr)
            target = token.getDoubleValue();
        else
            target = token.getIntValue();
        cursor = tokenEnd;
        return Result::ok();
    }

    // Clears target before reporting, so a container that fails on its own syntax does not hand
    // back the members it had gathered.
    static Result fail(Variant& target, const char* message)
    {
        target = Variant();
        return failure(message);
    }

    const char* cursor;
    const char* end;
};
} // namespace

Result JSON::parse(const String& text, Variant& target)
{
    const char* bytes = text.toRawUTF8();
    return Reader(bytes, bytes + text.getNumBytes(false)).parseRoot(target);
}
} // namespace Vantor
