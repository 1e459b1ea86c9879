/*
 * Checks the free curve functions first, then ParameterRange, which puts a curve between a
 * normalised value and a plain one, then the text conversions built on ranges. Forward curves are
 * pinned by tables of worked values, and the inverse is checked by feeding it forward results. The
 * text tests go from number to text and back, so a change in a curve, a range or a format can show
 * up in several tests. Failed conversions are detected with sentinel values placed in the output
 * beforehand.
 */
#include "framework/GenericParameter.h"
#include "framework/ParameterRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Vantor::mapThroughCurve;
using Vantor::mapThroughCurveInverse;
using Vantor::ParameterRange;
using Vantor::ParameterTextToValueMapper;
using Vantor::String;

namespace
{

// One row of curve input. The inverse test reuses it with x and expected set to 0, because it
// sweeps x itself and reads neither field.
struct CurveCase
{
    int type;
    float shape, breakValue, x, expected;
};

TEST(ParameterCurve, ForwardValues)
{
    // Types 3 and 4 behave as two half-size copies of types 1 and 2: type 3 at 0.25 gives half of
    // type 1 at 0.5, 0.1 / 2 = 0.05, and type 4 gives 0.9 / 2 = 0.45. Type 5 is two straight lines
    // meeting at height breakValue: with shape 0.2 and break 0.6 the bend is at x = 0.2, so x =
    // 0.1 gives 0.3. A shape of 0, a break of 0 or 1, and an unknown type all return x unchanged.
    const CurveCase cases[] = {
        { 1, 9, 0, 0.5f, 0.1f },      { 2, 9, 0, 0.5f, 0.9f },      { 1, 9, 0, 1.0f, 1.0f },
        { 1, 1, 0, 0.3f, 0.3f },      { 2, 1, 0, 0.3f, 0.3f },      { 3, 9, 0, 0.5f, 0.5f },
        { 3, 9, 0, 0.0f, 0.0f },      { 3, 9, 0, 1.0f, 1.0f },      { 4, 9, 0, 0.5f, 0.5f },
        { 4, 9, 0, 0.0f, 0.0f },      { 4, 9, 0, 1.0f, 1.0f },      { 3, 9, 0, 0.25f, 0.05f },
        { 4, 9, 0, 0.25f, 0.45f },    { 5, 2, 0.1f, 0.25f, 0.05f }, { 5, 2, 0.1f, 0.5f, 0.1f },
        { 5, 2, 0.1f, 0.75f, 0.55f }, { 5, 0, 0.1f, 0.25f, 0.25f }, { 5, 2, 0, 0.25f, 0.25f },
        { 5, 2, 1, 0.25f, 0.25f },    { 6, 0, 0.1f, 0.25f, 0.25f }, { 5, 0.2f, 0.6f, 0.1f, 0.3f },
        { 7, 4, 0, 0.0f, 0.125f },    { 7, 4, 0, 0.5f, 0.625f },    { 7, 4, 0, 1.0f, 0.875f },
        { 7, 2.5f, 0, 0.9f, 0.75f }, // 2.5 rounds to 2 steps
        { 0, 9, 0, 0.3f, 0.3f },      { 8, 9, 0, 0.3f, 0.3f },      { -1, 9, 0, 0.3f, 0.3f },
    };
    for (const CurveCase& c : cases)
        EXPECT_NEAR(mapThroughCurve(c.x, c.type, c.shape, c.breakValue), c.expected, 1e-6f)
            << "type " << c.type << " shape " << c.shape << " break " << c.breakValue << " x " << c.x;
}

// Type 7 is left out because a step curve sends many inputs to one output and so has no inverse to
// recover x from.
TEST(ParameterCurve, InverseUndoesForward)
{
    const CurveCase cases[] = {
        { 1, 9, 0, 0, 0 },       { 2, 9, 0, 0, 0 },    { 3, 9, 0, 0, 0 },    { 4, 9, 0, 0, 0 },
        { 3, 0.3f, 0, 0, 0 },    { 5, 2, 0.1f, 0, 0 }, { 6, 2, 0.1f, 0, 0 }, { 5, 0.3f, 0.8f, 0, 0 },
        { 6, 0.3f, 0.8f, 0, 0 }, { 0, 0, 0, 0, 0 },    { 8, 9, 0, 0, 0 },
    };
    for (const CurveCase& c : cases)
        for (float x = 0.0f; x <= 1.0f; x += 0.0625f)
        {
            // The step of 0.0625 is exact in binary, so the sweep lands on 1.0 itself and tests
            // both end points without drift.
            const float y = mapThroughCurve(x, c.type, c.shape, c.breakValue);
            EXPECT_NEAR(mapThroughCurveInverse(y, c.type, c.shape, c.breakValue), x, 2e-6f)
                << "type " << c.type << " shape " << c.shape << " x " << x;
        }
    EXPECT_NEAR(mapThroughCurveInverse(0.1f, 1, 9.0f, 0.0f), 0.5f, 1e-6f);
}

TEST(ParameterCurve, StepCurveMapsEveryStepCentreToItselfAndInvertsAsIdentity)
{
    // With 5 steps, k = 2 gives the centre 2.5 / 5 = 0.5. The curve returns the centre of the step
    // that x falls in, so applying it twice changes nothing more.
    for (int k = 0; k < 5; ++k)
    {
        const float centre = (static_cast<float>(k) + 0.5f) / 5.0f;
        EXPECT_FLOAT_EQ(mapThroughCurve(centre, 7, 5.0f, 0.0f), centre);
    }
    EXPECT_EQ(mapThroughCurveInverse(0.3f, 7, 4.0f, 0.0f), 0.3f);
}

TEST(ParameterCurve, FloatAndDoubleFormsAgree)
{
    for (int type = 0; type <= 7; ++type)
        for (double x = 0.0; x <= 1.0; x += 0.125)
        {
            // Types 5 and 6 need a shape between 0 and 1 here to place their bend inside the
            // range; the other types use 9.
            const double shape = type == 5 || type == 6 ? 0.5 : 9.0;
            EXPECT_NEAR(mapThroughCurve(x, type, shape, 0.1),
                        mapThroughCurve(static_cast<float>(x), type, static_cast<float>(shape), 0.1f), 1e-6)
                << "type " << type << " x " << x;
        }
}

TEST(ParameterCurve, StepCurveSurvivesValuesItCannotQuantise)
{
    // NaN compares unequal to itself, so the result has to be checked with isnan rather than
    // EXPECT_EQ.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(mapThroughCurve(nan, 7, 4.0f, 0.0f)));
    // Zero steps cannot divide the range, so x comes back as it is, as does a value far too large
    // to number its step.
    EXPECT_EQ(mapThroughCurve(0.4f, 7, 0.0f, 0.0f), 0.4f);
    EXPECT_EQ(mapThroughCurve(1e30f, 7, 4.0f, 0.0f), 1e30f);
}

TEST(ParameterRange, PlainAndNormalisedValues)
{
    ParameterRange range;
    range.min = 20.0f;
    range.max = 220.0f;
    range.curveType = 1;
    range.shape = 9.0f;
    // The curve turns 0.5 into 0.1, and 20 + 200 * 0.1 = 40.
    EXPECT_FLOAT_EQ(range.toPlain(0.5f), 40.0f);
    EXPECT_FLOAT_EQ(range.toPlain(1.5f), 20.0f + 200.0f * mapThroughCurve(1.5f, 1, 9.0f, 0.0f)); // not clamped
    EXPECT_FLOAT_EQ(range.toNormalised(40.0f), 0.5f);
    // Unlike toPlain, the way back clamps: values past either end give exactly 1 or 0.
    EXPECT_EQ(range.toNormalised(500.0f), 1.0f);
    EXPECT_EQ(range.toNormalised(220.0f), 1.0f);
    EXPECT_EQ(range.toNormalised(-3.0f), 0.0f);

    ParameterRange point;
    // An empty span would make the normalising division 0 / 0. The point itself counts as the
    // upper end and gives 1, anything below it gives 0.
    point.min = point.max = 2.0f;
    EXPECT_EQ(point.toNormalised(2.0f), 1.0f);
    EXPECT_EQ(point.toNormalised(1.0f), 0.0f);
}

// Text

TEST(ParameterText, MapperShowsValuesWithItsDecimals)
{
    // The arguments are minimum, maximum, curve type, number of decimals and unit. A new mapper
    // stands at the normalised value 0.5.
    ParameterTextToValueMapper mapper(0.0f, 1.0f, 0, 2, String(""));
    EXPECT_EQ(mapper.getName().toStdString(), "ParameterTextToValueMapper");
    EXPECT_EQ(mapper.getValue(), 0.5f);
    EXPECT_EQ(mapper.getText().toStdString(), "0.50");
    EXPECT_EQ(mapper.getTextWithUnit().toStdString(), "0.50"); // no trailing blank without a unit
    // 0.125 is exact in binary, so this is a true tie and rounds to the even digit, 0.12 rather
    // than 0.13.
    EXPECT_EQ(mapper.valueToText(0.125f).toStdString(), "0.12");

    ParameterTextToValueMapper milliseconds(0.0f, 200.0f, 0, 1, String("ms"));
    milliseconds.setValue(0.25f);
    EXPECT_EQ(milliseconds.getTextWithUnit().toStdString(), "50.0 ms");
    // Slice 0 is the one that holds the value; an index with no slice behind it gives an empty
    // text.
    EXPECT_EQ(milliseconds.getTextWithUnitInSlice(0).toStdString(), "50.0 ms");
    EXPECT_TRUE(milliseconds.getTextWithUnitInSlice(3).isEmpty());
    EXPECT_FLOAT_EQ(milliseconds.getPlainValue(), 50.0f);
}

TEST(ParameterText, MapperPicksTheShapeForItsCurve)
{
    struct Case
    {
        int type;
        float shape, breakValue;
    };
    // The constructor takes no shape, so it picks one from the curve type. Type 7 gets shape 0,
    // with which the step curve passes values through unchanged.
    const Case cases[] = { { 0, 0, 0 }, { 1, 9, 0 }, { 4, 9, 0 }, { 5, 0.5f, 0.1f }, { 6, 0.5f, 0.1f }, { 7, 0, 0 } };
    for (const Case& c : cases)
    {
        ParameterTextToValueMapper mapper(0.0f, 10.0f, c.type, 1, String(""));
        const ParameterRange& range = mapper.getSlice(0).range;
        EXPECT_EQ(range.shape, c.shape) << c.type;
        EXPECT_EQ(range.breakValue, c.breakValue) << c.type;
        EXPECT_TRUE(range.minInclusive && range.maxInclusive);
    }
}

TEST(ParameterText, TypedTextToNormalisedValue)
{
    struct Case
    {
        const char* text;
        bool ok;
        float value; // what the output holds afterwards; it starts at -7
    };
    // Numbers outside the range succeed and are clamped, so "2" gives 1. Text that is not a number
    // as a whole, such as "0,5" or "0.5x", fails and must leave the output at -7.
    const Case cases[] = {
        { "0.25", true, 0.25f },  { "  0.25  ", true, 0.25f }, { "2", true, 1.0f },  { "-1", true, 0.0f },
        { "abc", false, -7.0f },  { "0,5", false, -7.0f },     { "", false, -7.0f }, { "1e-1", true, 0.1f },
        { "0.5x", false, -7.0f }, { "+0.75", true, 0.75f },
    };
    ParameterTextToValueMapper mapper(0.0f, 1.0f, 0, 2, String(""));
    for (const Case& c : cases)
    {
        float value = -7.0f;
        EXPECT_EQ(mapper.textToValue(String(c.text), value), c.ok) << c.text;
        EXPECT_FLOAT_EQ(value, c.value) << c.text;
    }
}

// The unit may follow with or without a blank, or be missing; each text means 50 / 200 = 0.25.
TEST(ParameterText, TypedUnitIsStrippedIgnoringCase)
{
    ParameterTextToValueMapper mapper(0.0f, 200.0f, 0, 1, String("mS"));
    const char* texts[] = { "50ms", "50 MS", " 50 Ms ", "50" };
    for (const char* text : texts)
    {
        float value = -1.0f;
        EXPECT_TRUE(mapper.textToValue(String(text), value)) << text;
        EXPECT_FLOAT_EQ(value, 0.25f) << text;
    }
    float value = -1.0f;
    // Only the mapper's own unit is stripped, so the "s" stays behind and the text is no number.
    EXPECT_FALSE(mapper.textToValue(String("50 s"), value));
}

TEST(ParameterText, TypedTextGoesThroughTheInverseCurve)
{
    ParameterTextToValueMapper mapper(20.0f, 220.0f, 1, 1, String("Hz"));
    float value = 0.0f;
    ASSERT_TRUE(mapper.textToValue(String("40 Hz"), value));
    EXPECT_FLOAT_EQ(value, 0.5f);

    // The shown text parses back to the value up to the decimals.
    for (float x = 0.0f; x <= 1.0f; x += 0.125f)
    {
        // One decimal loses at most 0.05 of the plain value. The comparison is made on plain
        // values because the curve would stretch that error unevenly over the normalised ones.
        float back = -1.0f;
        ASSERT_TRUE(mapper.textToValue(mapper.valueToTextWithUnit(x), back));
        EXPECT_NEAR(mapper.toPlainValue(back), mapper.toPlainValue(x), 0.0501f) << x; // half the last decimal
    }
}

TEST(ParameterText, PlainValueMustLieInTheRange)
{
    Vantor::ParameterRange range;
    range.min = -10.0f;
    range.max = 10.0f;
    // With the upper end excluded, -10 is still accepted while 10 is refused just like 11, and the
    // output keeps its 99.
    range.maxInclusive = false;
    Vantor::GenericParameter<float> parameter(String("Bias"), 0.5f, range, String(""), "%.1f");

    struct Case
    {
        const char* text;
        bool ok;
        float value;
    };
    const Case cases[] = { { "3.5", true, 3.5f },
                           { "-10", true, -10.0f },
                           { "10", false, 99.0f },
                           { "11", false, 99.0f },
                           { "x", false, 99.0f } };
    for (const Case& c : cases)
    {
        float value = 99.0f;
        EXPECT_EQ(parameter.textToPlainValue(String(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }

    // On the excluded end point textToValue succeeds but leaves the output alone.
    float value = 99.0f;
    EXPECT_TRUE(parameter.textToValue(String("10"), value));
    EXPECT_EQ(value, 99.0f);
}

TEST(ParameterText, ValueOutsideEverySliceIsHandledSafely)
{
    ParameterTextToValueMapper mapper(0.0f, 1.0f, 0, 2, String(""));
    // NaN lies in no slice, so there is no format to print it with and the text is empty, as for
    // 1.5.
    EXPECT_TRUE(mapper.valueToText(std::numeric_limits<float>::quiet_NaN()).isEmpty());
    EXPECT_TRUE(mapper.valueToTextWithUnit(1.5f).isEmpty());
    // Conversion to a plain value does not clamp and still gives a number below the range.
    EXPECT_EQ(mapper.toPlainValue(-0.5f), -0.5f);
    EXPECT_EQ(mapper.valueToText(1.0f).toStdString(), "1.00"); // the last slice includes its end
}

} // namespace
