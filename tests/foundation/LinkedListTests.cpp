/*
 * Tests a doubly linked list whose indices and iteration run from the oldest element to the
 * newest, with getLast() giving the newest node. Single letters serve as elements, so the whole
 * order can be compared as one string after each change, and a count of live elements shows
 * whether nodes are released.
 */
#include "foundation/LinkedList.h"
#include "tests/foundation/ArrayTestElements.h"

#include <gtest/gtest.h>

#include <string>

using ArrayTestElements::Tracked;
using Vantor::LinkedList;

namespace
{

std::string joined(const LinkedList<Tracked>& list)
{
    std::string text;
    for (const Tracked& element : list)
        text += element.text;
    return text;
}

LinkedList<Tracked> listOf(const std::string& letters)
{
    LinkedList<Tracked> list;
    for (char c : letters)
        list.add(std::string(1, c));
    return list;
}

} // namespace

TEST(LinkedListTest, RemovingAtAnIndexHandsTheElementBack)
{
    // Compared again after the inner scope, once the list and the elements it handed back are
    // gone; a leaked node would leave the count higher.
    const int liveBefore = Tracked::liveCount;
    {
        LinkedList<Tracked> list = listOf("abc");
        EXPECT_EQ(list.remove(1).text, "b");
        EXPECT_EQ(joined(list), "ac");
        EXPECT_EQ(list.remove(1).text, "c");
        EXPECT_EQ(list.getLast()->value.text, "a");
        EXPECT_EQ(list.getLast()->next, nullptr);
        EXPECT_EQ(list.remove(0).text, "a");
        EXPECT_EQ(list.size(), 0);
        EXPECT_EQ(list.getLast(), nullptr);

        // The list was just emptied element by element, so the new node must stand alone without a
        // link to a removed one.
        LinkedList<Tracked>::Node* const node = list.add("x");
        EXPECT_EQ(node, list.getLast());
        EXPECT_EQ(node->previous, nullptr);
        EXPECT_EQ(joined(list), "x");
    }
    EXPECT_EQ(Tracked::liveCount, liveBefore);
}

TEST(LinkedListTest, IndicesCountFromTheOldestWhicheverEndIsNearer)
{
    const std::string letters = "abcdefghij";
    LinkedList<Tracked> list = listOf(letters);

    for (int i = 0; i < list.size(); ++i)
        EXPECT_EQ(list.get(i).text, std::string(1, letters[static_cast<size_t>(i)])) << i;

    struct Case
    {
        int index;
        const char* expected;
    };

    // With ten elements, indices 0 and 4 lie in the older half and 5 and 9 in the newer one, so
    // both ends and both sides of the middle are covered.
    for (const Case& c :
         { Case{ 0, "bcdefghij" }, Case{ 4, "abcdfghij" }, Case{ 5, "abcdeghij" }, Case{ 9, "abcdefghi" } })
    {
        LinkedList<Tracked> copy(list);
        copy.remove(c.index);
        EXPECT_EQ(joined(copy), c.expected) << c.index;
        EXPECT_EQ(copy.size(), 9);
    }

    EXPECT_EQ(joined(list), letters) << "copies are deep";
}

TEST(LinkedListTest, RemoveFirstFindsTheOldestEqualElement)
{
    LinkedList<Tracked> list = listOf("abab");
    // Removing the oldest b from abab leaves aab; taking the newest would leave aba.
    EXPECT_TRUE(list.removeFirst("b"));
    EXPECT_EQ(joined(list), "aab");
    EXPECT_TRUE(list.removeFirst("b"));
    EXPECT_EQ(joined(list), "aa");
    EXPECT_EQ(list.getLast()->value.text, "a");
    EXPECT_FALSE(list.removeFirst("b"));

    list.clear();
    EXPECT_EQ(list.size(), 0);
    list.add("z");
    EXPECT_EQ(joined(list), "z");
}
