/*
 * Tests two containers that refuse duplicates: one holding values, and one holding pointers that
 * it deletes itself. Value sets are built from letters and compared as strings, so a refused
 * insertion shows up both in the returned flag and in the order. For the owning set, each test
 * object records its name in a shared log when destroyed, and the tests drain that log after each
 * step to see exactly what was deleted. The log is static, so entries left undrained would appear
 * in a later check.
 */
#include "foundation/OwnedPointersSet.h"
#include "foundation/Set.h"
#include "tests/foundation/ArrayTestElements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

using ArrayTestElements::arrayOf;
using ArrayTestElements::Tracked;
using Vantor::Array;
using Vantor::OwnedPointersSet;
using Vantor::PointersArray;
using Vantor::Set;

namespace
{

// Goes through add(), so a repeated letter would be dropped here, whereas arrayOf() below keeps
// repeats.
Set<Tracked> setOf(const std::string& letters)
{
    Set<Tracked> set;
    for (char c : letters)
        set.add(std::string(1, c));
    return set;
}

Array<Tracked> arrayOf(const std::string& letters)
{
    Array<Tracked> array;
    for (char c : letters)
        array.add(std::string(1, c));
    return array;
}

std::string joined(const Array<Tracked>& array)
{
    std::string text;
    for (const Tracked& element : array)
        text += element.text;
    return text;
}

// Named like a bank: the same when the names are equal ignoring case; no name equals nothing.
struct Bank
{
    std::string name;
    bool hasName = true;

    // Not reflexive: a bank without a name does not even equal itself, which is how the set can
    // hold several of them.
    bool operator==(const Bank& other) const
    {
        // Passing both end iterators makes names of different lengths unequal instead of reading
        // past the shorter one.
        return hasName && other.hasName &&
               std::equal(name.begin(), name.end(), other.name.begin(), other.name.end(),
                          [](char a, char b) { return std::tolower(a) == std::tolower(b); });
    }
};

// Leaves its name in the shared log when destroyed, so a double deletion would show as a repeated
// letter if the program got that far.
struct Owned
{
    static inline std::vector<char> deleted;

    explicit Owned(char n) : name(n) {}
    virtual ~Owned() { deleted.push_back(name); }

    char name;
};

// Returns the names logged since the last call and empties the log. Sorting makes the result
// independent of the order in which a container deletes its elements.
std::string deletedNames()
{
    std::string names(Owned::deleted.begin(), Owned::deleted.end());
    std::sort(names.begin(), names.end());
    Owned::deleted.clear();
    return names;
}

std::string namesOf(const Array<Owned*>& set)
{
    std::string names;
    for (const Owned* p : set)
        names += p == nullptr ? '_' : p->name;
    return names;
}

} // namespace

TEST(SetTest, EveryInsertionPathRefusesDuplicates)
{
    struct Case
    {
        const char* name;
        std::function<bool(Set<Tracked>&)> apply;
        bool expectedResult;
        const char* expected;
    };

    // The bulk calls return true only if no element was refused, so adding an empty array
    // succeeds. Each element is checked against the set as it stands at that moment: adding xx
    // takes the first x and refuses the second. For insertAll(0, bxy) on abc, b is refused but
    // uses up index 0, x goes to index 1 and y to index 2, giving axybc. Setting an index to the
    // value it already holds counts as refused too.
    const Case cases[] = {
        { "set the value already at that index", [](Set<Tracked>& s) { return s.set(1, "b"); }, false, "abc" },
        { "set a value held elsewhere", [](Set<Tracked>& s) { return s.set(1, "c"); }, false, "abc" },
        { "set a new value", [](Set<Tracked>& s) { return s.set(1, "x"); }, true, "axc" },
        { "insert", [](Set<Tracked>& s) { return s.insert(1, "a"); }, false, "abc" },
        { "insert new", [](Set<Tracked>& s) { return s.insert(1, "x"); }, true, "axbc" },
        { "insertFirst", [](Set<Tracked>& s) { return s.insertFirst("c"); }, false, "abc" },
        { "insertLast", [](Set<Tracked>& s) { return s.insertLast("a"); }, false, "abc" },
        { "add", [](Set<Tracked>& s) { return s.add("b"); }, false, "abc" },
        { "addIfNotPresent new", [](Set<Tracked>& s) { return s.addIfNotPresent("d"); }, true, "abcd" },
        { "insertAll skips a held value but advances", [](Set<Tracked>& s) { return s.insertAll(0, arrayOf("bxy")); },
          false, "axybc" },
        { "insertAll of new values", [](Set<Tracked>& s) { return s.insertAll(3, arrayOf("xy")); }, true, "abcxy" },
        { "insertAll of itself", [](Set<Tracked>& s) { return s.insertAll(0, s); }, false, "abc" },
        { "addAll with a held value", [](Set<Tracked>& s) { return s.addAll(arrayOf("xcy")); }, false, "abcxy" },
        { "addAll of an empty array", [](Set<Tracked>& s) { return s.addAll(Array<Tracked>()); }, true, "abc" },
        { "addAll repeating itself", [](Set<Tracked>& s) { return s.addAll(arrayOf("xx")); }, false, "abcx" },
    };

    for (const Case& c : cases)
    {
        Set<Tracked> set = setOf("abc");
        EXPECT_EQ(c.apply(set), c.expectedResult) << c.name;
        EXPECT_EQ(joined(set), c.expected) << c.name;
    }
}

