#pragma once

#include "framework/LinearFade.h"
#include "plugin/core/GainRamp.h"
#include "plugin/core/ProcessingBlockRouting.h"
#include "plugin/core/ProcessingBlockUnits.h"

#include <atomic>
#include <optional>

// The processor's signal chain over one host block: input gain, input meters,
// tuner, noise gate, pre-amp delay and reverb, the oversampled amp simulators,
// cabinet, post delay and reverb, output gain, output meters and a guard against
// non-finite output, in the layout the routing chooses.
//
// A change of input or output gain moves there over 10 ms. A change of routing while audio plays fades the right channel over 10 ms between a copy of
// the left and its own signal, and, to or from the dual routing, the right chain's share of it;
// the right chain starts from rest when the dual routing takes it up, and goes to rest as soon as
// a piece runs without it, so that its delay and reverb give back the storage they share with
// the instances after the cabinet.
//
// Threads: prepare runs while nothing processes. process runs on the audio thread;
// it allocates nothing, takes no lock and never waits.
class ProcessingBlock
{
public:
    static constexpr float routingFadeMilliseconds = 10.0f;

    // What the processor reads from its host parameters once per block.
    struct Controls
    {
        float inputGain = 1.0f;
        float outputGain = 1.0f;
        float routing = 0.0f;
        // The host's tempo when its position was read for this block (a play head is
        // there and "Delay BPM Sync" is at least 0.5); none keeps the last one.
        std::optional<double> hostTempo;
        // The host gives one input channel or none: the dual routing's right chain would hear only
        // silence, so it runs as one chain into the stereo post effects.
        bool monoInput = false;
    };

    explicit ProcessingBlock(const ProcessingBlockUnits& chainUnits);

    // Picks the oversampling factor and gives every unit the block size and rate.
    // Answers the chain's latency at the host rate, in whole samples.
    int prepare(double sampleRate, int maximumBlockSize);

    // The chain's latency at the host rate for the current factor, in whole samples.
    int getLatencySamples();

    // left is channel 0; right is channel 1, or null when the buffer has only one.
    // A block longer than the prepared size runs in pieces of at most that size,
    // each a block of its own for the meters and the guard.
    void process(float* left, float* right, int numOutputChannels, int numSamples, const Controls& controls);

    // Every unit back to rest and the meters to zero, as the guard does.
    void reset();

    int getPreparedBlockSize() const { return blockSize; }
    // The tempo last read from the host, 120 until then; any thread.
    double getHostTempo() const { return hostTempo.load(std::memory_order_relaxed); }

private:
    // The share of the right output that is its own signal (against a copy of the left), and of
    // that the right chain's (against the left chain's), each moving towards the routing's target.
    struct RoutingFade
    {
        // Unset: the next piece starts both at their targets.
        Vantor::LinearFade<float> ownRight;
        Vantor::LinearFade<float> rightChain;
    };

    // The routing a piece runs in while the right channel fades to the requested one.
    ProcessingRouting followRouting(ProcessingRouting requested);
    // Where the right channel is not yet (or no longer) wholly its own: fades it and moves the weight.
    void fadeRight(const float* left, float* right, int numSamples, Vantor::LinearFade<float>& fade);
    void resetRightChain();

    void handTempoToDelays(const std::optional<double>& tempo);
    void processPiece(ProcessingRouting routing, float* left, float* right, int numOutputChannels, int numSamples,
                      const Controls& controls);
    void processMonoIntoStereo(float* left, float* right, int numSamples, const Controls& controls);
    void processDual(float* left, float* right, int numSamples, const Controls& controls);

    // Input gain and meters, then every unit of the left chain up to the cabinet.
    void runMonoFront(float* left, int numSamples, float inputGain);
    // Delay 3 and reverb 3 on the left channel, output gain, meters and the guard.
    void runMonoBack(float* left, int numSamples, float outputGain);
    void applyOutputGainAndMeters(float* left, float* right, int numSamples, float outputGain);

    void guard(float* left, float* right, int numSamples);

    ProcessingBlockUnits units;
    int blockSize = 0;
    std::atomic<double> hostTempo{ 120.0 };
    GainRamp inputGainRamp;
    GainRamp outputGainRamp;
    RoutingFade routingFade;
    ProcessingRouting ranRouting = ProcessingRouting::none;
    // The right chain has run since it was last at rest.
    bool rightChainRan = false;
};
