/*
 * Checks how a StringTokenizer cuts text at one delimiter, given as a code point, and what it
 * returns once the text is used up. The table cases drain a tokenizer through tokensOf, which
 * stops on hasMoreTokens, while the last test calls nextToken by hand beyond that point.
 */
#include "foundation/StringTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Vantor::String;
using Vantor::StringTokenizer;

namespace
{
std::vector<std::string> tokensOf(const String& text, uint32_t delimiter, bool returnDelimiters)
{
    std::vector<std::string> tokens;
    StringTokenizer tokenizer(text, delimiter, returnDelimiters);
    while (tokenizer.hasMoreTokens())
        tokens.emplace_back(tokenizer.nextToken().toRawUTF8());
    return tokens;
}
} // namespace

TEST(StringTokenizerTest, SplitsAtTheDelimiter)
{
    struct Case
    {
        const char* text;
        uint32_t delimiter;
        bool returnDelimiters;
        std::vector<std::string> tokens;
    };
    // Without returned delimiters, runs of them and those at either end leave no empty tokens, so
    // "..1..5.." gives 1 and 5. With them, each comma of "a,,b" is a token of its own.
    const Case cases[] = {
        { "1.5.0", '.', false, { "1", "5", "0" } },
        { "..1..5..", '.', false, { "1", "5" } },
        { "...", '.', false, {} },
        { "", '.', false, {} },
        { "1500", '.', false, { "1500" } },
        { "a,,b", ',', true, { "a", ",", ",", "b" } },
        { ",a,", ',', true, { ",", "a", "," } },
        { "x\xC3\xA9y\xC3\xA9z", 0xE9, false, { "x", "y", "z" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokensOf(String(c.text), c.delimiter, c.returnDelimiters), c.tokens) << c.text;
}

TEST(StringTokenizerTest, PastTheEnd)
{
    StringTokenizer plain(String("a"), '.', false);
    EXPECT_EQ(std::string(plain.nextToken().toRawUTF8()), "a");
    EXPECT_FALSE(plain.hasMoreTokens());
    EXPECT_TRUE(plain.nextToken().isEmpty());

    StringTokenizer withDelimiters(String("a"), ',', true);
    EXPECT_EQ(std::string(withDelimiters.nextToken().toRawUTF8()), "a");
    // The text is used up here, yet a tokenizer that returns delimiters goes on giving the
    // delimiter, so an empty token is no end marker in this mode.
    EXPECT_EQ(std::string(withDelimiters.nextToken().toRawUTF8()), ",");
    EXPECT_EQ(std::string(withDelimiters.nextToken().toRawUTF8()), ",");

    StringTokenizer null(String(), '.', false);
    EXPECT_FALSE(null.hasMoreTokens());
    EXPECT_TRUE(null.nextToken().isEmpty());
}
