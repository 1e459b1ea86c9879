/*
 * Pins down the exact bytes, lengths and buffer sharing that String gives through its public
 * calls. Text enters through a constructor or factory, passes through one operation, and usually
 * comes back through bytesOf for comparison. Many tests walk a table of cases and add the input to
 * the failure message. Lengths and indexes count code points while expected texts are spelled as
 * UTF-8 bytes, so the two differ once a text leaves ASCII. Where an operation changes nothing, raw
 * pointers are compared, so an equal text in a new buffer would fail.
 */
#include "foundation/String.h"

#include "tests/foundation/StringDecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using Vantor::String;

namespace
{
// Null needs its own branch because its raw pointer is nullptr, from which a std::string must not
// be built. The marker also keeps null apart from empty in comparisons.
std::string bytesOf(const String& s)
{
    return s.isNull() ? std::string("<null>") : std::string(s.toRawUTF8());
}

// Goes through the byte range constructor, which copies verbatim. The one-argument constructor
// would normalise malformed bytes before a test could use them.
String raw(const std::string& bytes)
{
    return String(bytes.c_str(), 0, static_cast<int64_t>(bytes.size()));
}
} // namespace

TEST(StringTest, NullAndEmptyDiffer)
{
    const String null;
    const String empty("");
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(null.isNullOrEmpty());
    EXPECT_EQ(null.toRawUTF8(), nullptr);
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.isEmpty());
    // The argument true counts the terminator, so an empty text still takes one byte.
    EXPECT_EQ(empty.getNumBytes(true), 1);

    // Null equals nothing, not even another null, and the same holds when case is ignored. Code
    // that looks for null has to call isNull(), since a comparison with String() is false.
    EXPECT_FALSE(null == String());
    EXPECT_TRUE(null != String());
    EXPECT_TRUE(empty == String(""));
    EXPECT_FALSE(null == empty);
    EXPECT_FALSE(null.equalsIgnoreCase(null));
    EXPECT_TRUE(String::getNull().isNull());
    EXPECT_TRUE(String::getEmpty().isEmpty() && !String::getEmpty().isNull());
}

TEST(StringTest, CopiesShareTheBufferAndSurviveTheOriginal)
{
    String copy;
    {
        const String original("shared text");
        copy = original;
        EXPECT_EQ(copy.toRawUTF8(), original.toRawUTF8());
        // Self-assignment must not lose a reference: copy is read again after original has gone,
        // when it is the one holder left.
        copy = copy;
        EXPECT_EQ(copy.toRawUTF8(), original.toRawUTF8());
    }
    EXPECT_EQ(bytesOf(copy), "shared text");

    String moved(std::move(copy));
    // A move hands over the buffer and leaves the source null, not empty.
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(bytesOf(moved), "shared text");
}

// Each pass takes two references to one buffer and drops them again, on four threads at once. If
// an update of the count were lost, it could reach zero early and free the text while shared still
// points to it.
TEST(StringTest, CopiesOnManyThreadsKeepTheCountRight)
{
    const String shared("text copied on many threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&shared]
            {
                for (int i = 0; i < 20000; ++i)
                {
                    String copy(shared);
                    String other;
                    other = copy;
                }
            });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(bytesOf(shared), "text copied on many threads");
}

