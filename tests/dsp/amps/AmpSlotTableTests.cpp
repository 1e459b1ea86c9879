/*
 * Checks that slotFor divides 0 to 1 evenly into slots 0 to 5, clamps values outside that range
 * and sends NaN to slot 0.
 */
#include "dsp/amps/AmpSlotTable.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(AmpSlotTable, AmpModelSelectsASlotWhateverItsValue)
{
    const struct
    {
        float value;
        int slot;
    } cases[] = {
        { NAN, 0 },    { -1.0f, 0 }, { 0.0f, 0 }, { 1.0f / 6.0f, 1 }, { 0.16f, 0 },     { 0.5f, 3 },
        { 0.999f, 5 }, { 1.0f, 5 },  { 2.0f, 5 }, { INFINITY, 5 },    { -INFINITY, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmpSlotTable::slotFor(c.value), c.slot) << c.value;
}
