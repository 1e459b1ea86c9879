/*
 * Exercises two pointer arrays: one that leaves its targets alone and one that deletes a pointer
 * when it leaves the array. Contents are compared as strings with one letter per slot. Owned's
 * destructor appends its letter to a static list, and deletedNames() returns that list and empties
 * it, so a check sees just the deletions since the previous call. A test therefore has to read the
 * list after each step it wants to tell apart, including the destruction of the array itself.
 */
#include "foundation/OwnedPointersArray.h"
#include "foundation/PointersArray.h"

#include "tests/foundation/ArrayTestElements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using ArrayTestElements::arrayOf;
using Vantor::OwnedPointersArray;
using Vantor::PointersArray;

namespace
{

// Names of the pointers held, "_" for null.
template <typename Pointers>
std::string namesOf(const Pointers& array)
{
    std::string names;

    for (auto* p : array)
        names += p == nullptr ? '_' : p->name;

    return names;
}

struct Named
{
    char name;
};

struct Owned
{
    // Shared by all Owned objects across tests, so letters left unread would turn up in the next
    // check.
    static inline std::vector<char> deleted;

    explicit Owned(char n) : name(n) {}
    virtual ~Owned() { deleted.push_back(name); }

    char name;
};

// Deleted through the base pointer the array holds: needs the virtual destructor.
struct OwnedChild : Owned
{
    // Forty characters normally exceed a string's internal buffer, so the text owns heap memory
    // that just the derived destructor releases.
    explicit OwnedChild(char n) : Owned(n), text(40, n) {}
    std::string text;
};

// Sorting makes the result independent of the order in which the array deletes its elements.
std::string deletedNames()
{
    std::string names(Owned::deleted.begin(), Owned::deleted.end());
    std::sort(names.begin(), names.end());
    Owned::deleted.clear();
    return names;
}

} // namespace

TEST(PointersArrayTest, MoveCanFillTheNearestNullSlot)
{
    struct Case
    {
        const char* start;
        int from, to;
        bool fillGap;
        const char* expected;
    };

    // In "ab_de", moving 4 to 0 with filling shifts just a and b into the gap, and d stays at
    // index 3: "eabd_". Without filling, d shifts too and the gap travels along: "eab_d".
    const Case cases[] = {
        { "ab_de", 4, 0, true, "eabd_" }, { "ab_de", 4, 0, false, "eab_d" },
        { "a_cde", 0, 4, true, "_cdea" }, { "abcde", 4, 0, true, "eabcd" }, // no null slot: a plain move
        { "ab_de", 4, 2, true, "abed_" },                                   // the null slot is the target itself
        { "_bcde", 0, 3, true, "bcd_e" },                                   // from itself is never the gap
        { "a__de", 4, 0, true, "ea_d_" },                                   // only up to the nearest null slot
    };

    for (const Case& c : cases)
    {
        // Filled completely before any address is taken, because a growing vector would move its
        // elements and leave the array with dangling pointers.
        std::vector<Named> storage;
        for (char n : std::string(c.start))
            storage.push_back({ n });

        PointersArray<Named> array;
        for (Named& n : storage)
            array.add(n.name == '_' ? nullptr : &n);

        array.move(c.from, c.to, c.fillGap);
        EXPECT_EQ(namesOf(array), c.expected)
            << c.start << " " << c.from << "->" << c.to << (c.fillGap ? " filling" : "");
    }
}

TEST(PointersArrayTest, ResizeAddsAndDropsNullSlotsWithoutTouchingTargets)
{
    Named a{ 'a' }, b{ 'b' };
    PointersArray<Named> array(0);
    array.add(&a);
    array.add(&b);

    array.resize(4);
    EXPECT_EQ(namesOf(array), "ab__");
    array.resize(1);
    EXPECT_EQ(namesOf(array), "a");
    // The slot that once held b must come back as null, not as the old pointer.
    array.resize(2);
    EXPECT_EQ(namesOf(array), "a_");

    const PointersArray<Named> copy(array); // plain pointer arrays copy their pointers
    EXPECT_TRUE(copy.equals(array));
}

