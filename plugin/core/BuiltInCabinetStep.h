#pragma once

#include "foundation/Variant.h"

// The cabinet page's "<" and ">" step through the built-in cabinets by the number in the program's
// "InternalCabinet" text ("Cab 1" to "Cab 64").
namespace BuiltInCabinetStep
{
// The number after the text's first four characters ("Cab "), read as a stream extraction reads
// it: blanks skipped, an optional sign, digits up to the first other character. 0 when the value is
// no text, is four characters or shorter, or holds no number there.
int numberOf(const Vantor::Variant& internalCabinet);

// The next number (direction +1) or the previous one (-1) within 1 to count, wrapping around;
// a number outside that range steps to 1 or to count.
int adjacent(int number, int direction, int count);
} // namespace BuiltInCabinetStep
