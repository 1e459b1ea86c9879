/*
 * Tests a growable array of values, mostly through Tracked elements that know their own address
 * and are counted while alive. lettersOf() turns a string into an array of one-letter elements and
 * joined() turns it back, checking each address on the way, so most expectations are plain
 * strings. The fixture compares the live count before and after a test to expose leaks and double
 * destruction. The last test runs the array beside a std::vector through a long repeatable
 * sequence of operations.
 */
#include "foundation/Array.h"
#include "tests/foundation/ArrayTestElements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ArrayTestElements::Identity;
using ArrayTestElements::Tracked;
using Vantor::Array;

namespace
{

// The capacity is reserved before filling, which lets a test choose whether its next operation has
// to regrow the block.
Array<Tracked> lettersOf(const std::string& letters, int capacity = 16)
{
    Array<Tracked> array(capacity);

    for (char c : letters)
        array.add(std::string(1, c));

    return array;
}

// The elements joined, each checked to sit where it was constructed.
std::string joined(const Array<Tracked>& array)
{
    // An element with empty text is shown as "_", so slots filled with default values remain
    // visible in the result.
    std::string text;

    for (const Tracked& element : array)
    {
        EXPECT_TRUE(element.valid()) << "element moved bytewise: " << element.text;
        text += element.text.empty() ? "_" : element.text;
    }

    return text;
}

// The baseline is taken per test, so the comparison is a difference, not an absolute zero.
// TearDown runs after the locals of the test body are destroyed, when the count must be back where
// it started.
class ArrayTest : public ::testing::Test
{
protected:
    void SetUp() override { liveBefore = Tracked::liveCount; }
    void TearDown() override { EXPECT_EQ(Tracked::liveCount, liveBefore) << "leaked or doubly destroyed elements"; }

    int liveBefore = 0;
};

} // namespace

TEST_F(ArrayTest, CapacityGrowsByHalfPlusOneAndOnlyClearReleasesIt)
{
    // When a size n does not fit, the new capacity is n + n/2 + 1 in whole numbers: 1 gives 2, 3
    // gives 5, 6 gives 10, 11 gives 17, and 18 gives 28.
    Array<int> fromNothing(0);
    std::vector<int> capacities;

    for (int i = 0; i < 17; ++i)
    {
        fromNothing.add(i);

        if (capacities.empty() || capacities.back() != fromNothing.capacity())
            capacities.push_back(fromNothing.capacity());
    }

    EXPECT_EQ(capacities, (std::vector<int>{ 2, 5, 10, 17 }));
    fromNothing.setSize(18);
    EXPECT_EQ(fromNothing.capacity(), 28);

    Array<Tracked> sixteen;
    for (int i = 0; i < 17; ++i)
        sixteen.add(std::to_string(i));
    // 17 + 8 + 1 = 26, which shows that the block held exactly 16 elements before the last add.
    EXPECT_EQ(sixteen.capacity(), 26);
    EXPECT_EQ(sixteen[16].text, "16");

    sixteen.remove(3);
    sixteen.removeRange(0, 5, false);
    EXPECT_EQ(sixteen.capacity(), 26);

    sixteen.clear();
    EXPECT_EQ(sixteen.size(), 0);
    EXPECT_EQ(sixteen.capacity(), 0);
    // After clear() growth starts again from nothing, so one element gives 1 + 0 + 1 = 2.
    sixteen.add("x");
    EXPECT_EQ(sixteen.capacity(), 2);
}

