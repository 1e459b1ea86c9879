/*
 * Pins down the JSON dialect that the reader accepts and the exact text that the writer produces.
 * Most reader tests go through one helper that parses into a marked target and hands back the
 * message together with the target written as JSON, so they lean on the writer as well. Table rows
 * fix messages, partial results and escapes, and the later tests feed written text back to the
 * reader to show what survives the round trip. The last test repeats a small round trip under a
 * locale with a decimal comma.
 */
#include "foundation/JSON.h"
#include "foundation/NamedVariant.h"

#include "tests/foundation/StringDecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using Vantor::Array;
using Vantor::JSON;
using Vantor::NamedVariantArray;
using Vantor::String;
using Vantor::Variant;

namespace
{
std::string text(const String& s)
{
    // A null String gets its own marker so that it cannot pass for an empty one in a comparison.
    return s.isNull() ? "<null>" : s.toRawUTF8();
}

std::string written(const Variant& v)
{
    return text(JSON::toString(v));
}

// Outcome of one parse: the result's message and the target written back as JSON, where a target
// that was not replaced reads "untouched" in quotes.
struct Parsed
{
    std::string message;
    std::string target;
};

Parsed parse(const std::string& json)
{
    // The starting value tells a parse that left the target alone from one that set it to null.
    Variant target("untouched");
    const auto result = JSON::parse(String(json.c_str()), target);
    // The code is 0 for failures too, so success has to be read from wasOk(), which must agree
    // with the message being "OK".
    EXPECT_EQ(result.getCode(), 0);
    EXPECT_EQ(result.wasOk(), text(result.getMessage()) == "OK") << json;
    return { text(result.getMessage()), written(target) };
}

Array<Variant> elementsOf(std::initializer_list<Variant> elements)
{
    Array<Variant> result;
    for (const auto& element : elements)
        result.add(element);
    return result;
}

// Builds arrays inside arrays: nested(2, "7") gives [[7]]. The default leaves the innermost array
// empty.
std::string nested(int levels, const char* inner = "")
{
    return std::string(static_cast<std::size_t>(levels), '[') + inner +
           std::string(static_cast<std::size_t>(levels), ']');
}
} // namespace

