#pragma once

#include "dsp/effects/BufferedAccumulator.h"
#include "dsp/effects/PitchDetector.h"
#include "framework/RelaxedAtomic.h"

namespace Vantor
{

// Runs the pitch detector on every window and keeps the last frequency found, in cycles per
// sample (0 at first and after a reset). The result is one word that another thread may read.
//
// A detection is spread evenly over the hop after its window: each piece of input does the
// share of the work that its samples are of the hop, so that no call carries the whole
// detection. Its result comes when its last step is done, at most one hop after the window.
template <typename T>
class PitchAccumulator : public BufferedAccumulator<T>
{
public:
    PitchAccumulator(int windowLength, int hopLength, int detectionMethod)
        : BufferedAccumulator<T>(windowLength, hopLength), detector(windowLength), method(detectionMethod)
    {
    }

    T getResult() const { return result.load(); }

protected:
    // The shares of a hop add up to the most work a detection takes, so the last one is done when
    // the next window comes.
    void processWindow(const T* samples, int) override
    {
        detector.begin(samples, method);
        samplesSinceWindow = 0;
    }

    void samplesArrived(int count) override
    {
        if (!detector.isBusy())
            return;
        samplesSinceWindow += count;
        const int hop = this->getHop();
        detector.advanceTo((detector.getMostWork() * samplesSinceWindow + hop - 1) / hop);
        if (!detector.isBusy())
            publish();
    }

    void resetResult() override
    {
        detector.cancel();
        result.store(static_cast<T>(0));
    }

private:
    void publish() { result.store(detector.getResult().frequency); }

    PitchDetector<T> detector;
    int method;
    int64_t samplesSinceWindow = 0;
    RelaxedAtomic<T> result{ static_cast<T>(0) };
};

} // namespace Vantor
