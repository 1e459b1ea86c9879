/*
 * Pins down the value rules of Variant and of the two containers it can hold, arrays and named
 * members, and closes with the small Result type. Test values are built by membersOf and
 * elementsOf, whose containers convert to Variant, so nested structures can be written inline.
 * Equality is checked first, because the later tests on copying and assignment rely on it to
 * compare whole structures.
 */
#include "foundation/NamedVariant.h"
#include "foundation/Result.h"
#include "foundation/Variant.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using Vantor::Array;
using Vantor::NamedVariant;
using Vantor::NamedVariantArray;
using Vantor::String;
using Vantor::Variant;

namespace
{
// Goes through setValue, so the order of the list becomes the member order, and a name given twice
// would overwrite the first value instead of adding a second member.
NamedVariantArray membersOf(std::initializer_list<std::pair<const char*, Variant>> members)
{
    NamedVariantArray result;
    for (const auto& member : members)
        result.setValue(String(member.first), member.second);
    return result;
}

Array<Variant> elementsOf(std::initializer_list<Variant> elements)
{
    Array<Variant> result;
    for (const auto& element : elements)
        result.add(element);
    return result;
}
} // namespace

TEST(VariantTest, EqualityFollowsTypeAndValue)
{
    const Variant object = membersOf({ { "a", 1 }, { "b", true } });
    const Variant array = elementsOf({ 1, "x" });
    struct Case
    {
        Variant left, right;
        bool equal;
    };
    // Equality needs the same type first, so 1 differs from 1.0 and true from 1. Void and null
    // strings equal nothing, not even their own kind, and a container holding a void element
    // inherits that. An empty but non-null string does equal another one. Objects compare member
    // by member in order, so the same two members swapped are unequal.
    const Case cases[] = {
        { Variant(), Variant(), false },
        { Variant(), false, false },
        { Variant(), 0, false },
        { 1, 1.0, false },
        { 1, 1, true },
        { 1, 2, false },
        { true, true, true },
        { true, 1, false },
        { 0.5, 0.5, true },
        { 0.0, -0.0, true },
        { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(), false },
        { "abc", String("abc"), true },
        { "abc", "abd", false },
        { String(), String(), false },
        { Variant(Variant::Type::String), Variant(Variant::Type::String), false },
        { "", "", true },
        { object, membersOf({ { "a", 1 }, { "b", true } }), true },
        { object, membersOf({ { "b", true }, { "a", 1 } }), false },
        { object, membersOf({ { "a", 1 } }), false },
        { object, membersOf({ { "a", 1 }, { "b", false } }), false },
        { array, elementsOf({ 1, "x" }), true },
        { array, elementsOf({ "x", 1 }), false },
        { elementsOf({ Variant() }), elementsOf({ Variant() }), false },
        { Variant(Variant::Type::Array), Variant(Variant::Type::Array), true },
        { Variant(Variant::Type::Object), Variant(Variant::Type::Object), true },
        { Variant(Variant::Type::Object), Variant(Variant::Type::Array), false },
    };
    // Counts from zero, so "case 3" in a failure is the fourth row, 1 against 1.0.
    int index = 0;
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.left == c.right, c.equal) << "case " << index;
        EXPECT_EQ(c.left != c.right, !c.equal) << "case " << index;
        ++index;
    }
    EXPECT_TRUE(object == object);
}

TEST(VariantTest, EmptyValuesOfEachType)
{
    const Variant b(Variant::Type::Bool), i(Variant::Type::Int), d(Variant::Type::Double);
    EXPECT_TRUE(b.isBool() && !b.getBool());
    EXPECT_TRUE(i.isInt() && i.isNumber() && i.getInt() == 0);
    EXPECT_TRUE(d.isDouble() && d.isNumber() && d.getDouble() == 0.0);

    // A string made from the type alone holds a null text rather than an empty one, which is why
    // two of them compare unequal in the table above.
    const Variant s(Variant::Type::String);
    EXPECT_TRUE(s.isString());
    EXPECT_TRUE(s.getStringRef().isNull());

    const Variant o(Variant::Type::Object);
    EXPECT_TRUE(o.isObject());
    EXPECT_EQ(o.getObjectRef().size(), 0);
    // An empty object reserves nothing while an empty array starts with room for 16 elements.
    EXPECT_EQ(o.getObjectRef().capacity(), 0);

    const Variant a(Variant::Type::Array);
    EXPECT_TRUE(a.isArray());
    EXPECT_EQ(a.getArrayRef().size(), 0);
    EXPECT_EQ(a.getArrayRef().capacity(), 16);

    EXPECT_TRUE(Variant().isVoid());
    EXPECT_TRUE(Variant(Variant::Type::Void).isVoid());
    // The text is three bytes in UTF-8, so a length of 2 shows that characters are counted, not
    // bytes.
    EXPECT_EQ(Variant("t\xC3\xA9").getString().length(), 2);
}