TEST(JSONReaderTest, ReadsTheDialect)
{
    // The accepted rows show how lenient the reader is. Blank input succeeds with null, text after
    // the root is ignored, and a trailing comma is allowed. Whatever stands between a member name
    // and the next colon is skipped, so {"a","b":2} yields a member a with the value 2. A
    // backslash in a member name is an ordinary character, so the name ends at the first quote. A
    // repeated name keeps its first place but takes the last value.
    struct Case
    {
        const char* json;
        const char* message;
        const char* target; // what the target holds afterwards, written back as JSON
    };
    // How much a failure leaves behind depends on where it happens. A value that cannot be read
    // keeps its container with what came before, so [1, 12abc] leaves [ 1 ]. Broken structure
    // voids the container itself, so [1 x] leaves null. When the bad value sits deeper, the
    // outermost container keeps only its finished elements: {"a":1,"b":[2,x],"c":3} leaves just a.
    // A root that is neither object nor array does not touch the target.
    const Case cases[] = {
        { "  { \"a\" : 1 }", "OK", "{ \"a\" : 1 }" },
        { "{\"a\":1}", "OK", "{ \"a\" : 1 }" },
        { "", "OK", "null" },
        { " \t\r\n\v\f", "OK", "null" },
        { "5", "Not a valid JSON root.", "\"untouched\"" },
        { "\"a\"", "Not a valid JSON root.", "\"untouched\"" },
        { "[1] x", "OK", "[ 1 ]" },
        { "[1,2,]", "OK", "[ 1, 2 ]" },
        { "{\"a\":1,}", "OK", "{ \"a\" : 1 }" },
        { "{\"a\" x :1}", "OK", "{ \"a\" : 1 }" },
        { "{\"a\",\"b\":2}", "OK", "{ \"a\" : 2 }" },
        { "{\"a\":1,\"b\":2,\"a\":3}", "OK", "{ \"a\" : 3, \"b\" : 2 }" },
        { "{\"a\\\":1}", "OK", "{ \"a\\\" : 1 }" },
        { "[true, false, null]", "OK", "[ true, false, null ]" },
        { "[null]", "OK", "[ null ]" },
        { "[[], {}, [[]]]", "OK", "[ [  ], {  }, [ [  ] ] ]" },
        { "[1]", "OK", "[ 1 ]" },
        { "[1.0]", "OK", "[ 1.000000 ]" },
        { "[1e2, 1E2, -1.5e-1]", "OK", "[ 100.000000, 100.000000, -0.150000 ]" },
        { "[+5, -0, 007, -12]", "OK", "[ 5, 0, 7, -12 ]" },
        { "[1.]", "OK", "[ 1.000000 ]" },
        { "[0.0]", "OK", "[ 0 ]" },
        { "[1.2.3]", "Number format not valid: 1.2.3", "[  ]" },
        { "[1, 12abc]", "Number format not valid: 12abc", "[ 1 ]" },
        { "[-]", "Number format not valid: -", "[  ]" },
        { "[1e]", "Number format not valid: 1e", "[  ]" },
        { "[1e999]", "Number format not valid: 1e999", "[  ]" },
        { "[tru]", "Expected end of array character ']'.", "null" },
        { "[nul]", "Expected end of array character ']'.", "null" },
        { "[f]", "Expected end of array character ']'.", "null" },
        { "{", "Unexpected end-of-input in object declaration", "null" },
        { "{\"a\":1,", "Unexpected end-of-input in object declaration", "null" },
        { "[", "Unexpected end-of-input in object declaration.", "null" },
        { "[1,", "Unexpected end-of-input in object declaration.", "null" },
        { "{\"a", "Expected terminating \" char.", "null" },
        { "{\"a\" 1", "Expected ':' char.", "null" },
        { "{\"\":1}", "Expected object member declaration.", "null" },
        { "{x}", "Expected object member declaration.", "null" },
        { "{\"a\":1 x}", "Expected object member declaration.", "null" },
        { "{\"a\":1", "Expected object member declaration.", "null" },
        { "[1 x]", "Expected end of array character ']'.", "null" },
        { "[1", "Expected end of array character ']'.", "null" },
        { "[x]", "Unexpected value.", "[  ]" },
        { "{\"a\":}", "Unexpected value.", "{  }" },
        { "[\"abc", "Expected end of string character '\"'.", "[  ]" },
        { "[\"a\\nb\"]", "Invalid character escaping sequence.", "[  ]" },
        { "[\"a\\/b\"]", "Invalid character escaping sequence.", "[  ]" },
        { "[\"\\u12", "Invalid unicode escaping sequence.", "[  ]" },
        { "{\"a\":1,\"b\":[2,x],\"c\":3}", "Unexpected value.", "{ \"a\" : 1 }" },
        { "[1, {\"a\":[true, \"s\", {\"b\":1.5e}]}]", "Number format not valid: 1.5e", "[ 1 ]" },
    };
    for (const auto& c : cases)
    {
        const Parsed parsed = parse(c.json);
        EXPECT_EQ(parsed.message, c.message) << c.json;
        EXPECT_EQ(parsed.target, c.target) << c.json;
    }
}

TEST(JSONReaderTest, NumbersKeepTheirType)
{
    Variant v;
    // A decimal point decides the type even for a whole value: 1 becomes an int, 1.0 a double.
    ASSERT_TRUE(JSON::parse(String("[1, 1.0, 1e2, 2147483647, 99999999999]"), v).wasOk());
    const auto& elements = v.getArrayRef();
    EXPECT_TRUE(elements[0].isInt());
    EXPECT_TRUE(elements[1].isDouble());
    EXPECT_EQ(elements[2].getDouble(), 100.0);
    EXPECT_EQ(elements[3].getInt(), 2147483647);
    EXPECT_TRUE(elements[4].isInt()); // outside the 32-bit range an int clamps
    EXPECT_EQ(elements[4].getInt(), 2147483647);
}

