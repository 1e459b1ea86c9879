#pragma once

#include <algorithm>
#include <vector>

namespace Vantor
{

// The last `size` samples of a stream, oldest at index 0 and newest at size - 1. Pushing moves
// the contents towards index 0 (a memory move, not a wrapping index), so the window is always
// one plain array.
template <typename T>
class SlidingWindow
{
public:
    explicit SlidingWindow(int size) : data(static_cast<size_t>(size), T(0)) {}

    // k <= size.
    void pushSamples(const T* samples, int k)
    {
        std::move(data.begin() + k, data.end(), data.begin());
        std::copy(samples, samples + k, data.end() - k);
    }

    void push(T x) { pushSamples(&x, 1); }
    void clear() { std::fill(data.begin(), data.end(), T(0)); }

    const T* getData() const { return data.data(); }
    int getSize() const { return static_cast<int>(data.size()); }

private:
    std::vector<T> data;
};

} // namespace Vantor
