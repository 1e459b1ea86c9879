/*
 * Builds immutable text on a reference-counted buffer that copies share. Operations that change
 * text write new bytes to a fresh block and pass it, directly or through copyOfBytes, to adopt,
 * which creates the buffer and counts the code points once; where nothing changes, several return
 * the same String instead. Positions arrive as code points and become byte pointers before bytes
 * are compared or copied. The const char* constructor normalises its input, while copyOfBytes
 * keeps the bytes as they are.
 */
#include "foundation/String.h"

#include "foundation/LowerCase.h"
#include "foundation/NumberText.h"
#include "foundation/Utf.h"

#include <cstdlib>
#include <cstring>

namespace Vantor
{
namespace
{
char* allocateText(std::size_t numBytes)
{
    // The extra zeroed byte is the terminator, so callers copy only the text itself.
    auto* text = static_cast<char*>(std::calloc(numBytes + 1, 1));
    if (text == nullptr)
        std::abort();
    return text;
}
} // namespace

String String::adopt(char* text)
{
    String s;
    s.buffer = new CharPointer<0>(text);
    s.buffer->incReferenceCount();
    s.numCodePoints = Utf::countCodePoints(text);
    return s;
}

String String::copyOfBytes(const char* begin, const char* end)
{
    const auto numBytes = static_cast<std::size_t>(end - begin);
    char* text = allocateText(numBytes);
    std::memcpy(text, begin, numBytes);
    return adopt(text);
}

// Both returns use the byte-range constructor because the const char* one calls this function and
// would recurse without end.
static String normalised(const char* utf8)
{
    if (Utf::isNormalised(utf8))
        return String(utf8, 0, static_cast<int64_t>(std::strlen(utf8)));
    const std::string bytes = Utf::encode(Utf::decode(utf8));
    return String(bytes.c_str(), 0, static_cast<int64_t>(bytes.size()));
}

String::String(const char* utf8)
{
    if (utf8 != nullptr)
        *this = normalised(utf8);
}

// Passing c_str() ends the text at the first NUL inside utf8 and normalises it.
String String::fromStdString(const std::string& utf8)
{
    return String(utf8.c_str());
}

// Here start and end are byte offsets, unlike the code-point indices used elsewhere.
String::String(const char* data, int64_t start, int64_t end) : String(copyOfBytes(data + start, data + end)) {}

String::String(int codePoint)
{
    const std::string bytes = codePoint >= 0 ? Utf::encodeCodePoint(static_cast<uint32_t>(codePoint)) : std::string();
    // Negative values and those above 0x10FFFF both leave bytes empty and end up as "?".
    const std::string text = bytes.empty() ? std::string("?") : bytes;
    *this = copyOfBytes(text.data(), text.data() + text.size());
}

String String::fromCodePoint(uint32_t codePoint)
{
    // Tested first because the encoding of such a value is empty and would give the empty String.
    if (codePoint > 0x10FFFF)
        return String("?");
    return String(Utf::encodeCodePoint(codePoint).c_str());
}

String::String(bool value, bool asWords) : String(asWords ? (value ? "true" : "false") : (value ? "1" : "0")) {}

String String::fromFormattedInteger(int64_t value, const char* format)
{
    const std::string text = NumberText::formatInteger(value, format);
    return copyOfBytes(text.data(), text.data() + text.size());
}

String::String(double value, const char* format)
{
    // Catches -0.0 too, so "%.2f" gives "0" for it, not "-0.00"; NaN compares unequal and goes on
    // to the formatter.
    if (value == 0.0)
    {
        *this = String("0");
        return;
    }
    const std::string text = NumberText::formatDouble(value, format);
    *this = copyOfBytes(text.data(), text.data() + text.size());
}

String::String(float value, const char* format) : String(static_cast<double>(value), format) {}

String String::fromUTF16(const char16_t* text, int64_t startIndex)
{
    const std::u32string codePoints = Utf::decodeUTF16(text);
    const auto start = static_cast<std::size_t>(startIndex < 0 ? 0 : startIndex);
    // Decoding comes before the cut, so a surrogate pair counts as one position. The range test
    // keeps substr from throwing when start lies past the end; the result is then empty, not null.
    const std::string bytes = start < codePoints.size() ? Utf::encode(codePoints.substr(start)) : std::string();
    return copyOfBytes(bytes.data(), bytes.data() + bytes.size());
}

String::String(const String& other) noexcept : buffer(other.buffer), numCodePoints(other.numCodePoints)
{
    if (buffer != nullptr)
        buffer->incReferenceCount();
}

// Takes over the other String's reference without touching the count; clearing the source keeps
// its destructor from releasing that reference.
String::String(String&& other) noexcept : buffer(other.buffer), numCodePoints(other.numCodePoints)
{
    other.buffer = nullptr;
    other.numCodePoints = 0;
}

String& String::operator=(const String& other) noexcept
{
    // Increment first, so assigning a String that shares the buffer is safe.
    if (other.buffer != nullptr)
        other.buffer->incReferenceCount();
    // For a sole holder assigned to itself the count goes 1, 2, 1; in the opposite order it would
    // reach 0 and delete the buffer being kept.
    if (buffer != nullptr)
        buffer->decReferenceCount();
    buffer = other.buffer;
    numCodePoints = other.numCodePoints;
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    // Without this test a self-move would release the buffer and then clear the String, losing the
    // text.
    if (this != &other)
    {
        if (buffer != nullptr)
            buffer->decReferenceCount();
        buffer = other.buffer;
        numCodePoints = other.numCodePoints;
        other.buffer = nullptr;
        other.numCodePoints = 0;
    }
    return *this;
}

String::~String()
{
    if (buffer != nullptr)
        buffer->decReferenceCount();
}

int32_t String::hashCode() const noexcept
{
    uint32_t h = 0;
    // The signed char cast gives the same hash whether plain char is signed or not, and the
    // unsigned sum wraps without undefined behaviour. "ab" gives 97 * 31 + 98 = 3105; "é", bytes
    // -61 and -87, gives -1978.
    for (const char* p = buffer->getText(); *p != 0; ++p)
        h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    return static_cast<int32_t>(h);
}

// A null String is unequal even to itself, so use isNull to test for null.
bool String::operator==(const String& other) const noexcept
{
    return buffer != nullptr && other.buffer != nullptr && buffer->equals(*other.buffer);
}

bool String::equalsIgnoreCase(const String& other) const
{
    // The null tests must come first, since toLowerCase reads the buffer.
    return !isNull() && !other.isNull() && toLowerCase() == other.toLowerCase();
}

int64_t String::indexOf(const String& other, int64_t from) const noexcept
{
    return buffer->indexOf(*other.buffer, from);
}

int64_t String::lastIndexOf(const String& other) const noexcept
{
    return buffer->lastIndexOf(*other.buffer);
}

// Code point 0 becomes the empty String, so searching for it gives false.
bool String::contains(uint32_t codePoint, int64_t from) const
{
    return contains(String::fromCodePoint(codePoint), from);
}

bool String::matchesAt(const String& other, int64_t position) const noexcept
{
    const char* otherText = other.buffer->getText();
    // Compares as many bytes as other has. A text that ends sooner differs at its terminator, and
    // an empty other matches.
    return std::strncmp(buffer->getPointerAt(position), otherText, std::strlen(otherText)) == 0;
}

bool String::endsWith(const String& other) const noexcept
{
    // Keeps the start index below from going negative; strcmp then also compares the terminators,
    // so the match must reach the end.
    if (other.numCodePoints > numCodePoints)
        return false;
    return std::strcmp(buffer->getPointerAt(numCodePoints - other.numCodePoints), other.buffer->getText()) == 0;
}

bool String::endsWith(uint32_t codePoint) const
{
    return endsWith(String::fromCodePoint(codePoint));
}

bool String::startsWith(uint32_t codePoint) const
{
    return matchesAt(String::fromCodePoint(codePoint), 0);
}

String String::substring(int64_t start, int64_t end) const
{
    // The start must not exceed the end, because copyOfBytes takes their distance as an unsigned
    // size.
    return copyOfBytes(buffer->getPointerAt(start), buffer->getPointerAt(end));
}

String String::substring(int64_t start) const
{
    const char* first = buffer->getPointerAt(start);
    return copyOfBytes(first, first + std::strlen(first));
}

// One pass fixes keptBegin at the first other code point and moves keptEnd past each later one, so
// inner occurrences stay: trimming '-' from "--a-b-" gives "a-b". If nothing is kept, the result
// is empty, not null.
String String::trim(uint32_t codePoint) const
{
    const char* text = buffer->getText();
    const char* keptBegin = nullptr;
    const char* keptEnd = text;
    for (const char* p = text; *p != 0;)
    {
        const char* next = Utf::nextCodePoint(p);
        if (Utf::codePointAt(p) != codePoint)
        {
            if (keptBegin == nullptr)
                keptBegin = p;
            keptEnd = next;
        }
        p = next;
    }
    return keptBegin == nullptr ? copyOfBytes(text, text) : copyOfBytes(keptBegin, keptEnd);
}

String String::upTo(const String& other, bool inclusive) const
{
    const int64_t found = indexOf(other);
    if (found < 0)
        return *this;
    // With "key=value" and "=", found is 3: the result is "key", or "key=" when inclusive.
    return substring(0, found + (inclusive ? other.numCodePoints : 0));
}

String String::replace(const String& find, const String& replacement) const
{
    const char* text = buffer->getText();
    const char* findText = find.buffer->getText();
    const char* found = nullptr;
    // The index counts code points while found points at the matching byte; the two advance
    // together through the loop.
    int64_t index = findCodePointIndex(text, 0, findText, &found);
    if (index < 0 || find == replacement)
        return *this;

    const std::size_t findBytes = std::strlen(findText);
    const char* replacementText = replacement.buffer->getText();
    std::string edited(text);
    // Kept as an offset because editing the string can move its storage and leave found dangling.
    auto at = static_cast<std::size_t>(found - text);
    while (index >= 0)
    {
        // The search resumes right after the inserted text, walking it as the text's own
        // code points, so inserted text is never searched again.
        edited.replace(at, findBytes, replacementText);
        // Replacing "X" by "XX" in "aXa" matches at index 1, so the search resumes at index 1 + 2
        // = 3, on the final "a".
        const char* resume = Utf::skipCodePoints(edited.c_str() + at, replacement.numCodePoints);
        index = findCodePointIndex(resume, index + replacement.numCodePoints, findText, &found);
        if (index >= 0)
            at = static_cast<std::size_t>(found - edited.c_str());
    }
    return copyOfBytes(edited.data(), edited.data() + edited.size());
}

String String::replace(char oldChar, char newChar) const
{
    // Zero needs its own test, as strchr would find the terminator and force a needless copy.
    if (oldChar == newChar || oldChar == 0 || std::strchr(buffer->getText(), oldChar) == nullptr)
        return *this;

    std::string edited(buffer->getText());
    for (auto& ch : edited)
        if (ch == oldChar)
            ch = newChar;
    return copyOfBytes(edited.data(), edited.data() + edited.size());
}

String String::toLowerCase() const
{
    // Works on whole code points, since a lower-case form may take a different number of bytes.
    std::u32string codePoints = Utf::decode(buffer->getText());
    for (auto& cp : codePoints)
        cp = static_cast<char32_t>(toLowerCaseCodePoint(cp));
    const std::string bytes = Utf::encode(codePoints);
    return copyOfBytes(bytes.data(), bytes.data() + bytes.size());
}

String String::operator+(const String& right) const
{
    // Also covers a null right side, so its buffer can be read below. A null left side counts as
    // empty text, but null plus empty stays null.
    if (right.numCodePoints < 1)
        return *this;

    const char* left = buffer != nullptr ? buffer->getText() : "";
    const std::size_t leftBytes = std::strlen(left);
    const std::size_t rightBytes = std::strlen(right.buffer->getText());
    char* text = allocateText(leftBytes + rightBytes);
    std::memcpy(text, left, leftBytes);
    std::memcpy(text + leftBytes, right.buffer->getText(), rightBytes);
    return adopt(text);
}

String String::concat(const String& right) const
{
    // Only the right side is spelled out: a null left side adds nothing, so two nulls give
    // "<null>".
    return operator+(right.isNull() ? String("<null>") : right);
}

int String::getIntValue() const noexcept
{
    return NumberText::parseInt(buffer->getText()).value;
}

double String::getDoubleValue() const noexcept
{
    return NumberText::parseDouble(buffer->getText()).value;
}

std::u32string String::decodeUTF8(const char* text)
{
    return Utf::decode(text);
}

std::string String::encodeUTF8(const std::u32string& codePoints)
{
    return Utf::encode(codePoints);
}

std::u16string String::encodeUTF16(const std::u32string& codePoints)
{
    return Utf::encodeUTF16(codePoints);
}

std::string String::encodeCodePoint(uint32_t codePoint)
{
    return Utf::encodeCodePoint(codePoint);
}

// The local static is built on the first call, so other files' static initialisers can use it too.
const String& String::getNull() noexcept
{
    static const String null;
    return null;
}

const String& String::getEmpty()
{
    static const String empty("");
    return empty;
}
} // namespace Vantor