TEST(JSONReaderTest, StringsAndTheirEscapes)
{
    struct Case
    {
        const char* json;
        const char* value;
    };
    const Case cases[] = {
        { "[\"plain\"]", "plain" },
        { "[\"a\\\"b\"]", "a\"b" },
        { "[\"a\\\\b\"]", "a\\b" },
        { "[\"\\\\\\\"\"]", "\\\"" },
        { "[\"line\nbreak\ttab\"]", "line\nbreak\ttab" },
        { "[\"\\u00e9\\u00E8\"]", "\xC3\xA9\xC3\xA8" },
        { "[\"\\u00e9x\\u00e9\"]", "\xC3\xA9x\xC3\xA9" },
        { "[\"\\u0041\\u0000B\"]", "AB" },
        { "[\"\\uD83C\\uDFB8\"]", "\xED\xA0\xBC\xED\xBE\xB8" },
        { "[\"\\u005c\\u0041\"]", "\\A" },
        { "[\"\xC3\xA9t\xC3\xA9\"]", "\xC3\xA9t\xC3\xA9" },
        { "[\"\xC3\"x\"]", "\xC3\"x" }, // raw text: the lead byte carries the quote after it
        { "[\"\"]", "" },
    };
    for (const auto& c : cases)
    {
        Variant v;
        const auto result = JSON::parse(String(c.json, 0, static_cast<int64_t>(std::strlen(c.json))), v);
        ASSERT_TRUE(result.wasOk()) << c.json << ": " << result.getMessage().toRawUTF8();
        ASSERT_TRUE(v.getArrayRef()[0].isString()) << c.json;
        EXPECT_EQ(text(v.getArrayRef()[0].getStringRef()), c.value) << c.json;
    }
}

TEST(JSONReaderTest, MalformedUnicodeEscapesNeverFail)
{
    const char* texts[] = { "[\"\\u12\", 1]",   "[\"\\uzz\", \"x\"]",    "[\"\\u-001\", 1]",
                            "[\"\\u  41\", 1]", "[\"\\u\\u\\u\", 1, 2]", "[\"\\u005cu005c\", 1]" };
    for (const char* json : texts)
    {
        Variant v;
        EXPECT_TRUE(JSON::parse(String(json), v).wasOk()) << json;
    }
}

TEST(JSONReaderTest, NestingIsLimited)
{
    EXPECT_EQ(parse(nested(JSON::maximumDepth, "7")).message, "OK");

    const std::string message = "Objects and arrays nested deeper than 512 levels.";
    EXPECT_EQ(parse(nested(JSON::maximumDepth + 1)).message, message);
    // A depth this large must be refused by counting levels, since recursing through all of them
    // could exhaust the stack.
    EXPECT_EQ(parse(nested(100000)).message, message);

    // These objects are neither finished nor closed, so getting the depth message shows that the
    // limit is applied on the way down, before the end of the input is reached.
    std::string objects;
    for (int i = 0; i < 1000; ++i)
        objects += "{\"a\":";
    EXPECT_EQ(parse(objects).message, message);

    // The failure voids the level that is too deep; the levels above keep what they read.
    const Parsed shallow = parse("[1, " + nested(JSON::maximumDepth) + "]");
    // The outer array is level one, which pushes the innermost of the nested arrays one level past
    // the limit. The 1 was read before that and stays.
    EXPECT_EQ(shallow.message, message);
    EXPECT_EQ(shallow.target, "[ 1 ]");
}

