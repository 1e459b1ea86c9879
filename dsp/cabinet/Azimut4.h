#pragma once

#include "dsp/cabinet/MatchedFilterStage.h"
#include "dsp/cabinet/RadialIR4DCabinetProcessor.h"
#include "dsp/cabinet/VelvetNoiseReverbProcessor.h"
#include "framework/ProgrammableSpecializedAudioProcessor.h"
#include "framework/RelaxedAtomic.h"

#include <atomic>
#include <vector>

namespace Vantor
{

// The built-in cabinet engine: a microphone on the cabinet grid (RadialIR4DCabinetProcessor),
// shaped by resonance, high-pass and low-pass, delay, polarity and level, then velvet-noise late
// reflections, three peak filters and, into two outputs, a pan.
//
// Threads. Parameters may change on any thread, the audio thread included: "X", "Y", "Z" and "W"
// only store the newest position; renderPendingPosition, on the message thread (or, for an offline
// render, on the audio thread between blocks), renders its response, and the audio thread fades
// over to it (200 ms, once the new convolver has heard a response's length of input). A cabinet filter (setImpulseResponse) is rendered on the message
// thread and faded to the same way. Every other parameter reaches the audio thread as one atomic
// word or a whole filter design. Rate and block size change while audio is stopped.
class Azimut4 : public ProgrammableSpecializedAudioProcessor<float>
{
public:
    enum Parameter
    {
        Status,
        X,
        Y,
        Z,
        W,
        Resonance,
        HighPass,
        Peak1Frequency,
        Peak1Gain,
        Peak1Q,
        Peak2Frequency,
        Peak2Gain,
        Peak2Q,
        Peak3Frequency,
        Peak3Gain,
        Peak3Q,
        LowPass,
        Delay,
        Phase,
        Level,
        Panning,
        LateReflections,
        numParameters
    };
    static constexpr int numPeaks = 3;

    using Grid = RadialIR4DCabinetProcessor::IRHandler;

    Azimut4(const Grid* grid, float sampleRate);

    // Message thread: the cabinet filter of a built-in cabinet (see setCabinetFilter).
    void setImpulseResponse(const float* samples, int length);
    // Message thread: renders the newest microphone position if one arrived since the last render.
    bool renderPendingPosition();
    bool hasPendingPosition() const { return positionPending.load(std::memory_order_acquire); }
    // While audio is stopped: the response rendered last plays from the next block, without a fade.
    void useNewestResponseNow() { gridProcessor.getInnerUnit().useNewestResponseNow(); }

    // The correction filter that turns the grid's response at the normalised position x, y (and
    // z, w) into the given cabinet: the grid's response length, or the cabinet itself (cut or
    // padded to that length) when the grid is absent or incomplete.
    static std::vector<float> renderCorrection(const Grid* grid, const float* samples, int length, float x, float y,
                                               float z, float w);

    const RadialIR4DCabinetProcessor& getGridProcessor() const { return gridProcessor; }
    const VelvetNoiseReverbProcessor<float>& getLateReflections() const { return late; }
    bool isPeakStageOn() const { return peakStageOn.load(std::memory_order_relaxed); }
    bool isLateStageOn() const { return lateStageOn.load(std::memory_order_relaxed); }

protected:
    void updateSampleRate(float rate) override;
    void updateBlockSize(int blockSize) override;
    void resetState() override;
    void processMonoImpl(const float* input, float* output, int numSamples) override;
    void processMonoToStereoImpl(const float* input, float* outputLeft, float* outputRight, int numSamples) override;
    using AudioProcessor::processMonoImpl;
    using AudioProcessor::processMonoToStereoImpl;
    void parameterChanged(int index, float value) override;

private:
    void setDelay(float milliseconds);

    RadialIR4DCabinetProcessor gridProcessor;
    VelvetNoiseReverbProcessor<float> late;
    MatchedFilterStage peaks[numPeaks];
    // Parameter side: the peaks' gains in dB, which decide whether the peak stage runs.
    float peakGains[numPeaks] = {};
    std::atomic<bool> peakStageOn{ false };
    std::atomic<bool> lateStageOn{ false };
    RelaxedAtomic<float> pan = 0.5f;
    // The newest microphone position (plain X and Y, Z, W) and whether it waits for a render.
    RelaxedAtomic<float> microphone[4];
    std::atomic<bool> positionPending{ false };
    // Audio side: whether each stage ran in the last block, so that one switched on starts from
    // silence rather than from the history it had when it was switched off.
    bool peaksRan = false;
    bool lateRan = false;
};

} // namespace Vantor