TEST(SetTest, ARefusedElementOfInsertAllStillTakesItsPlace)
{
    Set<Tracked> set = setOf("ax");
    // The x is held already but still takes index 0, so y lands at index 1, between a and x.
    EXPECT_FALSE(set.insertAll(0, arrayOf("xy")));
    EXPECT_EQ(joined(set), "ayx");
}

TEST(SetTest, DuplicatesFollowTheElementEquality)
{
    Set<Bank> banks;
    EXPECT_TRUE(banks.add({ "Factory" }));
    EXPECT_FALSE(banks.insertLast({ "FACTORY" }));
    EXPECT_EQ(banks.size(), 1);
    // The refused FACTORY does not replace the spelling that is held.
    EXPECT_EQ(banks[0].name, "Factory");

    // Elements that equal nothing are never duplicates.
    EXPECT_TRUE(banks.add({ "", false }));
    EXPECT_TRUE(banks.add({ "", false }));
    EXPECT_EQ(banks.size(), 3);
}

TEST(OwnedPointersSetTest, HeldPointersAreRefusedAndNothingIsDeletedTwice)
{
    // The set takes ownership of both once they are added, so the test does not delete them
    // itself.
    Owned* const a = new Owned('a');
    Owned* const b = new Owned('b');
    {
        OwnedPointersSet<Owned> set;
        EXPECT_TRUE(set.add(a));
        EXPECT_TRUE(set.insertFirst(b));
        EXPECT_FALSE(set.insert(1, a));
        EXPECT_FALSE(set.addAll(arrayOf<PointersArray<Owned>>(a)));
        EXPECT_FALSE(set.set(0, a)) << "a held at another index would be deleted twice";
        // Setting a pointer over itself must be refused as well: replacing an element deletes the
        // old one, which here is also the new one.
        EXPECT_FALSE(set.set(1, a));
        EXPECT_EQ(deletedNames(), "");
        EXPECT_EQ(namesOf(set), "ba");

        // Replacing b deletes it at once; a and c follow when the set goes out of scope.
        EXPECT_TRUE(set.set(0, new Owned('c')));
        EXPECT_EQ(deletedNames(), "b");
    }
    EXPECT_EQ(deletedNames(), "ac");
}

TEST(OwnedPointersSetTest, RemovalsDeleteAndClearKeepsTheBlock)
{
    using Owning = OwnedPointersSet<Owned>;

    struct Case
    {
        const char* name;
        // The second argument gives the four pointers in the order they were added, a to d, for
        // the removals that go by value.
        std::function<void(Owning&, Owned* const*)> apply;
        const char* deleted;
        const char* remaining;
    };

    // A removal by index returns null because the object is already deleted. In the removeRange
    // row the last argument makes the end index count, so 0 to 1 deletes both a and b.
    const Case cases[] = {
        { "remove", [](Owning& s, Owned* const*) { EXPECT_EQ(s.remove(1), nullptr); }, "b", "acd" },
        { "removeFirst by value", [](Owning& s, Owned* const* p) { EXPECT_TRUE(s.removeFirst(p[2])); }, "c", "abd" },
        { "removeLast", [](Owning& s, Owned* const*) { s.removeLast(); }, "d", "abc" },
        { "removeAll of array",
          [](Owning& s, Owned* const* p) { s.removeAll(arrayOf<PointersArray<Owned>>(p[0], p[3])); }, "ad", "bc" },
        { "retainAll", [](Owning& s, Owned* const* p) { s.retainAll(arrayOf<PointersArray<Owned>>(p[1])); }, "acd",
          "b" },
        { "setSize", [](Owning& s, Owned* const*) { s.setSize(1); }, "bcd", "a" },
        { "removeRange", [](Owning& s, Owned* const*) { s.removeRange(0, 1, true); }, "ab", "cd" },
        { "clear", [](Owning& s, Owned* const*) { s.clear(); }, "abcd", "" },
    };

    for (const Case& c : cases)
    {
        {
            Owning set;
            Owned* pointers[4];
            for (int i = 0; i < 4; ++i)
                set.add(pointers[i] = new Owned(static_cast<char>('a' + i)));

            c.apply(set, pointers);
            EXPECT_EQ(deletedNames(), c.deleted) << c.name;
            EXPECT_EQ(namesOf(set), c.remaining) << c.name;
        }
        // The inner scope has just destroyed the set and with it the surviving objects. Their
        // names are thrown away so that the next case starts with an empty log.
        deletedNames();
    }

    Owning set;
    set.add(new Owned('a'));
    // Comparing the address and capacity after a refill shows that clear() deletes the objects but
    // keeps the memory for the pointers.
    const Owned* const* const block = set.data();
    const int capacity = set.capacity();
    set.clear();
    EXPECT_EQ(set.size(), 0);
    set.add(new Owned('x'));
    EXPECT_EQ(set.data(), block) << "refilling after clear reallocated";
    EXPECT_EQ(set.capacity(), capacity);
    deletedNames();
}
