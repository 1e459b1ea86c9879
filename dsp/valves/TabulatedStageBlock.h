#pragma once

#include "dsp/filters/RCHighPassFilter.h"
#include "dsp/valves/TransferCurve.h"

namespace Vantor
{

// A block through a tabulated stage: its curve, its output high-pass, then its output scale, with the
// curve's fields and the filter's state in locals across the loop. Each sample gets the value of
// filter.processSample(curve(x)) * scale. input and output may be the same array.
inline void runTabulatedStage(const TransferCurve& curve, RCHighPassFilter& filter, double scale, const double* input,
                              double* output, int numSamples) noexcept
{
    const TransferCurve::Reader read = curve.reader();
    RCHighPassFilter::Run highPass = filter.startRun();
    for (int i = 0; i < numSamples; ++i)
        output[i] = highPass(read(input[i])) * scale;
    filter.endRun(highPass);
}

} // namespace Vantor
