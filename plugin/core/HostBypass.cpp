/*
 * Runs a processing chain in place and crossfades its output with a delayed copy of the input.
 * Each block is cut into pieces no longer than the prepared size; a piece first feeds both delay
 * lines, and the fade's state then decides whether the chain, the delayed copy or a mix of the two
 * is heard. prepare must come first, since it sizes the buffers that every piece writes into.
 */
#include "plugin/core/HostBypass.h"

#include <algorithm>
#include <cmath>

void HostBypass::prepare(double sampleRate, int latencySamples, int maximumBlockSize)
{
    pieceLength = std::max(maximumBlockSize, 0);
    for (int channel = 0; channel < 2; ++channel)
    {
        lines[channel] = Vantor::DelayLine<float>(static_cast<float>(sampleRate), std::max(latencySamples, 0));
        delayed[channel].assign(static_cast<size_t>(pieceLength), 0.0f);
    }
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
    // With a prepared size of 512, a block of 1200 runs as 512, 512 and 176. The fade is looked at
    // afresh for each piece, so one that ends in a piece frees the next from mixing.
    do
    {
        const int count = std::min(pieceLength, numSamples - start);
        float* pieceLeft = left + start;
        float* pieceRight = right != nullptr ? right + start : nullptr;
        // The input is copied out before the chain overwrites it in place.
        lines[0].processBlock(pieceLeft, delayed[0].data(), count);
        lines[1].processBlock(monoInput || pieceRight == nullptr ? pieceLeft : pieceRight, delayed[1].data(), count);
        if (fade.isDone() && fade.getTarget() == 1.0f)
            chain.process(pieceLeft, pieceRight, numOutputChannels, count, controls);
        else if (fade.isDone())
        {
            std::copy_n(delayed[0].data(), count, pieceLeft);
            if (pieceRight != nullptr)
                std::copy_n(delayed[1].data(), count, pieceRight);
        }
        else
        {
            // Heard again after a bypass: from rest, not from where it stopped.
            if (fade.getWeight() == 0.0f)
                chain.reset();
            chain.process(pieceLeft, pieceRight, numOutputChannels, count, controls);
            mix(pieceLeft, pieceRight, count);
        }
        start += count;
    } while (start < numSamples);
}

// The processed output in left and right becomes the fade between it and the delayed input.
void HostBypass::mix(float* left, float* right, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        // One weight per sample, taken once and shared by both channels, so they fade together.
        const float weight = fade.next();
        left[i] = Vantor::linearMix(delayed[0][static_cast<size_t>(i)], left[i], weight);
        if (right != nullptr)
            right[i] = Vantor::linearMix(delayed[1][static_cast<size_t>(i)], right[i], weight);
    }
}