TEST_F(ArrayTest, CopiesKeepTheSourceCapacityAndAssignmentGrowsOnlyWhenNeeded)
{
    const Array<Tracked> source = lettersOf("abc", 40);

    const Array<Tracked> copy(source);
    EXPECT_EQ(copy.capacity(), 40);
    EXPECT_EQ(joined(copy), "abc");

    Array<Tracked> roomy = lettersOf("wxyz", 8);
    // Three elements fit in the existing room for eight, so the source's capacity of 40 is not
    // taken over.
    roomy = source;
    EXPECT_EQ(roomy.capacity(), 8);
    EXPECT_EQ(joined(roomy), "abc");

    Array<Tracked> tight(2);
    tight = source;
    // Growth follows the size needed, not the source's capacity: 3 + 1 + 1 = 5.
    EXPECT_EQ(tight.capacity(), 5);
    EXPECT_EQ(joined(tight), "abc");

    // Assigning to itself must not destroy the elements before they are read.
    tight = tight;
    EXPECT_EQ(joined(tight), "abc");

    Array<Tracked> moved(std::move(tight));
    EXPECT_EQ(joined(moved), "abc");
    EXPECT_EQ(tight.size(), 0);
}

TEST_F(ArrayTest, ShiftingOperationsKeepOrderAndValidElements)
{
    struct Case
    {
        const char* name;
        void (*apply)(Array<Tracked>&);
        const char* expected;
    };

    // For move, the target index counts after the element is taken out: 0 to 2 on abcd gives bcd,
    // then bcad. Inserting the array into itself at 1 uses its original contents: a, abcd, bcd.
    const Case cases[] = {
        { "insert middle", [](Array<Tracked>& a) { a.insert(2, "X"); }, "abXcd" },
        { "insert at size", [](Array<Tracked>& a) { a.insert(4, "X"); }, "abcdX" },
        { "insertFirst", [](Array<Tracked>& a) { a.insertFirst("X"); }, "Xabcd" },
        { "insertAll", [](Array<Tracked>& a) { a.insertAll(1, lettersOf("XY")); }, "aXYbcd" },
        { "insertAll itself", [](Array<Tracked>& a) { a.insertAll(1, a); }, "aabcdbcd" },
        { "addAll", [](Array<Tracked>& a) { a.addAll(lettersOf("XY")); }, "abcdXY" },
        { "remove", [](Array<Tracked>& a) { EXPECT_EQ(a.remove(1).text, "b"); }, "acd" },
        { "removeFirst", [](Array<Tracked>& a) { EXPECT_EQ(a.removeFirst().text, "a"); }, "bcd" },
        { "removeLast", [](Array<Tracked>& a) { EXPECT_EQ(a.removeLast().text, "d"); }, "abc" },
        { "removeRange exclusive", [](Array<Tracked>& a) { a.removeRange(1, 3, false); }, "ad" },
        { "removeRange inclusive", [](Array<Tracked>& a) { a.removeRange(1, 3, true); }, "a" },
        { "removeRange empty", [](Array<Tracked>& a) { a.removeRange(2, 2, false); }, "abcd" },
        { "move 2 to 0", [](Array<Tracked>& a) { a.move(2, 0); }, "cabd" },
        { "move 0 to 2", [](Array<Tracked>& a) { a.move(0, 2); }, "bcad" },
        { "move 1 to 1", [](Array<Tracked>& a) { a.move(1, 1); }, "abcd" },
        { "swap", [](Array<Tracked>& a) { a.swap(0, 3); }, "dbca" },
        { "set", [](Array<Tracked>& a) { EXPECT_TRUE(a.set(3, "X")); }, "abcX" },
        { "setSize shrinks", [](Array<Tracked>& a) { a.setSize(1); }, "a" },
        { "setSize grows with empty values",
          [](Array<Tracked>& a)
          {
              // Removing first leaves a vacated slot inside the block, and growing must build a
              // fresh empty element there instead of showing old text.
              a.remove(0);
              a.setSize(5);
          },
          "bcd__" },
        { "resetElements", [](Array<Tracked>& a) { a.resetElements(); }, "____" },
    };

    for (const Case& c : cases)
    {
        // Starting at 0, filling four letters grows the block to 5; 4 is exactly full and 16 has
        // plenty of room. A single insert thus regrows just for 4, while inserting two elements
        // regrows for both 0 and 4.
        for (int capacity : { 0, 4, 16 })
        {
            Array<Tracked> array = lettersOf("abcd", capacity);
            c.apply(array);
            EXPECT_EQ(joined(array), c.expected) << c.name << ", capacity " << capacity;
        }
    }
}

