#pragma once

#include <algorithm>
#include <vector>

namespace Vantor
{

// The last `size` samples of a stream, oldest at index 0 and newest at size - 1, as one plain array. Each sample
// is stored twice, `size` apart, so that the window is always a contiguous stretch of the storage: a push writes
// its samples and moves the stretch's start, instead of moving the whole window in memory every block.
template <typename T>
class SlidingWindow
{
public:
    explicit SlidingWindow(int size) : data(2 * static_cast<size_t>(size), static_cast<T>(0)), size(size) {}

    // k <= size.
    void pushSamples(const T* samples, int k)
    {
        for (int i = 0; i < k; ++i)
        {
            data[static_cast<size_t>(start)] = samples[i];
            data[static_cast<size_t>(start + size)] = samples[i];
            start = start + 1 == size ? 0 : start + 1;
        }
    }

    void push(T x) { pushSamples(&x, 1); }
    void clear()
    {
        std::fill(data.begin(), data.end(), static_cast<T>(0));
        start = 0;
    }

    const T* getData() const { return data.data() + start; }
    int getSize() const { return size; }

private:
    std::vector<T> data;
    int size;
    int start = 0; // where the oldest sample sits, and where the next one goes
};

} // namespace Vantor
