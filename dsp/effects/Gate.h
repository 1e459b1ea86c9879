#pragma once

#include "dsp/effects/EnvelopeDetector.h"
#include "framework/RelaxedAtomic.h"

#include <cmath>

namespace Vantor
{

// The noise gate's gain computer: per sample the gain moves towards 1 (open) while the input's
// magnitude is above the threshold and towards 0 (closed) otherwise, with the attack or the
// release coefficient, and scales the input. No hold time, no hysteresis.
//
// The two detectors only hold rate, time and coefficient; their states are never advanced.
// Threads: the setters may run while another thread processes; the threshold gain and the
// coefficients are single words read whole.
template <typename T>
class Gate
{
public:
    void setAttackTime(T ms) { attack.setTime(ms); }
    T getAttackTime() const { return attack.getTime(); }
    void setReleaseTime(T ms) { release.setTime(ms); }
    T getReleaseTime() const { return release.getTime(); }
    void setTimes(T attackMs, T releaseMs)
    {
        setAttackTime(attackMs);
        setReleaseTime(releaseMs);
    }

    void setThreshold(T dB)
    {
        threshold = dB;
        thresholdGain.store(std::pow(static_cast<T>(10), dB * static_cast<T>(0.05)));
    }
    T getThreshold() const { return threshold; }
    T getThresholdGain() const { return thresholdGain.load(); }
    T getGain() const { return gain; }

    void setSampleRate(float rate)
    {
        attack.setSampleRate(rate);
        release.setSampleRate(rate);
    }

    void reset()
    {
        gain = static_cast<T>(0);
        attack.reset();
        release.reset();
    }

    void processBlock(const T* input, T* output, int numSamples)
    {
        const T open = thresholdGain.load();
        const T attackCoefficient = attack.getCoefficient();
        const T releaseCoefficient = release.getCoefficient();
        for (int i = 0; i < numSamples; ++i)
            output[i] = processSample(input[i], open, attackCoefficient, releaseCoefficient);
    }

    T processSample(T x)
    {
        return processSample(x, thresholdGain.load(), attack.getCoefficient(), release.getCoefficient());
    }

private:
    // A magnitude equal to the threshold counts as under it; a NaN input closes the gate.
    T processSample(T x, T open, T attackCoefficient, T releaseCoefficient)
    {
        const T target = std::abs(x) - open > static_cast<T>(0) ? static_cast<T>(1) : static_cast<T>(0);
        const T coefficient = target > gain ? attackCoefficient : releaseCoefficient;
        gain += (target - gain) * coefficient;
        return gain * x;
    }

    T threshold = static_cast<T>(0);
    RelaxedAtomic<T> thresholdGain{ static_cast<T>(1) };
    EnvelopeDetector<T> attack{ 44100.0f, static_cast<T>(10) };
    EnvelopeDetector<T> release{ 44100.0f, static_cast<T>(100) };
    T gain = static_cast<T>(0);
};

} // namespace Vantor
