#pragma once

// The signals the audio benchmarks play, without the benchmark library, so that tests can measure on them too.

#include "foundation/MathConstants.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace Vantor::Bench
{

// One second of two partials, 110 Hz and 165 Hz, at peaks 0.3 and 0.2: a steady tone that reaches every stage.
inline std::vector<double> twoTones(double rate)
{
    std::vector<double> x(static_cast<size_t>(rate));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double>(i) / rate;
        x[i] =
            0.3 * std::sin(2.0 * Vantor::pi<double> * 110.0 * t) + 0.2 * std::sin(2.0 * Vantor::pi<double> * 165.0 * t);
    }
    return x;
}

// Seconds of a decaying pluck of two partials (110 Hz and 331 Hz) at the given peak level.
inline std::vector<double> pluck(double rate, double level, double seconds)
{
    std::vector<double> x(static_cast<size_t>(rate * seconds));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double>(i) / rate;
        x[i] = level * std::exp(-1.5 * t) *
               (0.7 * std::sin(2.0 * Vantor::pi<double> * 110.0 * t) +
                0.3 * std::sin(2.0 * Vantor::pi<double> * 331.0 * t));
    }
    return x;
}

} // namespace Vantor::Bench
