#pragma once

#include "foundation/String.h"

#include <cstdint>

namespace Vantor
{
// Splits a text at one delimiter code point ("1.5.0" at '.' gives "1", "5", "0").
//
// Without returnDelimiters the text is trimmed of the delimiter and a run of delimiters
// separates two tokens, so no token is empty; with it every delimiter is a token of its own.
class StringTokenizer
{
public:
    StringTokenizer(const String& text, uint32_t delimiter, bool returnDelimiters);

    bool hasMoreTokens() const noexcept { return position < text.length(); }

    // The next token; past the end the empty String, or the delimiter when delimiters are returned.
    String nextToken();

private:
    String text;
    String delimiter;
    int64_t position = 0;
    bool returnDelimiters;
};
} // namespace Vantor
