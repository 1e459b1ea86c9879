/*
 * Searches, measures and frees NUL-terminated UTF-8 text, counting positions in code points while
 * comparing plain bytes. Stepping between code points is left to Utf. A forward search turns its
 * start index into a pointer once, and findCodePointIndex then moves index and pointer on
 * together.
 */
#include "foundation/CharPointer.h"

#include "foundation/Utf.h"

#include <cstdlib>
#include <cstring>

namespace Vantor
{
namespace
{
bool startsWithBytes(const char* p, const char* other) noexcept
{
    // A terminator in p differs from the nonzero byte of other, so the loop stops there and reads
    // past neither text.
    for (; *other != 0; ++p, ++other)
        if (*p != *other)
            return false;
    return true;
}
} // namespace

int64_t findCodePointIndex(const char* start, int64_t startIndex, const char* other, const char** foundAt) noexcept
{
    const int64_t otherLength = Utf::countCodePoints(other);
    const bool singleByte = other[0] == 0 || other[1] == 0;

    int64_t index = startIndex;
    for (const char* p = start; *p != 0; p = Utf::nextCodePoint(p), ++index)
    {
        if (*p != other[0])
            continue;
        // With too few code points left for other here, no later position can match either.
        if (!Utf::hasCodePoints(p, otherLength))
            return -1;
        if (singleByte || startsWithBytes(p, other))
        {
            if (foundAt != nullptr)
                *foundAt = p;
            return index;
        }
    }
    return -1;
}

const char* CharPointer<0>::getPointerAt(int64_t index) const noexcept
{
    return Utf::skipCodePoints(text, index);
}

int64_t CharPointer<0>::indexOf(const CharPointer& other, int64_t from) const noexcept
{
    if (from < 0)
        from = 0;
    // There must be a code point at from itself: in a text of 3, from 3 asks for 4 and gives -1.
    if (!Utf::hasCodePoints(text, from + 1))
        return -1;
    return findCodePointIndex(getPointerAt(from), from, other.text, nullptr);
}

int64_t CharPointer<0>::lastIndexOf(const CharPointer& other) const noexcept
{
    if (*other.text == 0)
        return -1;

    const int64_t otherLength = Utf::countCodePoints(other.text);
    int64_t found = -1;
    int64_t index = 0;
    // Tries each position, so overlapping matches count: "aa" in "aaa" gives 1.
    for (const char* p = text; *p != 0; p = Utf::nextCodePoint(p), ++index)
        if (startsWithBytes(p, other.text) && Utf::hasCodePoints(p, otherLength))
            found = index;
    return found;
}

uint32_t CharPointer<0>::getCodePointAt(int64_t index) const noexcept
{
    return Utf::codePointAt(getPointerAt(index));
}

int64_t CharPointer<0>::getNumBytes(bool includeTerminator) const noexcept
{
    return static_cast<int64_t>(std::strlen(text)) + (includeTerminator ? 1 : 0);
}

void CharPointer<0>::freeText() noexcept
{
    std::free(text);
    // A second call then passes null to free, which does nothing.
    text = nullptr;
}

bool CharPointer<0>::equals(const CharPointer& other) const noexcept
{
    return std::strcmp(text, other.text) == 0;
}

bool CharPointer<0>::isValidUTF8(const char* data, int numBytes, bool nulOnlyAtEnd) noexcept
{
    return Utf::isValid(data, numBytes, nulOnlyAtEnd);
}
} // namespace Vantor
