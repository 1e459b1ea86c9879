#pragma once

#include "dsp/filters/RCHighPassFilter.h"
#include "tests/AnalogResponse.h"

#include <cmath>
#include <complex>

// How a model's small-signal response is worked out for its response test: at a level where every
// valve stage is linear, the model is the product of
//   - each stage filter's analog response, read at the frequency the bilinear transform maps f to
//     (2 fs tan(pi f / fs) / 2 pi), so that the product is the digital filters' response exactly;
//   - each tabulated valve stage's slope at its resting input times its output scale, then its
//     10 Hz output coupling high-pass, whose digital response is a (1 - 1/z) / (1 - a / z);
//   - the push-pull stage's slope: first side's output curve slope at its resting grid voltage plus
//     the circuit's second-side drive times the second side's, then its own 10 Hz high-pass;
//   - the model's output gain.
// Slopes are read off the stages' own curves by central differences around the resting input.
namespace SmallSignalReference
{
using Complex = std::complex<double>;

inline double warped(double hz, double sampleRate)
{
    return sampleRate / M_PI * std::tan(M_PI * hz / sampleRate);
}

// A stage filter's digital response at hz, from its analog coefficients.
template <typename Filter>
Complex filterResponse(const Filter& filter, double hz, double sampleRate)
{
    return analogResponse(filter.analogNumerator, filter.analogDenominator, warped(hz, sampleRate));
}

// The 10 Hz output coupling high-pass of every valve stage.
inline Complex couplingHighPass(double hz, double sampleRate)
{
    const Vantor::RCHighPassFilter reference(10.0, sampleRate);
    const double a = reference.getCoefficient();
    const Complex zInverse = std::polar(1.0, -2.0 * M_PI * hz / sampleRate);
    return a * (1.0 - zInverse) / (1.0 - a * zInverse);
}

template <typename Curve>
double slope(const Curve& curve, double at)
{
    const double h = 1e-4;
    return (curve(at + h) - curve(at - h)) / (2.0 * h);
}
} // namespace SmallSignalReference