TEST(JSONWriterTest, WritesOneLineWithFixedSeparators)
{
    NamedVariantArray members;
    members.setValue(String("Name"), "Clean \"1\"");
    members.setValue(String("Values"), elementsOf({ 0.5, 1, true }));
    members.setValue(String("Empty"), Variant(Variant::Type::Object));

    struct Case
    {
        Variant value;
        const char* json;
    };
    // Doubles get six decimals, so 1e-7 shows as 0.000000, but a value equal to zero, negative
    // zero included, is written as a bare 0. NaN and infinity have no JSON form and become null,
    // as does a null String, while an empty one becomes a pair of quotes. Only quotes and
    // backslashes are escaped; a line feed stays raw, which suits the reader, as it refuses a
    // backslash followed by n.
    const Case cases[] = {
        { Variant(), "null" },
        { true, "true" },
        { false, "false" },
        { 7, "7" },
        { -2147483647 - 1, "-2147483648" },
        { 0.0, "0" },
        { -0.0, "0" },
        { 0.1, "0.100000" },
        { 1e-7, "0.000000" },
        { 2.5, "2.500000" },
        { 1e10, "10000000000.000000" },
        { std::nan(""), "null" },
        { -HUGE_VAL, "null" },
        { Variant(Variant::Type::Object), "{  }" },
        { Variant(Variant::Type::Array), "[  ]" },
        { elementsOf({ 1, true }), "[ 1, true ]" },
        { String(), "null" },
        { String(""), "\"\"" },
        { "say \"hi\"", "\"say \\\"hi\\\"\"" },
        { "back\\slash", "\"back\\\\slash\"" },
        { "\\\"", "\"\\\\\\\"\"" },
        { "tab\tline\n\xC3\xA9", "\"tab\tline\n\xC3\xA9\"" },
        { members, "{ \"Name\" : \"Clean \\\"1\\\"\", \"Values\" : [ 0.500000, 1, true ], \"Empty\" : {  } }" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(written(c.value), c.json);
}

TEST(JSONWriterTest, AStringTheReaderAcceptedIsWrittenWhole)
{
    // An overlong NUL passes the validity test and is kept by the reader: writing it must not cut
    // the text short, or a restored state would save back unreadable.
    const char bytes[] = "{ \"Name\" : \"a\xF8\x80\x80\x80\x80"
                         "b\", \"Next\" : 1 }";
    // The size leaves out the terminator of the literal. The literal is split before the b because
    // b is a hex digit and would otherwise be taken into the \x80 escape.
    const String text(bytes, 0, static_cast<int64_t>(sizeof(bytes) - 1));
    Variant parsed;
    ASSERT_TRUE(JSON::parse(text, parsed).wasOk());

    Variant reread;
    EXPECT_TRUE(JSON::parse(JSON::toString(parsed), reread).wasOk());
    EXPECT_TRUE(reread == parsed);
}

TEST(JSONWriterTest, WrittenTextReadsBack)
{
    NamedVariantArray inner;
    inner.setValue(String("Gain"), 0.25);
    inner.setValue(String("Text"), "a \"quoted\" \\ path \xC3\xA9");
    NamedVariantArray root;
    root.setValue(String("Version"), 1500);
    root.setValue(String("Read Only"), false);
    root.setValue(String("Inner"), inner);
    root.setValue(String("List"), elementsOf({ -3, 1.5, String(""), Variant(Variant::Type::Array) }));
    root.setValue(String("Zero"), 0.0);
    const Variant original(root);

    Variant reread;
    ASSERT_TRUE(JSON::parse(JSON::toString(original), reread).wasOk());
    // Equal text does not prove equal types, since int 0 and double 0.0 are both written as 0. The
    // comparison with the adjusted copy below covers the types.
    EXPECT_EQ(written(reread), written(original));

    // A double equal to 0 comes back as int 0; everything else survives with its type.
    Variant expected(original);
    expected.getObjectRef().setValue(String("Zero"), 0);
    EXPECT_EQ(reread, expected);
    EXPECT_TRUE(reread.getObjectRef().getValue(String("Zero")).isInt());
}

TEST(JSONTest, DecimalCommaLocaleChangesNeitherReadingNorWriting)
{
    // Must stay alive for the whole test. Under such a locale the C library's number functions
    // expect and print a comma, so 0.75 could be read as 0 or written as 0,750000.
    const DecimalCommaLocale locale;
    if (!locale.isActive())
        GTEST_SKIP() << "no decimal-comma locale could be installed or made";

    Variant v;
    ASSERT_TRUE(JSON::parse(String("[0.75, 1e-1]"), v).wasOk());
    EXPECT_EQ(v.getArrayRef()[0].getDouble(), 0.75);
    EXPECT_EQ(written(v), "[ 0.750000, 0.100000 ]");
}
