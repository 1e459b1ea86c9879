#pragma once

// A gain applied to one or two channels that moves to a new value linearly over 10 ms instead of
// jumping at a block start. The first block after prepare starts at its gain.
class GainRamp
{
public:
    static constexpr float rampMilliseconds = 10.0f;

    void prepare(double sampleRate);

    // Multiplies left and, unless null, right by the gain as it moves towards target.
    void apply(float* left, float* right, int numSamples, float target) noexcept;

private:
    int rampLength = 1;
    float current = 0.0f;
    float target = 0.0f;
    float increment = 0.0f;
    int remaining = 0;
    bool started = false;
};
