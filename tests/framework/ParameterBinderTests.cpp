/*
 * Tests a two-way lookup between global and unit identifiers, kept separately for integer indices
 * and for string keys. Each bind writes one entry per direction, and the directions are then
 * queried, overwritten and removed independently. Lookups that find nothing return the caller's
 * fallback, or -1 or a null string when none is given.
 */
#include "framework/ParameterBinder.h"

#include <gtest/gtest.h>

using Vantor::ParameterBinder;
using Vantor::String;

TEST(ParameterBinder, FreshBinderBindsNothing)
{
    const ParameterBinder binder;

    EXPECT_FALSE(binder.isBound(5));
    EXPECT_FALSE(binder.isUnitIndexBound(0));
    EXPECT_EQ(binder.getUnitIndex(5, -1), -1);
    EXPECT_EQ(binder.getGlobalIndex(0, 7), 7);
    EXPECT_EQ(binder.getNumBoundIndices(), 0);
    EXPECT_EQ(binder.getNumBoundKeys(), 0);
    // The forms without fallback stay inside the maps for an unbound argument.
    EXPECT_EQ(binder.getUnitIndex(5), -1);
    EXPECT_EQ(binder.getGlobalIndex(5), -1);
    EXPECT_TRUE(binder.getUnitKey(String("IRPath")).isNull());
    EXPECT_TRUE(binder.getGlobalKey(String("IRPath")).isNull());
}

TEST(ParameterBinder, BindsBothDirections)
{
    ParameterBinder binder;
    binder.bind(68, 0);

    EXPECT_TRUE(binder.isBound(68));
    EXPECT_EQ(binder.getUnitIndex(68), 0);
    EXPECT_EQ(binder.getUnitIndex(68, -1), 0);
    EXPECT_TRUE(binder.isUnitIndexBound(0));
    EXPECT_EQ(binder.getGlobalIndex(0), 68);
    // The same number means different things on each side: 68 is bound as a global index and 0 as
    // a unit index, not the reverse.
    EXPECT_FALSE(binder.isBound(0));
    EXPECT_FALSE(binder.isUnitIndexBound(68));
}

TEST(ParameterBinder, LaterPairReplacesOnlyItsOwnDirection)
{
    ParameterBinder binder;
    binder.bind(68, 0);
    binder.bind(69, 0);

    // The second bind overwrites unit 0's entry, so it now leads to 69, while 68 and 69 both still
    // lead to 0. The count of 2 therefore follows the global side, as the unit side has one entry.
    EXPECT_EQ(binder.getGlobalIndex(0), 69);
    EXPECT_EQ(binder.getUnitIndex(68), 0);
    EXPECT_EQ(binder.getUnitIndex(69), 0);
    EXPECT_EQ(binder.getNumBoundIndices(), 2);
}

TEST(ParameterBinder, NegativeAndManyIndicesAreKeys)
{
    ParameterBinder binder;
    // Negative numbers are ordinary keys here, although -1 is also what a failed lookup returns
    // without a fallback.
    binder.bind(-3, -7);
    // Enough pairs to make the maps grow past their first bucket table.
    for (int i = 17; i <= 67; ++i)
        binder.bind(i, i - 17);

    EXPECT_EQ(binder.getUnitIndex(-3), -7);
    EXPECT_EQ(binder.getGlobalIndex(-7), -3);
    EXPECT_FALSE(binder.isBound(3));
    for (int i = 17; i <= 67; ++i)
    {
        EXPECT_EQ(binder.getUnitIndex(i), i - 17);
        EXPECT_EQ(binder.getGlobalIndex(i - 17), i);
    }
    // The loop adds 51 pairs, 17 to 67 inclusive, and the negative pair makes 52.
    EXPECT_EQ(binder.getNumBoundIndices(), 52);
}

TEST(ParameterBinder, UnbindRemovesPresentSidesOnly)
{
    ParameterBinder binder;
    binder.bind(68, 0);
    // Neither side is bound, so the call must leave the existing pair and the count untouched.
    binder.unbind(5, 9);
    EXPECT_EQ(binder.getNumBoundIndices(), 1);

    binder.unbind(68, 0);
    EXPECT_FALSE(binder.isBound(68));
    EXPECT_FALSE(binder.isUnitIndexBound(0));
    EXPECT_EQ(binder.getNumBoundIndices(), 0);
}

TEST(ParameterBinder, KeysMapBothWaysWithFallback)
{
    ParameterBinder binder;
    const String fallback("fallback");
    binder.bindKey(String("InternalCabinet"), String("Cabinet"));

    EXPECT_TRUE(binder.isKeyBound(String("InternalCabinet")));
    // Keys are compared case-sensitively.
    EXPECT_FALSE(binder.isKeyBound(String("internalcabinet")));
    EXPECT_TRUE(binder.isUnitKeyBound(String("Cabinet")));
    EXPECT_EQ(binder.getUnitKey(String("InternalCabinet"), fallback), String("Cabinet"));
    EXPECT_EQ(binder.getUnitKey(String("IRPath"), fallback), fallback);
    EXPECT_EQ(binder.getGlobalKey(String("Cabinet"), fallback), String("InternalCabinet"));
    // A global key is not found when looked up as a unit key, so the fallback comes back.
    EXPECT_EQ(binder.getGlobalKey(String("InternalCabinet"), fallback), fallback);
    EXPECT_EQ(binder.getNumBoundKeys(), 1);

    // The result tells whether something was removed: false for two absent keys, true for the
    // bound pair below.
    EXPECT_FALSE(binder.unbindKey(String("Other"), String("Missing")));
    EXPECT_EQ(binder.getNumBoundKeys(), 1);
    EXPECT_TRUE(binder.unbindKey(String("InternalCabinet"), String("Cabinet")));
    EXPECT_FALSE(binder.isKeyBound(String("InternalCabinet")));
    EXPECT_FALSE(binder.isUnitKeyBound(String("Cabinet")));
}
