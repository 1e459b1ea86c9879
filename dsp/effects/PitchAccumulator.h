#pragma once

#include "dsp/effects/BufferedAccumulator.h"
#include "dsp/effects/PitchDetector.h"
#include "framework/RelaxedAtomic.h"

namespace Vantor
{

// Runs the pitch detector on every window and keeps the last frequency found, in cycles per
// sample (0 at first and after a reset). The result is one word that another thread may read.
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
    void processWindow(const T* samples, int) override { result.store(detector.detect(samples, method).frequency); }
    void resetResult() override { result.store(T(0)); }

private:
    PitchDetector<T> detector;
    int method;
    RelaxedAtomic<T> result{ T(0) };
};

} // namespace Vantor
