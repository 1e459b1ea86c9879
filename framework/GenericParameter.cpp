/*
 * Converts a parameter's normalised position to a plain value and to text, and parses text back
 * into either. A parameter holds a list of slices, each mapping a stretch of the normalised range
 * to its own plain range, and a conversion delegates to the first slice that contains the value.
 * Text takes the opposite path: the unit is stripped, the number read, and the slice looked up by
 * plain value. Conversions leave the stored value as it is.
 */
#include "framework/GenericParameter.h"

#include <locale>
#include <sstream>
#include <string>

namespace Vantor
{

namespace
{

const uint32_t blank = 32;

// A stream extraction of a number of type N that reads the whole text.
template <typename N>
bool extractWhole(const std::string& text, N& number)
{
    // The classic locale keeps the decimal point a dot whatever locale the program has set. "1.5"
    // passes, while "1.5x" stops at the x and is refused.
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    stream >> number;
    return !stream.fail() && stream.peek() == std::char_traits<char>::eof();
}

} // namespace

template <typename T>
NumericParameterRangeSlice<T>::NumericParameterRangeSlice(T start_, T end_, bool endInclusive_,
                                                          const ParameterRange& range_, const String& unit_,
                                                          const String& format_)
    : start(start_), end(end_), endInclusive(endInclusive_), range(range_), unit(unit_), format(format_)
{
}

template <typename T>
bool NumericParameterRangeSlice<T>::operator==(const NumericParameterRangeSlice& other) const
{
    // Unit and format are left out, so slices that differ only in how they print compare equal.
    return start == other.start && end == other.end && endInclusive == other.endInclusive && range == other.range;
}

template <typename T>
bool NumericParameterRangeSlice<T>::containsValue(T normalised) const
{
    // The end is tested first because a border shared by two slices must belong to one of them:
    // with an exclusive end it falls to the slice that starts there.
    if (normalised == end)
        return endInclusive;
    return start <= normalised && normalised < end;
}

template <typename T>
bool NumericParameterRangeSlice<T>::containsPlainValue(T plain) const
{
    // Each bound follows its own flag. Where min equals max, the min flag decides.
    if (plain == range.min)
        return range.minInclusive;
    if (plain == range.max)
        return range.maxInclusive;
    return range.min < plain && plain < range.max;
}

template <typename T>
T NumericParameterRangeSlice<T>::toPlainValue(T normalised) const
{
    // Rescales the position within the slice to 0..1 before the range's curve applies: in a slice
    // from 0.5 to 1, 0.75 becomes 0.5. Start and end must differ, since their distance is the
    // divisor.
    return range.toPlain((normalised - start) / (end - start));
}

template <typename T>
T NumericParameterRangeSlice<T>::toValue(T plain) const
{
    // The inverse of toPlainValue: if the range returns 0.5, a slice from 0.5 to 1 yields 0.5 +
    // 0.5 * 0.5 = 0.75.
    return start + (end - start) * range.toNormalised(plain);
}

template <typename T>
String NumericParameterRangeSlice<T>::valueToText(T normalised) const
{
    return String(static_cast<double>(toPlainValue(normalised)), format.toRawUTF8());
}

template <typename T>
String NumericParameterRangeSlice<T>::valueToTextWithUnit(T normalised) const
{
    // With an empty unit the joining space would be left at the end; trim removes it.
    return (valueToText(normalised) + " " + unit).trim(blank);
}

template <typename T>
GenericParameter<T>::GenericParameter(const String& name_, T defaultValue_, const ParameterRange& range,
                                      const String& unit_, const char* format)
    : name(name_), value(defaultValue_), defaultValue(defaultValue_), unit(unit_), slices(1)
{
    // The single slice includes its end, so a normalised value of exactly 1 still finds it.
    slices.add(
        new NumericParameterRangeSlice<T>(static_cast<T>(0), static_cast<T>(1), true, range, unit_, String(format)));
}

template <typename T>
const NumericParameterRangeSlice<T>* GenericParameter<T>::findSlice(T normalised) const
{
    // List order matters: where slices overlap, the earlier one wins.
    for (const NumericParameterRangeSlice<T>* slice : slices)
        if (slice->containsValue(normalised))
            return slice;
    return nullptr;
}

template <typename T>
const NumericParameterRangeSlice<T>* GenericParameter<T>::findSliceOfPlainValue(T plain) const
{
    for (const NumericParameterRangeSlice<T>* slice : slices)
        if (slice->containsPlainValue(plain))
            return slice;
    return nullptr;
}

template <typename T>
T GenericParameter<T>::toPlainValue(T normalised) const
{
    const NumericParameterRangeSlice<T>* slice = findSlice(normalised);
    // A value outside every slice comes back unchanged, whereas the text conversions return an
    // empty string for it.
    return slice != nullptr ? slice->toPlainValue(normalised) : normalised;
}

template <typename T>
String GenericParameter<T>::valueToText(T normalised) const
{
    const NumericParameterRangeSlice<T>* slice = findSlice(normalised);
    return slice != nullptr ? slice->valueToText(normalised) : String::getEmpty();
}

template <typename T>
String GenericParameter<T>::valueToTextWithUnit(T normalised) const
{
    const NumericParameterRangeSlice<T>* slice = findSlice(normalised);
    return slice != nullptr ? slice->valueToTextWithUnit(normalised) : String::getEmpty();
}

template <typename T>
T GenericParameter<T>::getPlainValue() const
{
    return toPlainValue(value);
}

template <typename T>
String GenericParameter<T>::getText() const
{
    return valueToText(value);
}

template <typename T>
String GenericParameter<T>::getTextWithUnit() const
{
    return valueToTextWithUnit(value);
}

template <typename T>
String GenericParameter<T>::getTextWithUnitInSlice(int sliceIndex) const
{
    if (sliceIndex < 0 || sliceIndex >= slices.size())
        return String::getEmpty();
    // The slice is used even when the value lies outside it, so the position passed to its range
    // can be below 0 or above 1.
    return slices[sliceIndex]->valueToTextWithUnit(value);
}

template <typename T>
bool GenericParameter<T>::parseNumber(const String& text, T& number) const
{
    // Text and unit are both lower-cased, so case does not matter, and the unit is optional: with
    // the unit "Hz", "440 HZ" and "440" both read as 440.
    String prepared = text.trim(blank).toLowerCase();
    if (!unit.isNullOrEmpty())
    {
        const String lowerUnit = unit.toLowerCase();
        if (prepared.endsWith(lowerUnit))
            prepared = prepared.upTo(lowerUnit, false).trim(blank);
    }
    const std::string bytes = prepared.toStdString();
    double asDouble = 0.0;
    // Checking as double decides whether the text is a number at all; the second read then
    // converts it to T. For float, "1e300" passes the check and is stored as the largest finite
    // float.
    if (!extractWhole(bytes, asDouble))
        return false;
    std::istringstream stream(bytes);
    stream.imbue(std::locale::classic());
    stream >> number;
    return true;
}

template <typename T>
bool GenericParameter<T>::textToPlainValue(const String& text, T& plainValue) const
{
    T number{};
    // A number that no slice contains is refused here, and plainValue keeps its old content on
    // failure.
    if (!parseNumber(text, number) || findSliceOfPlainValue(number) == nullptr)
        return false;
    plainValue = number;
    return true;
}

template <typename T>
bool GenericParameter<T>::textToValue(const String& text, T& normalisedValue) const
{
    T number{};
    if (!parseNumber(text, number))
        return false;
    // Unlike textToPlainValue, this clamps: with a range of 20 to 20000, "5" gives 0 and "30000"
    // gives 1. It relies on the first slice holding the lowest plain values and the last the
    // highest.
    if (const NumericParameterRangeSlice<T>* slice = findSliceOfPlainValue(number))
        normalisedValue = slice->toValue(number);
    else if (number < slices[0]->range.min)
        normalisedValue = static_cast<T>(0);
    else if (number > slices[slices.size() - 1]->range.max)
        normalisedValue = static_cast<T>(1);
    return true;
}

// A one-slice float parameter whose range is described by plain arguments; with decimals of 2 the
// format becomes "%.2f".
ParameterTextToValueMapper::ParameterTextToValueMapper(float min, float max, int curveType, int decimals,
                                                       const String& unit)
    : GenericParameter<float>(
          "ParameterTextToValueMapper", 0.5f,
          [&]
          {
              // Built in a lambda called on the spot, because the base constructor needs the
              // finished range before this constructor's body runs. Curve types outside 1 to 6
              // keep the default shape and break value.
              ParameterRange range;
              range.min = min;
              range.max = max;
              range.curveType = curveType;
              if (curveType >= 1 && curveType <= 4)
                  range.shape = 9.0f;
              else if (curveType == 5 || curveType == 6)
              {
                  range.shape = 0.5f;
                  range.breakValue = 0.1f;
              }
              return range;
          }(),
          unit, ("%." + std::to_string(decimals) + "f").c_str())
{
}

// The member templates are defined in this source file, so a parameter of another number type
// needs its own instantiation here to link.
template class NumericParameterRangeSlice<float>;
template class GenericParameter<float>;

} // namespace Vantor
