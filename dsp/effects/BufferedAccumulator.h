#pragma once

#include "dsp/effects/SlidingWindow.h"

#include <algorithm>
#include <cstdint>

namespace Vantor
{

// Collects a stream into sliding windows of n samples and hands each to processWindow: the
// first after n samples, then one after every further hop samples, each on the last n.
// Windows may complete in the middle of a block, several in one block.
template <typename T>
class BufferedAccumulator
{
public:
    // A hop of 0 means n.
    BufferedAccumulator(int windowLength, int hopLength)
        : window(windowLength), hop(hopLength > 0 ? hopLength : windowLength)
    {
    }
    virtual ~BufferedAccumulator() = default;

    virtual void reset()
    {
        resetResult();
        window.clear();
        windows = 0;
        fill = 0;
    }

    // The input span the analyses covered.
    int64_t samplesAnalysed() const { return windows == 0 ? 0 : windows * hop + window.getSize() - hop; }

    void process(const T* samples, int count)
    {
        const int n = window.getSize();
        while (count > 0)
        {
            const int c = std::min({ count, hop, n - fill });
            window.pushSamples(samples, c);
            samples += c;
            count -= c;
            fill += c;
            samplesArrived(c);
            if (fill == n)
            {
                processWindow(window.getData(), n);
                ++windows;
                fill -= hop;
            }
        }
    }

    int getFill() const { return fill; }
    int getHop() const { return hop; }
    int64_t getWindowCount() const { return windows; }

protected:
    virtual void processWindow(const T* samples, int n) = 0;
    virtual void resetResult() {}
    // After each piece of input, before a window it completes is handed on.
    virtual void samplesArrived(int) {}

private:
    int64_t windows = 0;
    SlidingWindow<T> window;
    int hop;
    int fill = 0;
};

} // namespace Vantor
