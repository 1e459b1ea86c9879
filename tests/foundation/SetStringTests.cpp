/*
 * Runs Set and Array with String elements, whose null value equals nothing, not even another null.
 * That rule decides which additions are refused and what a search finds, and the elements must
 * also survive being shifted, moved and reset.
 */
#include "foundation/Array.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "tests/foundation/ArrayTestElements.h"

#include <gtest/gtest.h>

using Vantor::Array;
using Vantor::Set;
using Vantor::String;

TEST(SetStringTest, NullStringsAreNeverDuplicates)
{
    Set<String> names;
    EXPECT_TRUE(names.add(String()));
    EXPECT_TRUE(names.add(String()));
    EXPECT_TRUE(names.add(String("Greenback")));
    EXPECT_FALSE(names.add(String("Greenback")));
    EXPECT_TRUE(names.add(String("")));
    EXPECT_FALSE(names.add(String("")));
    // Two nulls, one "Greenback" and one empty string.
    EXPECT_EQ(names.size(), 4);

    // A null String matches nothing in the other array, so retainAll removes it (and ends).
    names.retainAll(ArrayTestElements::arrayOf<Array<String>>(String("Greenback"), String()));
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0], String("Greenback"));
}

TEST(SetStringTest, StringElementsSurviveShiftsRegrowthAndZeroing)
{
    Array<String> texts(0);
    for (int i = 0; i < 30; ++i)
        texts.insert(0, String(i, "%i"));

    // Inserting at the front left 29 down to 0. Dropping indices 5 to 24 leaves 29 to 25 and 4 to
    // 0, and moving the first to index 9 gives 28, 27, 26, 25, 4, 3, 2, 1, 0, 29.
    texts.removeRange(5, 25, false);
    texts.move(0, 9);
    ASSERT_EQ(texts.size(), 10);
    EXPECT_EQ(texts[9], String("29"));
    EXPECT_EQ(texts[0], String("28"));
    EXPECT_EQ(texts[4], String("4"));

    texts.setSize(12);
    EXPECT_TRUE(texts[10].isNull());
    EXPECT_TRUE(texts[11].isNull());
    EXPECT_EQ(texts.count(String()), 0) << "a null String equals nothing, not even another null";

    texts.resetElements();
    EXPECT_TRUE(texts[0].isNull());
}
