#pragma once

#include "dsp/effects/DelayLine.h"
#include "framework/LinearFade.h"
#include "plugin/core/ProcessingBlock.h"

#include <vector>

// The host's bypass: the input leaves delayed by exactly the latency the processor reports,
// so that bypassed and processed audio line up in a host that compensates it, and the output
// fades linearly over 10 ms between the processed and the bypassed signal.
//
// While bypassed the chain does not run; it is returned to rest before it is heard again, so
// that no stale echo or filter state replays. The delay line is fed in every block, processed
// or not, so a bypass starts with the right dry signal at once.
//
// Threads: prepare runs while nothing processes; process runs on the audio thread and
// allocates nothing.
class HostBypass
{
public:
    static constexpr float fadeMilliseconds = 10.0f;

    // Sizes and clears the delay; the first block after it starts without a fade.
    void prepare(double sampleRate, int latencySamples, int maximumBlockSize);

    // One block of the host buffer through the chain, or around it: left is channel 0, right
    // channel 1 or null. With one input channel the bypassed right output is the left input. A
    // block longer than the prepared size runs in pieces of that size.
    void process(ProcessingBlock& chain, const ProcessingBlock::Controls& controls, float* left, float* right,
                 int numInputChannels, int numOutputChannels, int numSamples, bool bypassed);

private:
    void mix(float* left, float* right, int numSamples);

    // The input of each channel, delayed by the latency, and the piece it gives.
    Vantor::DelayLine<float> lines[2];
    std::vector<float> delayed[2];
    int pieceLength = 0;
    // Unset until the first block, which starts at its target.
    Vantor::LinearFade<float> fade;
};
