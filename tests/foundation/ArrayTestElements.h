#pragma once

#include <string>

namespace ArrayTestElements
{

// An array of the given elements, added in order.
template <typename ArrayType, typename... Elements>
ArrayType arrayOf(const Elements&... elements)
{
    ArrayType array;
    (array.add(elements), ...);
    return array;
}

// A value that knows its own address: a copy made by moving bytes instead of constructing
// is caught by valid(), and liveCount catches leaked or doubly destroyed instances.
struct Tracked
{
    static inline int liveCount = 0;

    Tracked() : Tracked(std::string()) {}
    Tracked(std::string t) : text(std::move(t)) { ++liveCount; }
    Tracked(const char* t) : Tracked(std::string(t)) {}
    Tracked(const Tracked& other) : Tracked(other.text) {}
    Tracked(Tracked&& other) noexcept : text(std::move(other.text)) { ++liveCount; }
    ~Tracked()
    {
        self = nullptr;
        --liveCount;
    }

    Tracked& operator=(const Tracked& other)
    {
        text = other.text;
        return *this;
    }
    Tracked& operator=(Tracked&& other) noexcept
    {
        text = std::move(other.text);
        return *this;
    }

    bool valid() const { return self == this; }
    bool operator==(const Tracked& other) const { return text == other.text; }

    std::string text;
    const Tracked* self = this;
};

// A value without equality: it equals only itself.
struct Identity
{
    int value = 0;
};

} // namespace ArrayTestElements
