/*
 * Checks how a cabinet number is read out of a text value and how stepping forwards or backwards
 * wraps within a library of 64.
 */
#include "plugin/core/BuiltInCabinetStep.h"

#include <gtest/gtest.h>

#include <utility>

using Vantor::String;
using Vantor::Variant;

TEST(BuiltInCabinetStep, ReadsTheNumberAfterThePrefixOfAnyText)
{
    // Characters, not bytes, make the prefix.
    const std::pair<const char*, int> texts[] = {
        { "Cab 1", 1 },
        { "Cab 64", 64 },
        { "Cab  7x", 7 },
        { "Cab -3", -3 },
        { "Xyz 12", 12 },
        { "Cab ", 0 },
        { "Cab", 0 },
        { "", 0 },
        { "C", 0 },
        { "Cab x", 0 },
        { "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 5", 5 },
    };
    // Four characters are skipped whatever they are: "Cab  7x" leaves " 7x", which gives 7.
    // Skipping four bytes would cut the accented case after two letters and miss its 5.
    for (const auto& [text, number] : texts)
        EXPECT_EQ(BuiltInCabinetStep::numberOf(Variant(String(text))), number) << text;
    EXPECT_EQ(BuiltInCabinetStep::numberOf(Variant(true)), 0);
    EXPECT_EQ(BuiltInCabinetStep::numberOf(Variant()), 0);
}

TEST(BuiltInCabinetStep, StepsWrapAroundTheLibrary)
{
    struct Case
    {
        int number, direction, next;
    };
    // Numbers outside 1 to 64 enter at the end the direction starts from: 99 goes to 1 forwards
    // and to 64 backwards, not to 98.
    for (const Case& c :
         { Case{ 1, 1, 2 }, Case{ 63, 1, 64 }, Case{ 64, 1, 1 }, Case{ 0, 1, 1 }, Case{ 99, 1, 1 }, Case{ 2, -1, 1 },
           Case{ 1, -1, 64 }, Case{ 0, -1, 64 }, Case{ -5, -1, 64 }, Case{ 99, -1, 64 } })
        EXPECT_EQ(BuiltInCabinetStep::adjacent(c.number, c.direction, 64), c.next) << c.number << " " << c.direction;
}
