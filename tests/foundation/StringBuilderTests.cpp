/*
 * Drives StringBuilder through appends and checks its capacity, byte count, terminator and the
 * String it finally yields. Each test starts from a fresh builder, but within a test the appends
 * build on one another.
 */
#include "foundation/StringBuilder.h"

#include <gtest/gtest.h>

#include <string>

using Vantor::String;
using Vantor::StringBuilder;

TEST(StringBuilderTest, GrowsToOddCapacitiesAndStaysTerminated)
{
    StringBuilder builder;
    EXPECT_EQ(builder.getCapacity(), 128);

    builder.append(std::string(127, 'a').c_str());
    EXPECT_EQ(builder.getCapacity(), 128);
    EXPECT_EQ(builder.getData()[127], 0);

    // The 128th byte leaves no room for the terminator, so the buffer grows: 127 doubled is 254,
    // made odd is 255.
    builder.append("b");
    EXPECT_EQ(builder.getCapacity(), 255);
    EXPECT_EQ(builder.getNumBytes(), 128);

    builder.append(std::string(300, 'c').c_str());
    EXPECT_EQ(builder.getCapacity(), 509);

    builder.append(std::string(2000, 'd').c_str());
    EXPECT_EQ(builder.getCapacity(), 4065); // 1016 doubled twice, made odd
    EXPECT_EQ(builder.getNumBytes(), 2428);
    EXPECT_EQ(builder.getData()[builder.getNumBytes()], 0);
    EXPECT_EQ(builder.getData()[builder.getCapacity() - 1], 0);
}

TEST(StringBuilderTest, AppendsFromAnOffsetAndChains)
{
    StringBuilder builder;
    // An offset equal to or past the end of the text adds nothing, and the chain carries on.
    builder.append(String("{ ")).append("xyz\xC3\xA9", 3).append("", 0).append("abc", 5).append(String(" }"));
    EXPECT_EQ(std::string(builder.toString().toRawUTF8()), "{ \xC3\xA9 }");
    EXPECT_EQ(builder.toString().length(), 5);
}

TEST(StringBuilderTest, ToStringNormalises)
{
    StringBuilder builder;
    builder.append(String("a\x80", 0, 2));
    EXPECT_EQ(std::string(builder.toString().toRawUTF8()), "a\xC2\x80");
    EXPECT_FALSE(StringBuilder().toString().isNull());
}