TEST_F(ArrayTest, ValueSearchesAndRemovals)
{
    struct Case
    {
        const char* letters;
        const char* operation;
        char value;
        bool expectedResult;
        const char* expected;
    };

    const Case cases[] = {
        { "abca", "removeFirst", 'a', true, "bca" },     { "abca", "removeLast", 'a', true, "abc" },
        { "abc", "removeLast", 'a', true, "bc" },        { "abc", "removeLast", 'x', false, "abc" },
        { "aaaa", "removeAll", 'a', true, "" },          { "abab", "removeAll", 'a', true, "bb" },
        { "bcd", "removeAll", 'a', false, "bcd" },       { "abc", "addIfNotPresent", 'b', false, "abc" },
        { "abc", "addIfNotPresent", 'd', true, "abcd" },
    };

    for (const Case& c : cases)
    {
        Array<Tracked> array = lettersOf(c.letters);
        const Tracked value(std::string(1, c.value));
        const std::string operation = c.operation;

        // The overloads taking a value report whether the array changed, unlike the ones without
        // arguments, which return the removed element.
        const bool result = operation == "removeFirst"  ? array.removeFirst(value)
                            : operation == "removeLast" ? array.removeLast(value)
                            : operation == "removeAll"  ? array.removeAll(value)
                                                        : array.addIfNotPresent(value);

        EXPECT_EQ(result, c.expectedResult) << c.operation << " " << c.value << " on " << c.letters;
        EXPECT_EQ(joined(array), c.expected) << c.operation << " " << c.value << " on " << c.letters;
    }

    const Array<Tracked> array = lettersOf("abacada");
    EXPECT_EQ(array.count("a"), 4);
    EXPECT_EQ(array.count("x"), 0);
    EXPECT_EQ(array.indexOf("c"), 3);
    EXPECT_EQ(array.lastIndexOf("a"), 6);
}

TEST_F(ArrayTest, ArgumentsThatLiveInTheArrayItself)
{
    Array<Tracked> full = lettersOf("abcd", 4);
    full.insert(0, full[3]); // forces a regrowth while the argument sits in the old block
    EXPECT_EQ(joined(full), "dabcd");

    Array<Tracked> repeated = lettersOf("abab");
    // The argument refers to the first slot, which the removal itself overwrites. Comparing
    // against that slot after the shift would look for b instead of a.
    EXPECT_TRUE(repeated.removeAll(repeated[0]));
    EXPECT_EQ(joined(repeated), "bb");

    Array<Tracked> retained = lettersOf("abc");
    retained.retainAll(retained);
    EXPECT_EQ(joined(retained), "abc");

    retained.removeAll(retained);
    EXPECT_EQ(retained.size(), 0);
}

TEST_F(ArrayTest, BulkRemovalAgainstAnotherArray)
{
    Array<Tracked> removed = lettersOf("abcabd");
    removed.removeAll(lettersOf("bx"));
    EXPECT_EQ(joined(removed), "acad");

    Array<Tracked> retained = lettersOf("abcabd");
    // The kept elements stay in their own order and keep their duplicates; the order of the
    // argument does not matter.
    retained.retainAll(lettersOf("ba"));
    EXPECT_EQ(joined(retained), "abab");

    retained.retainAll(Array<Tracked>());
    EXPECT_EQ(retained.size(), 0);
}

TEST_F(ArrayTest, EqualityAndBulkResults)
{
    // Capacity plays no part in equality.
    EXPECT_TRUE(Array<int>(0).equals(Array<int>(16)));
    EXPECT_TRUE(lettersOf("abc").equals(lettersOf("abc")));
    EXPECT_FALSE(lettersOf("abc").equals(lettersOf("abd")));
    EXPECT_FALSE(lettersOf("ab").equals(lettersOf("abc")));

    Array<Tracked> array = lettersOf("ab");
    // The two calls report an empty source differently: addAll gives false, insertAll gives true,
    // and neither changes the array.
    EXPECT_FALSE(array.addAll(Array<Tracked>()));
    EXPECT_TRUE(array.insertAll(1, Array<Tracked>()));
    EXPECT_EQ(joined(array), "ab");
}

