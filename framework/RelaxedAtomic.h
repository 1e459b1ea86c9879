#pragma once

#include <atomic>

namespace Vantor
{

// A value one thread may write while another reads it, where only the value itself
// is handed over (no ordering with other data): program values the host sets from
// its audio thread while the message thread saves them. Copies take a snapshot.
template <typename T>
class RelaxedAtomic
{
public:
    RelaxedAtomic(T initial = T()) noexcept : value(initial) {}
    RelaxedAtomic(const RelaxedAtomic& other) noexcept : value(other.load()) {}
    RelaxedAtomic& operator=(const RelaxedAtomic& other) noexcept
    {
        store(other.load());
        return *this;
    }
    RelaxedAtomic& operator=(T newValue) noexcept
    {
        store(newValue);
        return *this;
    }

    operator T() const noexcept { return load(); }
    T load() const noexcept { return value.load(std::memory_order_relaxed); }
    void store(T newValue) noexcept { value.store(newValue, std::memory_order_relaxed); }

private:
    std::atomic<T> value;
};

} // namespace Vantor
