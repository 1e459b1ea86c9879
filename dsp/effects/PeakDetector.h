#pragma once

namespace Vantor
{

// A level meter: rises at once to a larger sample and falls towards a smaller one
// by the release coefficient, 1 - exp(-1000 / (release time in ms * rate)). Its
// owner sets the four fields directly and reads the level.
template <typename T>
struct PeakDetector
{
    float sampleRate = 44100.0f;
    float releaseTime = 500.0f;
    float releaseCoefficient = 0.0f;
    T level = 0;

    // x is already made positive by the caller.
    void process(T x) noexcept
    {
        if (x > level)
            level = x;
        else
            level = level + (x - level) * releaseCoefficient;
    }
};

} // namespace Vantor
