/*
 * Cuts one text into tokens, keeping a position that each nextToken call moves past what it
 * returned, so tokens come out once and in order. Trimming at construction lets the mode without
 * delimiters rely on a text that neither starts nor ends with one.
 */
#include "foundation/StringTokenizer.h"

namespace Vantor
{
StringTokenizer::StringTokenizer(const String& textToSplit, uint32_t delimiterCodePoint, bool returnDelimiters)
    : text(textToSplit.isNull() || returnDelimiters ? textToSplit : textToSplit.trim(delimiterCodePoint)),
      delimiter(String::fromCodePoint(delimiterCodePoint)), returnDelimiters(returnDelimiters)
{
}

String StringTokenizer::nextToken()
{
    const int64_t length = text.length();
    if (position >= length)
    {
        if (!returnDelimiters)
            return String::getEmpty();
        ++position;
        return delimiter;
    }

    const int64_t found = text.indexOf(delimiter, position);
    if (returnDelimiters)
    {
        const int64_t end = found < 0 ? length : found;
        if (end == position)
        {
            // With delimiters returned, "a.b" at '.' gives "a", ".", "b": a text token stops on
            // the delimiter, which the next call finds at its own position.
            ++position;
            return delimiter;
        }
        String token = text.substring(position, end);
        position = end;
        return token;
    }

    if (found < 0)
    {
        String token = text.substring(position);
        position = length;
        return token;
    }

    String token = text.substring(position, found);
    position = found + 1;
    while (position < length && text.matchesAt(delimiter, position))
        ++position;
    return token;
}
} // namespace Vantor
