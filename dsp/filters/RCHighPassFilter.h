#pragma once
#include "foundation/MathConstants.h"

namespace Vantor
{

// One-pole high-pass of a coupling capacitor into a resistor.
//
// Backward-difference form y[n] = a (y[n-1] + x[n] - x[n-1]) with a = A / (1 + A),
// A = fs / (2 pi fc) being the RC time constant in samples. The state can be preset
// so that a stage resting at its operating point starts without a jump, and saved
// so that a reset returns to that preset rather than to zero.
class RCHighPassFilter
{
public:
    RCHighPassFilter(double cutoffFrequencyHz, double sampleRateHz) noexcept
        : cutoffFrequency(cutoffFrequencyHz), sampleRate(sampleRateHz)
    {
        updateCoefficient();
    }

    void setSampleRate(double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        updateCoefficient();
    }

    void setCutoffFrequency(double newCutoffFrequency) noexcept
    {
        cutoffFrequency = newCutoffFrequency;
        updateCoefficient();
    }

    void setState(double newPreviousInput, double newPreviousOutput, bool alsoSaved) noexcept
    {
        previousInput = newPreviousInput;
        previousOutput = newPreviousOutput;
        if (alsoSaved)
            saveState();
    }

    void saveState() noexcept
    {
        savedPreviousInput = previousInput;
        savedPreviousOutput = previousOutput;
    }

    void restoreState() noexcept
    {
        previousInput = savedPreviousInput;
        previousOutput = savedPreviousOutput;
    }

    // The coefficient and state copied out, so that a block loop holds them in locals; endRun puts
    // the state back.
    struct Run
    {
        double coefficient, previousInput, previousOutput;

        double operator()(double x) noexcept
        {
            const double y = ((x - previousInput) + previousOutput) * coefficient;
            previousOutput = y;
            previousInput = x;
            return y;
        }
    };

    Run startRun() const noexcept { return { coefficient, previousInput, previousOutput }; }

    void endRun(const Run& run) noexcept
    {
        previousInput = run.previousInput;
        previousOutput = run.previousOutput;
    }

    double processSample(double x) noexcept
    {
        Run run = startRun();
        const double y = run(x);
        endRun(run);
        return y;
    }

    double getCoefficient() const noexcept { return coefficient; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    void updateCoefficient() noexcept
    {
        const double timeConstantInSamples = (1.0 / (cutoffFrequency * twoPi<double>)) * sampleRate;
        coefficient = timeConstantInSamples / (1.0 + timeConstantInSamples);
    }

    double coefficient = 0.0;
    double cutoffFrequency;
    double sampleRate;
    double previousInput = 0.0;
    double previousOutput = 0.0;
    double savedPreviousInput = 0.0;
    double savedPreviousOutput = 0.0;
};

} // namespace Vantor
