#include "plugin/core/HostBypass.h"

#include <algorithm>
#include <cmath>

void HostBypass::prepare(double sampleRate, int latencySamples, int maximumBlockSize)
{
    latency = std::max(latencySamples, 0);
    pieceLength = std::max(maximumBlockSize, 0);
    int capacity = 1;
    while (capacity < latency + pieceLength)
        capacity *= 2;
    for (std::vector<float>& line : lines)
        line.assign(static_cast<size_t>(capacity), 0.0f);
    mask = capacity - 1;
    writePosition = 0;
    fade.setLength(std::ceil(fadeMilliseconds * sampleRate / 1000.0));
    fade.forget();
}

void HostBypass::process(ProcessingBlock& chain, const ProcessingBlock::Controls& controls, float* left, float* right,
                         int numInputChannels, int numOutputChannels, int numSamples, bool bypassed)
{
    fade.setTarget(bypassed ? 0.0f : 1.0f);
    if (pieceLength == 0 || left == nullptr)
    {
        // Never prepared: there is no delay line to bypass through.
        if (!bypassed)
            chain.process(left, right, numOutputChannels, numSamples, controls);
        return;
    }

    const bool monoInput = numInputChannels < 2;
    int start = 0;
    do
    {
        const int count = std::min(pieceLength, numSamples - start);
        float* pieceLeft = left + start;
        float* pieceRight = right != nullptr ? right + start : nullptr;
        write(pieceLeft, pieceRight, monoInput, count);
        if (fade.isDone() && fade.getTarget() == 1.0f)
            chain.process(pieceLeft, pieceRight, numOutputChannels, count, controls);
        else if (fade.isDone())
            readDelayed(pieceLeft, pieceRight, count);
        else
        {
            // Heard again after a bypass: from rest, not from where it stopped.
            if (fade.getWeight() == 0.0f)
                chain.reset();
            chain.process(pieceLeft, pieceRight, numOutputChannels, count, controls);
            mix(pieceLeft, pieceRight, count);
        }
        writePosition = (writePosition + count) & mask;
        start += count;
    } while (start < numSamples);
}

void HostBypass::write(const float* left, const float* right, bool monoInput, int numSamples)
{
    const float* inputs[2] = { left, monoInput || right == nullptr ? left : right };
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            lines[channel][static_cast<size_t>((writePosition + i) & mask)] = inputs[channel][i];
}

void HostBypass::readDelayed(float* left, float* right, int numSamples) const
{
    for (int i = 0; i < numSamples; ++i)
        left[i] = delayed(0, i);
    if (right != nullptr)
        for (int i = 0; i < numSamples; ++i)
            right[i] = delayed(1, i);
}

float HostBypass::delayed(int channel, int sample) const
{
    return lines[channel][static_cast<size_t>((writePosition + sample - latency) & mask)];
}

// The processed output in left and right becomes the fade between it and the delayed input.
void HostBypass::mix(float* left, float* right, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float weight = fade.next();
        left[i] = Vantor::linearMix(delayed(0, i), left[i], weight);
        if (right != nullptr)
            right[i] = Vantor::linearMix(delayed(1, i), right[i], weight);
    }
}
