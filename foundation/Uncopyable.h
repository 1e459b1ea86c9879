#pragma once

namespace Vantor
{

// Empty base of every type that can be neither copied nor assigned.
class Uncopyable
{
protected:
    Uncopyable() = default;
    ~Uncopyable() = default;

public:
    Uncopyable(const Uncopyable&) = delete;
    Uncopyable& operator=(const Uncopyable&) = delete;
};

} // namespace Vantor