TEST(StringTest, NumbersAreWrittenAsPrintfInTheCLocale)
{
    struct Case
    {
        double value;
        const char* format;
        const char* expected;
    };
    // Zero of either sign gives a bare 0 whatever the format says. The test is on the value, not
    // on the printed digits: 1e-7 is not zero and keeps its 0.000000. Exact ties round to even, so
    // 0.125 gives 0.12 and 0.375 gives 0.38, while 2.675 is stored slightly below the tie and
    // gives 2.67. Infinity is padded with spaces even when the format asks for zeros.
    const Case cases[] = {
        { 0.0, "%f", "0" },
        { -0.0, "%f", "0" },
        { 0.0, "%.2f", "0" },
        { 1.5, "%f", "1.500000" },
        { 0.25, "%f", "0.250000" },
        { -2.5, "%f", "-2.500000" },
        { 1e-7, "%f", "0.000000" },
        { 0.1, "%f", "0.100000" },
        { 123456789.125, "%f", "123456789.125000" },
        { 1e20, "%f", "100000000000000000000.000000" },
        { 0.125, "%.2f", "0.12" },
        { 0.375, "%.2f", "0.38" },
        { 2.675, "%.2f", "2.67" },
        { 0.5, "%.0f", "0" },
        { 1.5, "%.0f", "2" },
        { 3.14159, "%.3f dB", "3.142 dB" },
        { 50.0, "%.1f%%", "50.0%" },
        { 1.5, "%8.3f", "   1.500" },
        { 1.5, "%-8.3f|", "1.500   |" },
        { -1.5, "%08.3f", "-001.500" },
        { 1.5, "%+f", "+1.500000" },
        { 1234.5, "%e", "1.234500e+03" },
        { 1234.5, "%g", "1234.5" },
        { 0.0001, "%g", "0.0001" },
        { 1e-5, "%g", "1e-05" },
        { 1e6, "%G", "1E+06" },
        { std::numeric_limits<double>::infinity(), "%f", "inf" },
        { -std::numeric_limits<double>::infinity(), "%08.2f", "    -inf" },
        { std::numeric_limits<double>::quiet_NaN(), "%f", "nan" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(bytesOf(String(c.value, c.format)), c.expected) << c.format << " of " << c.value;

    // 0.1f widens to about 0.10000000149, and the difference is gone at six decimals.
    EXPECT_EQ(bytesOf(String(0.1f, "%f")), "0.100000");
    EXPECT_EQ(bytesOf(String(0.0f, "%f")), "0");
}

TEST(StringTest, IntegersAndBooleansAreWrittenAsPrintf)
{
    struct Case
    {
        int64_t value;
        const char* format;
        const char* expected;
    };
    // The format decides how wide the value is read: -1 is 4294967295 under %u, which takes 32
    // bits, and 18446744073709551615 under %llu, which takes 64. The smallest 64-bit value is
    // written as a subtraction because its magnitude does not fit a signed literal.
    const Case cases[] = {
        { 7, "%i", "7" },
        { 0, "%i", "0" },
        { -42, "%d", "-42" },
        { 2147483647, "%i", "2147483647" },
        { -2147483648LL, "%i", "-2147483648" },
        { 4294967295LL, "%u", "4294967295" },
        { -1, "%u", "4294967295" },
        { -1, "%llu", "18446744073709551615" },
        { -9223372036854775807LL - 1, "%lld", "-9223372036854775808" },
        { 1234567890123LL, "%lld", "1234567890123" },
        { 5, "%03i", "005" },
        { 5, "%-3i|", "5  |" },
        { 5, "%+i", "+5" },
        { 255, "%x", "ff" },
        { 255, "%#X", "0XFF" },
        { 3, "Parameter %d", "Parameter 3" },
        { 12, "%.3d", "012" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(bytesOf(String(c.value, c.format)), c.expected) << c.format << " of " << c.value;

    EXPECT_EQ(bytesOf(String(7, "%i")), "7");
    // This value is beyond int64_t, so it cannot be a row of the table above.
    EXPECT_EQ(bytesOf(String(uint64_t(18446744073709551615ULL), "%llu")), "18446744073709551615");
    EXPECT_EQ(bytesOf(String(uint16_t(65535), "%u")), "65535");
    EXPECT_EQ(bytesOf(String(int16_t(-5), "%i")), "-5");

    // The second argument chooses between words and digits.
    EXPECT_EQ(bytesOf(String(true, true)), "true");
    EXPECT_EQ(bytesOf(String(false, true)), "false");
    EXPECT_EQ(bytesOf(String(true, false)), "1");
    EXPECT_EQ(bytesOf(String(false, false)), "0");
}

TEST(StringTest, HashIsTimes31PlusSignedByte)
{
    struct Case
    {
        const char* text;
        int32_t hash;
    };
    // For abc the steps are 97, then 97 * 31 + 98 = 3105, then 3105 * 31 + 99 = 96354. Bytes count
    // as signed: C3 A9 is -61 and -87, so -61 * 31 - 87 = -1978, where unsigned bytes would give
    // 6214. Long texts wrap modulo 2^32.
    const Case cases[] = {
        { "", 0 },
        { "a", 97 },
        { "abc", 96354 },
        { "\xC3\xA9", -1978 },
        { "Cab 1", 64860853 },
        { "a long text whose hash wraps around", -126282280 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(String(c.text).hashCode(), c.hash) << c.text;
}

TEST(StringTest, ConstructionFromUtf8Normalises)
{
    struct Case
    {
        const char* input;
        const char* bytes;
        int64_t length;
    };
    // Literals such as "A\x80" "B" are split because a hex escape takes in all hex digits that
    // follow, and B is one. Decoding keeps the payload bits and encodes them afresh: C1 81 gives 1
    // * 64 + 1 = 0x41, which is A. In the row cut short by the terminator, E2 leaves 2 and 82 adds
    // its six bits, so 2 * 64 + 2 = 0x82, written as C2 82.
    const Case cases[] = {
        { "abc", "abc", 3 },
        { "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", 3 },
        { "A\x80"
          "B",
          "A\xC2\x80"
          "B",
          3 }, // stray continuation byte becomes U+0080
        { "A\xF8"
          "B",
          "A", 1 }, // 5-byte lead ends the text
        { "A\xFF"
          "B",
          "A", 1 },
        { "\xC1\x81", "A", 1 }, // overlong forms come out in shortest form
        { "\xE0\x81\x81", "A", 1 },
        { "\xC3\x41"
          "B",
          "\x03"
          "B",
          2 },                                 // a missing continuation byte is swallowed
        { "x\xC0\x80y", "x", 1 },              // overlong NUL ends the text
        { "\xED\xA0\x80", "\xED\xA0\x80", 1 }, // surrogates pass through
        { "\xF0\x9F\x8E\xB8", "\xF0\x9F\x8E\xB8", 1 },
        { "\xF4\x90\x80\x80", "?", 1 },    // above U+10FFFF: no encoding
        { "ab\xE2\x82", "ab\xC2\x82", 3 }, // cut short by the terminator
    };
    for (const auto& c : cases)
    {
        const String s(c.input);
        EXPECT_EQ(bytesOf(s), c.bytes) << c.input;
        EXPECT_EQ(s.length(), c.length) << c.input;
    }

    // A null pointer gives a null string, while "" gives an empty one. The cast selects the const
    // char* constructor.
    EXPECT_TRUE(String(static_cast<const char*>(nullptr)).isNull());
    EXPECT_EQ(bytesOf(String::fromStdString("std text")), "std text");
    EXPECT_EQ(bytesOf(String("")), "");
}

TEST(StringTest, RawByteConstructionCopiesVerbatim)
{
    const char data[] = "x\xC3\x41yz";
    // The range is in bytes and excludes its end, so 1 to 4 takes C3, 41 and y. The length is 2
    // because the lead byte C3 takes 41 with it as one code point.
    const String s(data, 1, 4);
    EXPECT_EQ(bytesOf(s), "\xC3\x41y");
    EXPECT_EQ(s.length(), 2);
    // Equal bounds give an empty string, not a null one.
    EXPECT_TRUE(String(data, 2, 2).isEmpty());
    EXPECT_FALSE(String(data, 2, 2).isNull());
}

TEST(StringTest, CodePointConstruction)
{
    struct Case
    {
        uint32_t codePoint;
        const char* bytes;
    };
    const Case cases[] = {
        { 'A', "A" },
        { 0xE9, "\xC3\xA9" },
        { 0x20AC, "\xE2\x82\xAC" },
        { 0xD800, "\xED\xA0\x80" },
        { 0x1F3B8, "\xF0\x9F\x8E\xB8" },
        { 0x10FFFF, "\xF4\x8F\xBF\xBF" },
        { 0x110000, "?" },
        { 0xFFFFFFFF, "?" },
        { 0, "" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(bytesOf(String::fromCodePoint(c.codePoint)), c.bytes) << c.codePoint;
        // The encoder differs from fromCodePoint at both ends: it returns no bytes above 0x10FFFF
        // instead of a question mark, and a real zero byte for code point 0. The added 1 in the
        // expected length takes in the terminator of the empty literal to match that byte.
        EXPECT_EQ(String::encodeCodePoint(c.codePoint),
                  c.codePoint > 0x10FFFF ? "" : std::string(c.bytes, std::strlen(c.bytes) + (c.codePoint == 0)));
    }
    EXPECT_EQ(String::fromCodePoint(0xE9).length(), 1);
    // Without a format argument, a character or integer is taken as a code point and not written
    // out as a number.
    EXPECT_EQ(bytesOf(String('\\')), "\\");
    EXPECT_EQ(bytesOf(String(0x110000)), "?");
}

TEST(StringTest, Utf16Conversions)
{
    // D83C and DFB8 form a pair: 0x10000 + 0x3C * 0x400 + 0x3B8 = 0x1F3B8. The DC00 after it has
    // no partner and becomes a three-byte sequence of its own, which makes five code points from
    // six units.
    const char16_t text[] = { u'a', 0xE9, 0xD83C, 0xDFB8, 0xDC00, u'z', 0 };
    const String s = String::fromUTF16(text);
    EXPECT_EQ(bytesOf(s), "a\xC3\xA9\xF0\x9F\x8E\xB8\xED\xB0\x80z");
    EXPECT_EQ(s.length(), 5);
    // The start offset counts 16-bit units, so 2 lands on the first half of the pair.
    EXPECT_EQ(bytesOf(String::fromUTF16(text, 2)), "\xF0\x9F\x8E\xB8\xED\xB0\x80z");

    // A high half at the very end must not take the terminator as its partner, or the scan would
    // run past the array.
    const char16_t highLast[] = { u'a', 0xD800, 0 };
    EXPECT_EQ(bytesOf(String::fromUTF16(highLast)), "a\xED\xA0\x80");

    // Unpaired halves are kept rather than replaced, so going to UTF-16 gives back the same units.
    const std::u16string units = String::encodeUTF16(String::decodeUTF8(s.toRawUTF8()));
    EXPECT_EQ(units, (std::u16string{ u'a', 0xE9, 0xD83C, 0xDFB8, 0xDC00, u'z' }));
    EXPECT_EQ(String::encodeUTF8(String::decodeUTF8(s.toRawUTF8())), std::string(s.toRawUTF8()));
    EXPECT_EQ(bytesOf(String("x") + u"\u00E9"), "x\xC3\xA9");
}

TEST(StringTest, Searches)
{
    // Six code points in eight bytes: a is 0 and 4, the accented letter 1 and 5, b is 2 and c is
    // 3. The text bc therefore has index 2 though it starts at byte 3.
    const String text("a\xC3\xA9"
                      "bca\xC3\xA9");
    struct Case
    {
        const char* other;
        int64_t from;
        int64_t index;
    };
    // An empty search text is not found at any start, and a start at or past the end gives -1
    // instead of failing.
    const Case cases[] = {
        { "a", 0, 0 },
        { "a", 1, 4 },
        { "\xC3\xA9", 0, 1 },
        { "\xC3\xA9"
          "b",
          0, 1 },
        { "bc", 0, 2 },
        { "a\xC3\xA9", 1, 4 },
        { "a\xC3\xA9x", 0, -1 },
        { "\xC3\xA8", 0, -1 },
        { "", 0, -1 },
        { "", 3, -1 },
        { "a", 6, -1 },
        { "a", 100, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(text.indexOf(String(c.other), c.from), c.index) << c.other << " from " << c.from;

    EXPECT_EQ(text.lastIndexOf(String("a")), 4);
    EXPECT_EQ(text.lastIndexOf(String("a\xC3\xA9")), 4);
    EXPECT_EQ(text.lastIndexOf(String("q")), -1);
    EXPECT_EQ(text.lastIndexOf(String("")), -1);
    EXPECT_TRUE(text.contains(String("bc")));
    EXPECT_TRUE(text.contains(0xE9u));
    EXPECT_FALSE(text.contains(0xE8u));
}

// The two accented letters here share the lead byte C3 and differ in the second byte, so a
// comparison that stopped after one byte would take them for equal.
TEST(StringTest, PrefixAndSuffixTestsCompareWholeTexts)
{
    const String ae("a\xC3\xA9");
    EXPECT_FALSE(ae.endsWith(String("\xC3\xA8")));
    EXPECT_FALSE(ae.matchesAt(String("\xC3\xA8"), 1));
    EXPECT_TRUE(ae.matchesAt(String("\xC3\xA9"), 1));
    EXPECT_TRUE(ae.endsWith(String("\xC3\xA9")));
    EXPECT_TRUE(ae.endsWith(String("a\xC3\xA9")));
    // A suffix longer than the text must fail before a start position is worked out, as that would
    // be negative.
    EXPECT_FALSE(ae.endsWith(String("xa\xC3\xA9")));
    // An empty prefix or suffix matches, unlike an empty search text, which indexOf reports as -1.
    EXPECT_TRUE(ae.endsWith(String("")));
    EXPECT_TRUE(ae.matchesAt(String(""), 0));
    EXPECT_TRUE(ae.endsWith(0xE9u));
    EXPECT_TRUE(ae.startsWith('a'));
    EXPECT_FALSE(ae.startsWith(0xE9u));
    EXPECT_TRUE(String("").endsWith(String("")));
}

TEST(StringTest, SubstringTrimAndUpTo)
{
    const String ae("a\xC3\xA9");
    // Positions are code points: skipping one leaves both bytes of the accented letter, and
    // starting at the length gives an empty text.
    EXPECT_EQ(bytesOf(ae.substring(1)), "\xC3\xA9");
    EXPECT_EQ(bytesOf(ae.substring(0, 1)), "a");
    EXPECT_EQ(bytesOf(ae.substring(2)), "");
    EXPECT_FALSE(String("abc").substring(2, 2).isNull());
    EXPECT_TRUE(String("abc").substring(2, 2).isEmpty());

    struct Case
    {
        const char* text;
        uint32_t codePoint;
        const char* trimmed;
    };
    // Just the given code point is removed, and from the ends alone. A leading tab stays when
    // spaces are trimmed, and the inner dots of ..1..5.. stay too. A text made up of nothing else
    // becomes empty.
    const Case trims[] = {
        { "  a b  ", ' ', "a b" }, { "   ", ' ', "" },          { "", ' ', "" },
        { "\ta ", ' ', "\ta" },    { "..1..5..", '.', "1..5" }, { "\xC3\xA9x\xC3\xA9\xC3\xA9", 0xE9, "x" },
    };
    for (const auto& c : trims)
        EXPECT_EQ(bytesOf(String(c.text).trim(c.codePoint)), c.trimmed) << c.text;

    const String path("a/b/c");
    // The flag says whether the match itself is kept. If the search text is empty or absent, the
    // whole string comes back on the same buffer.
    EXPECT_EQ(bytesOf(path.upTo(String("/"), false)), "a");
    EXPECT_EQ(bytesOf(path.upTo(String("/b"), true)), "a/b");
    EXPECT_EQ(path.upTo(String(""), false).toRawUTF8(), path.toRawUTF8());
    EXPECT_EQ(path.upTo(String("x"), true).toRawUTF8(), path.toRawUTF8());
}

TEST(StringTest, ReplaceWorksLeftToRightWithoutRescanning)
{
    struct Case
    {
        const char* text;
        const char* find;
        const char* replacement;
        const char* expected;
    };
    // The search goes on after the text just inserted. With a replaced by aa, rescanning would not
    // end, and aaaa with aa replaced by a stops at aa instead of shrinking to a single a.
    const Case cases[] = {
        { "aaa", "a", "aa", "aaaaaa" },       { "aaaa", "aa", "a", "aa" },
        { "a b  c", " ", "", "abc" },         { "\\\"x\\\"", "\\\"", "\"", "\"x\"" },
        { "\\\\\\\\", "\\\\", "\\", "\\\\" }, { "\xC3\xA9-\xC3\xA9", "\xC3\xA9", "e\xCC\x81", "e\xCC\x81-e\xCC\x81" },
        { "abab", "ab", "ba", "baba" },       { "x", "x", "", "" },
    };
    for (const auto& c : cases)
    {
        const String result = String(c.text).replace(String(c.find), String(c.replacement));
        EXPECT_EQ(bytesOf(result), c.expected) << c.text;
        EXPECT_EQ(result.length(), String(c.expected).length());
    }

    const String abc("abc");
    // With no match, or with equal search and replacement texts, the result shares the original
    // buffer.
    EXPECT_EQ(abc.replace(String("x"), String("y")).toRawUTF8(), abc.toRawUTF8());
    EXPECT_EQ(abc.replace(String("b"), String("b")).toRawUTF8(), abc.toRawUTF8());

    EXPECT_EQ(bytesOf(String("a/b/c").replace('/', '\\')), "a\\b\\c");
    EXPECT_EQ(abc.replace('x', 'y').toRawUTF8(), abc.toRawUTF8());
    EXPECT_EQ(abc.replace('a', 'a').toRawUTF8(), abc.toRawUTF8());
}

TEST(StringTest, ReplaceOfMalformedTextKeepsItsCodePointWalk)
{
    // The lead byte 0xC3 swallows the byte after it, so the quote right after it is not
    // a code point of its own and is never found there.
    const String text = raw("\xC3\"\"a\"");
    // The walk sees C3 with its quote, then a quote, a and a quote, so two of the three quotes
    // change. A plain byte search would change all three.
    const String result = text.replace(String("\""), String("'"));
    EXPECT_EQ(bytesOf(result), "\xC3\"'a'");
}

TEST(StringTest, LowerCaseUsesTheFixedTable)
{
    struct Case
    {
        uint32_t upper;
        uint32_t lower;
    };
    // The mapping is not that of current Unicode, so a library lower-casing call cannot stand in
    // for it. For example 0x18E goes to 0x258 where Unicode has 0x1DD, and 0x189, 0x1F2 and 0x400
    // stay as they are although Unicode gives them lower-case forms.
    const Case cases[] = {
        { 'A', 'a' },       { 'Z', 'z' },       { '[', '[' },       { 0xC0, 0xE0 },     { 0xD7, 0xD7 },
        { 0xDE, 0xFE },     { 0x100, 0x101 },   { 0x101, 0x101 },   { 0x130, 'i' },     { 0x178, 0xFF },
        { 0x189, 0x189 },   { 0x18E, 0x258 },   { 0x1A6, 0x1A6 },   { 0x1C4, 0x1C6 },   { 0x1C5, 0x1C6 },
        { 0x1F2, 0x1F2 },   { 0x386, 0x3AC },   { 0x388, 0x3AD },   { 0x391, 0x3B1 },   { 0x3A2, 0x3A2 },
        { 0x400, 0x400 },   { 0x401, 0x451 },   { 0x40D, 0x40D },   { 0x410, 0x430 },   { 0x531, 0x561 },
        { 0x10A0, 0x10D0 }, { 0x1E94, 0x1E95 }, { 0x1F59, 0x1F51 }, { 0x1F5A, 0x1F5A }, { 0x24B6, 0x24D0 },
        { 0xFF21, 0xFF41 }, { 0xFF30, 0xFF50 }, { 0xFF3B, 0xFF3B },
    };
    for (const auto& c : cases)
    {
        const String lower = String::fromCodePoint(c.upper).toLowerCase();
        EXPECT_EQ(lower.getCodePointAt(0), c.lower) << std::hex << c.upper;
    }
    EXPECT_EQ(bytesOf(String("\xC3\x80\xC3\x89 Cab").toLowerCase()), "\xC3\xA0\xC3\xA9 cab");
    EXPECT_TRUE(String("Tavish ORRIN").equalsIgnoreCase(String("tavish orrin")));
    // A text that is merely a prefix of the other is not equal to it.
    EXPECT_FALSE(String("Tavish").equalsIgnoreCase(String("Tavis")));
}

TEST(StringTest, ConcatenationAndNullOperands)
{
    const String left("Cab ");
    // Adding an integer appends its decimal digits, whereas constructing a String from one without
    // a format makes a code point.
    EXPECT_EQ(bytesOf(left + 3), "Cab 3");
    EXPECT_EQ(bytesOf(left + "x" + String("\xC3\xA9")), "Cab x\xC3\xA9");
    EXPECT_EQ((left + "x" + String("\xC3\xA9")).length(), 6);
    // A null or empty right operand adds nothing and the left buffer is reused.
    EXPECT_EQ((left + String()).toRawUTF8(), left.toRawUTF8());
    EXPECT_EQ((left + String("")).toRawUTF8(), left.toRawUTF8());
    // Here concat itself writes the marker, unlike the plus operator above, which ignores null.
    // The marker from bytesOf would replace the whole text.
    EXPECT_EQ(bytesOf(String("Number format not valid: ").concat(String())), "Number format not valid: <null>");
    EXPECT_EQ(bytesOf(left.concat(String("12abc"))), "Cab 12abc");
    // Null plus empty stays null, so adding an empty text does not turn null into empty.
    EXPECT_TRUE((String() + String("")).isNull());
}

TEST(StringTest, NumbersAreReadAsAStreamReadsThem)
{
    struct IntCase
    {
        const char* text;
        int value;
    };
    // Leading white space is skipped and reading stops at the first character that does not fit,
    // so 1.9 gives 1. Without any digits the result is 0. Values out of range stop at the nearest
    // 32-bit limit instead of wrapping.
    const IntCase ints[] = {
        { " 42abc", 42 },
        { "abc", 0 },
        { "+5", 5 },
        { "-17", -17 },
        { "007", 7 },
        { "\t\n 3", 3 },
        { "-", 0 },
        { "", 0 },
        { "1.9", 1 },
        { "2147483647", 2147483647 },
        { "99999999999", 2147483647 },
        { "-99999999999", -2147483647 - 1 },
    };
    for (const auto& c : ints)
        EXPECT_EQ(String(c.text).getIntValue(), c.value) << c.text;

    struct DoubleCase
    {
        const char* text;
        double value;
    };
    // An exponent without digits spoils the whole number: 1e gives 0, not 1. Overflow gives the
    // largest finite double, not infinity. The rows inf and 0x10 give 0, whereas strtod would
    // accept both.
    const DoubleCase doubles[] = {
        { "1e3", 1000.0 },
        { "0.5", 0.5 },
        { " -2.25x", -2.25 },
        { "+.5", 0.5 },
        { "1.", 1.0 },
        { "abc", 0.0 },
        { "1e", 0.0 },
        { "1e+", 0.0 },
        { "1.2.3", 1.2 },
        { "7", 7.0 },
        { "0.000001", 1e-6 },
        { "1e-400", 0.0 },
        { "1e400", std::numeric_limits<double>::max() },
        { "inf", 0.0 },
        { "0x10", 0.0 },
    };
    for (const auto& c : doubles)
        EXPECT_EQ(String(c.text).getDoubleValue(), c.value) << c.text;
}

TEST(StringTest, NumberTextIgnoresTheProcessLocale)
{
    // The locale belongs to the whole process and is put back when this object is destroyed, so it
    // has to live until the end of the test.
    const DecimalCommaLocale locale;
    // Without a comma locale the checks below would pass without proving anything, so the test is
    // skipped instead.
    if (!locale.isActive())
        GTEST_SKIP() << "no decimal-comma locale could be installed or made";

    char printed[32];
    std::snprintf(printed, sizeof(printed), "%.1f", 2.5);
    ASSERT_STREQ(printed, "2,5"); // the C library itself now writes a comma

    EXPECT_EQ(bytesOf(String(2.5, "%f")), "2.500000");
    EXPECT_EQ(bytesOf(String(0.125, "%.2f")), "0.12");
    EXPECT_EQ(bytesOf(String(1234.5, "%g")), "1234.5");
    EXPECT_EQ(String("2.5").getDoubleValue(), 2.5);
    // The comma ends the number, leaving 2. A reader that followed the locale would return 2.5.
    EXPECT_EQ(String("2,5").getDoubleValue(), 2.0);
}

TEST(StringTest, Utf8ValidityIsStructural)
{
    struct Case
    {
        // A std::string keeps zero bytes inside the text. Built with length 4, the literal abc
        // includes its own terminator as the fourth byte.
        std::string bytes;
        bool nulOnlyAtEnd;
        bool valid;
    };
    // Validity depends on each lead byte having its continuation bytes, not on the value they
    // encode. F4 90 80 80 and a complete five-byte form therefore pass, as does a lone 80. With
    // nulOnlyAtEnd set, a zero byte before the last position is refused, but a text with no zero
    // byte is still accepted.
    const Case cases[] = {
        { std::string("abc", 4), true, true },
        { std::string("a\0bc", 4), true, false },
        { std::string("a\0bc", 4), false, true },
        { std::string("abc\0", 4), false, true },
        { "\x80", true, true },
        { "\xFC", false, false },
        { "\xFF", false, false },
        // With the five continuation bytes a six-byte form would have: still invalid.
        { "\xFC\x84\x80\x80\x80\x80", false, false },
        { "\xFF\xBF\xBF\xBF\xBF\xBF", false, false },
        { "\xC3", false, false },
        { "\xC3\xA9", true, true },
        { "\xC3\x41", false, false },
        { "\xE2\x82\xAC", false, true },
        { "\xE2\x82", false, false },
        { "\xF4\x90\x80\x80", false, true },
        { "\xF8\x88\x80\x80\x80", false, true },
        { "\xF8\x88\x80\x80", false, false },
        { "", true, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Vantor::CharPointer<0>::isValidUTF8(c.bytes.data(), static_cast<int>(c.bytes.size()), c.nulOnlyAtEnd),
                  c.valid)
            << testing::PrintToString(c.bytes);
}
