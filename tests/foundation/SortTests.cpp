/*
 * Tests quickSort on arrays of single-letter elements, in both directions and on part of an array.
 * The comparator does more than order: it looks at the addresses of its arguments to check that
 * the sort compares elements with a separate copy of the pivot, which stays unchanged while
 * elements are swapped.
 */
#include "foundation/Array.h"
#include "tests/foundation/ArrayTestElements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using ArrayTestElements::Tracked;

namespace
{

// Orders by text and checks that the second argument is always the pivot copy, never an element.
struct ByText : Vantor::AbstractComparator<Tracked>
{
    explicit ByText(const Vantor::Array<Tracked>& sorted) : array(sorted) {}

    int compare(const Tracked& first, const Tracked& second) const override
    {
        // std::less orders any two pointers consistently, while a plain < between addresses from
        // different objects has no specified result.
        const std::less<const Tracked*> before;
        EXPECT_TRUE(!before(&first, array.begin()) && before(&first, array.end()))
            << "first argument is not an element";
        EXPECT_TRUE(before(&second, array.begin()) || !before(&second, array.end()))
            << "second argument is not the pivot copy";
        return first.text.compare(second.text);
    }

    // Must refer to the very array being sorted and outlive the sort, because the address checks
    // read its bounds at each comparison.
    const Vantor::Array<Tracked>& array;
};

std::string sorted(const std::string& letters, bool ascending)
{
    Vantor::Array<Tracked> array;
    for (char c : letters)
        array.add(std::string(1, c));

    // The right bound is inclusive, hence size() - 1.
    array.quickSort(ByText(array), 0, array.size() - 1, ascending);

    std::string result;
    for (const Tracked& element : array)
    {
        EXPECT_TRUE(element.valid());
        result += element.text;
    }
    return result;
}

} // namespace

TEST(SortTest, OrdersAscendingOrDescending)
{
    struct Case
    {
        const char* letters;
        bool ascending;
        const char* expected;
    };

    const Case cases[] = {
        { "cab", true, "abc" },
        { "cab", false, "cba" },
        { "aaaa", true, "aaaa" },
        { "bbbbbbbbb", false, "bbbbbbbbb" },
        { "ab", true, "ab" },
        { "ab", false, "ba" },
        { "zyxwvutsrqponmlkjihgfedcba", true, "abcdefghijklmnopqrstuvwxyz" },
        { "abcabcabcaaa", true, "aaaaaabbbccc" },
    };

    for (const Case& c : cases)
        EXPECT_EQ(sorted(c.letters, c.ascending), c.expected)
            << c.letters << (c.ascending ? " ascending" : " descending");
}

TEST(SortTest, AgreesWithTheStandardSortOnLongRunsWithRepeats)
{
    std::string letters;
    // A fixed start value gives the same letters on every run, and unsigned arithmetic wraps
    // without undefined behaviour. The higher bits modulo 20 pick letters from a to t, so 500
    // letters are bound to repeat.
    unsigned state = 7;
    for (int i = 0; i < 500; ++i)
    {
        state = state * 1103515245u + 12345u;
        letters += static_cast<char>('a' + (state >> 16) % 20);
    }

    std::string expected = letters;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted(letters, true), expected);

    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(sorted(letters, false), expected);
}

TEST(SortTest, SortsOnlyTheGivenRange)
{
    auto array = ArrayTestElements::arrayOf<Vantor::Array<Tracked>>("d", "c", "b", "a", "e");
    // Only c, b and a at indices 1 to 3 are sorted. The d in front stays first although it is
    // greater than all three.
    array.quickSort(ByText(array), 1, 3, true);

    std::string result;
    for (const Tracked& element : array)
        result += element.text;
    EXPECT_EQ(result, "dabce");
}
