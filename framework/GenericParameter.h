#pragma once

#include "foundation/OwnedPointersArray.h"
#include "foundation/String.h"
#include "framework/ParameterRange.h"

namespace Vantor
{

// One piece [start, end] of a parameter's normalised interval with its own
// plain range, unit and printf format. The end belongs to the piece only when
// endInclusive is set.
template <typename T>
class NumericParameterRangeSlice
{
public:
    NumericParameterRangeSlice(T start, T end, bool endInclusive, const ParameterRange& range, const String& unit,
                               const String& format);

    // Start, end, endInclusive and the range decide equality; unit and format do not.
    bool operator==(const NumericParameterRangeSlice& other) const;
    bool operator!=(const NumericParameterRangeSlice& other) const { return !operator==(other); }

    bool containsValue(T normalised) const;
    bool containsPlainValue(T plain) const;
    T toPlainValue(T normalised) const;
    // The normalised value of a plain value inside the range.
    T toValue(T plain) const;
    String valueToText(T normalised) const;
    // The text, a blank and the unit, trimmed of blanks: no trailing blank without a unit.
    String valueToTextWithUnit(T normalised) const;

    T start;
    T end;
    bool endInclusive;
    ParameterRange range;
    String unit;
    String format;
};

// A self-describing parameter: its normalised value shown as text through
// range slices, and typed text parsed back. Message thread only.
template <typename T>
class GenericParameter
{
public:
    GenericParameter(const String& name, T defaultValue, const ParameterRange& range, const String& unit,
                     const char* format);
    virtual ~GenericParameter() = default;

    T getValue() const { return value; }
    T getDefaultValue() const { return defaultValue; }
    const String& getName() const { return name; }
    const NumericParameterRangeSlice<T>& getSlice(int index) const { return *slices[index]; }

    virtual T getPlainValue() const;
    virtual String getText() const;
    virtual String getTextWithUnit() const;
    // The empty String for an index outside the slices.
    virtual String getTextWithUnitInSlice(int sliceIndex) const;

    // A plain number inside some slice's range, not clamped. False for other text.
    virtual bool textToPlainValue(const String& text, T& plainValue) const;
    // A normalised value; a number outside every slice gives 0 below and 1 above.
    // False, leaving the output alone, for text that is not a number.
    virtual bool textToValue(const String& text, T& normalisedValue) const;

    virtual void setValue(T normalised) { value = normalised; }

    // Through the slice that holds the value; a value in no slice (NaN, outside
    // 0 to 1) gives itself, and empty text.
    virtual T toPlainValue(T normalised) const;
    virtual String valueToText(T normalised) const;
    virtual String valueToTextWithUnit(T normalised) const;

private:
    const NumericParameterRangeSlice<T>* findSlice(T normalised) const;
    const NumericParameterRangeSlice<T>* findSliceOfPlainValue(T plain) const;
    // Trimmed, lower-cased text with a trailing unit taken off, and whether it is a number.
    bool parseNumber(const String& text, T& number) const;

    String name;
    T value;
    T defaultValue;
    String unit;
    OwnedPointersArray<NumericParameterRangeSlice<T>> slices;
};

// A single-slice parameter built from a range, a curve type and a number of
// decimals, used to show a knob's value and read typed values.
class ParameterTextToValueMapper : public GenericParameter<float>
{
public:
    ParameterTextToValueMapper(float min, float max, int curveType, int decimals, const String& unit);
};

extern template class NumericParameterRangeSlice<float>;
extern template class GenericParameter<float>;

} // namespace Vantor
