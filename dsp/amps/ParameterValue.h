#pragma once

#include "framework/AudioProcessor.h"

#include <cmath>

namespace Vantor
{

// How the amp units read normalised parameter values. Values from banks or host states are not
// trusted to be in 0..1 or even numbers: a NaN counts as 0 and every derived index stays in its
// table.
struct ParameterValue
{
    static float numberOrZero(float v) noexcept { return std::isnan(v) ? 0.0f : v; }

    // "Status": active from 0.5 up; a NaN is bypassed.
    static int processingState(float v) noexcept
    {
        return v >= 0.5f ? AudioProcessor::Active : AudioProcessor::Bypassed;
    }

    // Entry trunc(count * v) of count entries (single precision), the value 1.0 giving the last
    // entry; anything outside the table, a NaN included, lands on its nearest end.
    static int selection(float v, int count) noexcept
    {
        const float position = static_cast<float>(count) * numberOrZero(v);
        if (!(position > 0.0f))
            return 0;
        if (position >= static_cast<float>(count))
            return count - 1;
        return static_cast<int>(position);
    }
};

} // namespace Vantor