TEST(VariantTest, CopiesShareTextAndDeepCopyStructure)
{
    const String text("shared");
    const Variant s(text);
    const Variant sCopy(s);
    // EXPECT_EQ on char pointers compares addresses, so this passes only if the copy uses the very
    // same text buffer.
    EXPECT_EQ(sCopy.getStringRef().toRawUTF8(), text.toRawUTF8());

    Variant nested = membersOf({ { "inner", elementsOf({ 1, 2 }) } });
    Variant source = membersOf({ { "name", "x" }, { "nested", nested } });
    Variant copy(source);
    copy.getObjectRef().setValue(String("name"), "y");
    // This is a separate value, so changing it leaves copy as it was until it is stored back under
    // "nested" two lines below.
    Variant inner = copy.getObjectRef().getValue(String("nested"));
    inner.getObjectRef().setValue(String("inner"), 3);
    copy.getObjectRef().setValue(String("nested"), inner);

    EXPECT_EQ(source.getObjectRef().getValue(String("name")), Variant("x"));
    // The change was made two levels down in the copy; a shallow copy of the nested object would
    // let the 3 show up here.
    EXPECT_EQ(source.getObjectRef().getValue(String("nested")), nested);
    EXPECT_EQ(copy.getObjectRef().getValue(String("name")), Variant("y"));
    EXPECT_NE(copy, source);

    // Copies keep the source's capacity exactly.
    Array<Variant> roomy(40);
    roomy.add(1);
    EXPECT_EQ(Variant(roomy).getArrayRef().capacity(), 40);
    // The copy of an empty object stays without storage as well.
    EXPECT_EQ(Variant(Variant(Variant::Type::Object)).getObjectRef().capacity(), 0);
}

TEST(VariantTest, AssignmentChangesTypeAndReleasesThePayload)
{
    Variant v = membersOf({ { "a", 1 } });
    v = 2.5;
    EXPECT_TRUE(v.isDouble());
    EXPECT_EQ(v.getDouble(), 2.5);
    v = "text";
    EXPECT_TRUE(v.isString());
    v = String("other");
    EXPECT_EQ(v.getString(), String("other"));
    v = 7;
    EXPECT_TRUE(v.isInt());
    v = true;
    EXPECT_TRUE(v.isBool() && v.getBool());
    v = elementsOf({ 1 });
    EXPECT_TRUE(v.isArray());
    // Assigning an array over an array replaces its contents: three elements, not four.
    v = elementsOf({ 1, 2, 3 });
    EXPECT_EQ(v.getArrayRef().size(), 3);
    v = membersOf({ { "b", 2 } });
    // The same for objects: a merge with the old "b" would give three members.
    v = membersOf({ { "c", 3 }, { "d", 4 } });
    EXPECT_EQ(v.getObjectRef().size(), 2);

    // Self-assignment must not release the payload before it has been copied.
    v = v;
    EXPECT_EQ(v.getObjectRef().size(), 2);

    // Assigning a value that lives inside the target itself.
    v = v.getObjectRef().getValue(String("d"));
    // The value came out of the object that the assignment discards, so it has to be secured
    // before the old payload goes.
    EXPECT_EQ(v, Variant(4));

    Variant list = elementsOf({ elementsOf({ "deep" }) });
    // The same hazard with an array nested in the array being replaced.
    list = list.getArrayRef()[0];
    EXPECT_EQ(list, Variant(elementsOf({ "deep" })));

    Variant moved(std::move(list));
    // Moving leaves the source void, so it no longer refers to the payload that moved now holds.
    EXPECT_TRUE(list.isVoid());
    EXPECT_TRUE(moved.isArray());
}

TEST(VariantTest, ObjectMembersKeepInsertionOrderAndUniqueNames)
{
    NamedVariantArray members;
    members.setValue(String("a"), 1);
    members.setValue(String("b"), 2);
    // Setting an existing name changes the value where it stands: the size stays 2 and "a" stays
    // in front of "b".
    members.setValue(String("a"), 3);
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members.getReference(0).getName(), String("a"));
    EXPECT_EQ(members.getReference(0).getValue(), Variant(3));
    EXPECT_EQ(members.getReference(1).getName(), String("b"));

    EXPECT_TRUE(members.hasName(String("b")));
    EXPECT_FALSE(members.hasName(String("c")));
    EXPECT_FALSE(members.hasName(String()));
    // A missing name gives a reference to the one shared null value, hence the comparison of
    // addresses.
    EXPECT_EQ(&members.getValue(String("c")), &Variant::getNull());
    EXPECT_TRUE(members.getValue(String("c")).isVoid());

    // With duplicates made by other means the first one wins.
    members.add(NamedVariant(String("b"), 9));
    EXPECT_EQ(members.getValue(String("b")), Variant(2));

    // A member with a null name matches nothing and equals nothing.
    NamedVariantArray withNull;
    withNull.add(NamedVariant(String(), 1));
    EXPECT_FALSE(withNull.hasName(String()));
    // Both sides are copies of the same array, but null names compare unequal, so the structure
    // does not even equal itself.
    EXPECT_NE(Variant(withNull), Variant(withNull));
}

TEST(ResultTest, CarriesFlagMessageAndCode)
{
    const auto ok = Vantor::Result::ok();
    EXPECT_TRUE(ok.wasOk());
    EXPECT_EQ(ok.getMessage(), String("OK"));
    EXPECT_EQ(ok.getCode(), 0);

    const Vantor::Result failure(false, String("Unexpected value."), 0);
    Vantor::Result copy = ok;
    copy = failure;
    EXPECT_TRUE(copy.failed());
    // Equal addresses show that assigning a Result shares the message text instead of duplicating
    // it.
    EXPECT_EQ(copy.getMessage().toRawUTF8(), failure.getMessage().toRawUTF8());
    EXPECT_EQ(Vantor::Result::fail(String("x")).getMessage(), String("x"));
}
