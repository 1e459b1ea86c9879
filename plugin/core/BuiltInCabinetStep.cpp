#include "plugin/core/BuiltInCabinetStep.h"

namespace
{
constexpr int prefixLength = 4;
} // namespace

int BuiltInCabinetStep::numberOf(const Vantor::Variant& internalCabinet)
{
    if (!internalCabinet.isString())
        return 0;
    const Vantor::String text = internalCabinet.getString();
    // A shorter text has no number, and reading past its end is out of bounds.
    if (text.isNull() || text.length() <= prefixLength)
        return 0;
    return text.substring(prefixLength).getIntValue();
}

int BuiltInCabinetStep::adjacent(int number, int direction, int count)
{
    if (direction > 0)
        return number >= 0 && number < count ? number + 1 : 1;
    return number >= 2 && number <= count ? number - 1 : count;
}
