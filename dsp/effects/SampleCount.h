#pragma once

#include <climits>
#include <cmath>

namespace Vantor
{

// Times become whole samples rounded up; a count below one sample, one beyond the largest
// int, or a time or rate that is not a number gives 0.
inline int samplesForCount(double samples)
{
    const double rounded = std::ceil(samples);
    if (!(rounded >= 1.0) || rounded > static_cast<double>(INT_MAX))
        return 0;
    return static_cast<int>(rounded);
}

inline int samplesForMilliseconds(double milliseconds, double sampleRate)
{
    return samplesForCount(milliseconds * sampleRate / 1000.0);
}

// The same time at another rate. Multiplying before dividing keeps whole results exact
// (441 samples at 44100 Hz are 480 at 48000 Hz and 441 again on the way back).
inline int samplesAtRate(int samples, double oldRate, double newRate)
{
    if (!(oldRate > 0.0))
        return 0;
    return samplesForCount(static_cast<double>(samples > 0 ? samples : 0) * newRate / oldRate);
}

} // namespace Vantor