TEST(OwnedPointersArrayTest, PointersLeavingTheArrayAreDeleted)
{
    using Array = OwnedPointersArray<Owned>;

    struct Case
    {
        const char* name;
        // The second argument holds the five original pointers by position, so p[1] is the element
        // named b.
        std::function<void(Array&, Owned* const*)> apply;
        const char* deleted;
        const char* remaining;
    };

    const Case cases[] = {
        { "setSize smaller", [](Array& a, Owned* const*) { a.setSize(1); }, "bcde", "a" },
        { "setSize larger", [](Array& a, Owned* const*) { a.setSize(6); }, "", "abcde_" },
        { "set same pointer", [](Array& a, Owned* const* p) { EXPECT_FALSE(a.set(1, p[1])); }, "", "abcde" },
        { "set new pointer", [](Array& a, Owned* const*) { EXPECT_TRUE(a.set(1, new Owned('x'))); }, "b", "axcde" },
        { "remove", [](Array& a, Owned* const*) { EXPECT_EQ(a.remove(2), nullptr); }, "c", "abde" },
        { "removeFirst by value", [](Array& a, Owned* const* p) { EXPECT_TRUE(a.removeFirst(p[3])); }, "d", "abce" },
        { "removeLast", [](Array& a, Owned* const*) { a.removeLast(); }, "e", "abcd" },
        { "removeAll by value", [](Array& a, Owned* const* p) { EXPECT_TRUE(a.removeAll(p[0])); }, "a", "bcde" },
        { "removeAll of array",
          [](Array& a, Owned* const* p) { a.removeAll(arrayOf<PointersArray<Owned>>(p[1], p[4])); }, "be", "acd" },
        { "retainAll", [](Array& a, Owned* const* p) { a.retainAll(arrayOf<PointersArray<Owned>>(p[0], p[2])); }, "bde",
          "ac" },
        { "removeRange", [](Array& a, Owned* const*) { a.removeRange(1, 3, false); }, "bc", "ade" },
        { "resetElements", [](Array& a, Owned* const*) { a.resetElements(); }, "abcde", "_____" },
        { "resize smaller", [](Array& a, Owned* const*) { a.resize(2); }, "cde", "ab" },
        { "resize larger", [](Array& a, Owned* const*) { a.resize(7); }, "", "abcde__" },
        { "move keeps every pointer",
          [](Array& a, Owned* const*)
          {
              // abcde becomes eabcd by the move and ebacd by the swap; neither step may delete
              // anything.
              a.move(4, 0);
              a.swap(1, 2);
          },
          "", "ebacd" },
    };

    for (const Case& c : cases)
    {
        // Declared outside the block because the names must be read while the elements live, yet
        // compared after the array is gone.
        std::string remaining;
        {
            Array array;
            Owned* pointers[5];
            for (int i = 0; i < 5; ++i)
                array.add(pointers[i] = new OwnedChild(static_cast<char>('a' + i)));

            c.apply(array, pointers);
            EXPECT_EQ(deletedNames(), c.deleted) << c.name;
            remaining = namesOf(array);
        }
        EXPECT_EQ(remaining, c.remaining) << c.name;

        // Null slots delete nothing, so they are dropped from the expectation: "abcde_" leaves
        // "abcde", and "_____" leaves an empty string.
        std::string atDestruction = remaining;
        atDestruction.erase(std::remove(atDestruction.begin(), atDestruction.end(), '_'), atDestruction.end());
        std::sort(atDestruction.begin(), atDestruction.end());
        EXPECT_EQ(deletedNames(), atDestruction) << c.name << ": the destructor deletes what is left";
    }
}

TEST(OwnedPointersArrayTest, ClearKeepsTheBlockAndAddAllTakesOwnership)
{
    {
        OwnedPointersArray<Owned> array;
        for (char n : std::string("abc"))
            array.add(new Owned(n));

        // Unlike Array, whose capacity falls to 0 on clear(), the owning array keeps its block for
        // reuse.
        const int capacity = array.capacity();
        array.clear();
        EXPECT_EQ(deletedNames(), "abc");
        EXPECT_EQ(array.size(), 0);
        EXPECT_EQ(array.capacity(), capacity);

        // Adding an empty pointer array still reports true here, whereas Array::addAll reports
        // false for an empty source.
        EXPECT_TRUE(array.addAll(PointersArray<Owned>()));
        // The temporary array does not delete its pointers when it goes away, so x and y end up
        // with a single owner.
        EXPECT_TRUE(array.addAll(arrayOf<PointersArray<Owned>>(new Owned('x'), new Owned('y'))));
        EXPECT_EQ(namesOf(array), "xy");
    }
    EXPECT_EQ(deletedNames(), "xy");
}