TEST_F(ArrayTest, ElementsWithoutEqualityEqualOnlyThemselves)
{
    // All three elements hold 0, so only their addresses tell them apart. Passing array[1] by
    // reference matches one slot, while a copy with the same value matches none.
    Array<Identity> array(0);
    array.setSize(3);
    const Identity copy = array[1];

    EXPECT_TRUE(array.equals(array));
    EXPECT_FALSE(array.equals(Array<Identity>(array)));
    EXPECT_EQ(array.count(copy), 0);
    EXPECT_EQ(array.count(array[1]), 1);

    array.retainAll(Array<Identity>(array)); // nothing of a copy matches, so everything goes
    EXPECT_EQ(array.size(), 0);
}

TEST_F(ArrayTest, GrowingTheSizeExposesZeroElements)
{
    Array<int*> pointers;
    int target = 0;
    pointers.add(&target);
    pointers.add(&target);
    // Shifting leaves the old pointer in the slot behind the new end, which setSize(3) must
    // replace with null.
    pointers.remove(0);
    pointers.setSize(3);
    EXPECT_EQ(pointers[0], &target);
    EXPECT_EQ(pointers[1], nullptr);
    EXPECT_EQ(pointers[2], nullptr);

    Array<double> numbers = ArrayTestElements::arrayOf<Array<double>>(1.5, 2.5);
    numbers.removeLast();
    numbers.setSize(2);
    EXPECT_EQ(numbers[1], 0.0);
}

TEST_F(ArrayTest, AgreesWithAReferenceModelOverAMixedRun)
{
    Array<Tracked> array(0);
    std::vector<std::string> model;
    // The fixed seed and wrapping unsigned arithmetic repeat the same sequence on each run.
    unsigned state = 12345;

    for (int step = 0; step < 2000; ++step)
    {
        state = state * 1103515245u + 12345u;
        const int size = static_cast<int>(model.size());
        // Position and operation come from different bits of the state. An empty array gives index
        // 0, valid for insert; the removing and moving cases check the size themselves.
        const int index = size == 0 ? 0 : static_cast<int>((state >> 8) % static_cast<unsigned>(size));
        // Long texts live on the heap, short ones inside the object: both must survive shifts.
        const std::string text =
            (step % 3 == 0) ? std::string(40, static_cast<char>('a' + step % 26)) : std::to_string(step);

        switch ((state >> 20) % 6)
        {
            case 0:
            case 1:
                array.insert(index, text);
                model.insert(model.begin() + index, text);
                break;
            case 2:
                array.add(text);
                model.push_back(text);
                break;
            case 3:
                if (size > 0)
                {
                    EXPECT_EQ(array.remove(index).text, model[index]);
                    model.erase(model.begin() + index);
                }
                break;
            case 4:
                if (size > 1)
                {
                    // Moves to the mirrored position: with size 5, index 1 goes to 3. The model
                    // erases before inserting, matching how move counts its target.
                    array.move(index, size - 1 - index);
                    const std::string m = model[index];
                    model.erase(model.begin() + index);
                    model.insert(model.begin() + (size - 1 - index), m);
                }
                break;
            case 5:
                if (size > 2)
                {
                    // Removes from index/2 up to but not including index: 5 removes 2, 3 and 4,
                    // and 0 removes nothing.
                    array.removeRange(index / 2, index, false);
                    model.erase(model.begin() + index / 2, model.begin() + index);
                }
                break;
        }

        // Stops at the first difference in size, since later indices are taken from the model and
        // might not exist in the array.
        ASSERT_EQ(array.size(), static_cast<int>(model.size()));
    }

    for (int i = 0; i < array.size(); ++i)
    {
        EXPECT_TRUE(array[i].valid());
        EXPECT_EQ(array[i].text, model[static_cast<size_t>(i)]);
    }
}
