#pragma once

#include "foundation/Result.h"
#include "framework/AudioComponent.h"
#include "framework/LinearFade.h"

namespace Vantor
{

// Base of every signal-processing unit: rate, block size, channel counts, tempo,
// processing states and a per-object table of process entries.
//
// The table is rebuilt whenever a state or the layout is set, so a process call
// jumps straight to the behaviour of the effective state without testing it.
// A unit overrides the *Impl operations for its processing and may override the
// per-state variants (muted, warm-up, tail, bypassed).
//
// Threads: a unit takes no lock and uses no atomic. All of its operations -
// prepare, reset, the state, layout, tempo and transition setters and every
// process call - must not overlap: rebuilding the
// table while another thread processes through it is not allowed. An owner that
// changes states from another thread than the audio thread hands the change
// across itself. State hooks run synchronously, from the setter or from the
// process call that ends a warm-up or tail. Process calls never allocate.
//
// Calling order: construct; prepare; then process calls of at most the prepared
// block size each. Inputs and outputs of the same channel may be the same buffer.
class AudioProcessor : public AudioComponent
{
public:
    enum ProcessingState
    {
        Active = 10,
        Bypassed = 11,
        Muted = 12,
        WarmUp = 13,
        Tail = 14
    };

    enum ChannelLayout
    {
        Mono = 0,
        MonoToStereo = 1,
        Stereo = 2
    };

    // One sample type's half of the process-entry table.
    template <typename T>
    struct ProcessEntries
    {
        using Generic = void (AudioProcessor::*)(T** inputs, T** outputs, int numInputChannels, int numOutputChannels,
                                                 int numSamples);
        using Mono = void (AudioProcessor::*)(const T* input, T* output, int numSamples);
        using MonoToStereo = void (AudioProcessor::*)(const T* input, T* outputLeft, T* outputRight, int numSamples);
        using Stereo = void (AudioProcessor::*)(const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight,
                                                int numSamples);

        Generic generic = nullptr;
        Mono mono = nullptr;
        MonoToStereo monoToStereo = nullptr;
        Stereo stereo = nullptr;
    };

    AudioProcessor(int numInputs, int numOutputs, float sampleRate);
    ~AudioProcessor() override = default;

    // Readies the unit for process calls at rate of at most maxBlock samples each. The block
    // size comes first, so that the rate's hooks find the buffers sized.
    void prepare(float rate, int maxBlock);

    // The two halves of prepare, for an owner that passes one change on to its inner units.
    // An unchanged value, or one the validator refuses, runs no hook.
    virtual void setSampleRate(float rate);
    virtual void setBlockSize(int blockSize);

    // Clears the signal state (resetState); states and transition are kept.
    virtual void reset();
    virtual void flush();

    // Generic entries: route channels by the channel layout.
    virtual void process(double** inputs, double** outputs, int numInputChannels, int numOutputChannels,
                         int numSamples);
    virtual void process(float** inputs, float** outputs, int numInputChannels, int numOutputChannels, int numSamples);

    // Shape entries: each jumps through the table to the effective state's behaviour.
    virtual void processMono(const double* input, double* output, int numSamples);
    virtual void processMono(const float* input, float* output, int numSamples);
    virtual void processMonoToStereo(const double* input, double* outputLeft, double* outputRight, int numSamples);
    virtual void processMonoToStereo(const float* input, float* outputLeft, float* outputRight, int numSamples);
    virtual void processStereo(const double* inputLeft, const double* inputRight, double* outputLeft,
                               double* outputRight, int numSamples);
    virtual void processStereo(const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight,
                               int numSamples);

    virtual bool supportsChannelLayout(int layout);

    // Latency in samples at the unit's rate: the bypassed one while either state is Bypassed.
    virtual float getLatency();
    virtual float getProcessingLatency();
    virtual float getBypassedLatency();

    // Grow the scratch-buffer arrays of the sample-type layers; nothing here.
    virtual void reserveInputBuffers(int count);
    virtual void reserveOutputBuffers(int count);

    void setProcessingState(int state);
    // force = false lets a running warm-up or tail finish before the override applies.
    void setOverrideProcessingState(int state, bool force);
    // Length and target of the next or current warm-up or tail.
    void setTransition(float milliseconds, int targetState, bool restart);
    void setChannelLayout(int layout);
    void setTempo(float bpm);
    void updateProcessEntries();

    // An owner may give the unit a switch fade: when the effective state then moves between
    // Active and Bypassed, the output fades linearly between the unit's processing and its plain
    // input over this many milliseconds instead of jumping, the processing running meanwhile. A
    // unit switched on from silence first returns to rest (resetState), so that no stale state
    // replays. 0, the default, switches at once. The first block after this call or a reset
    // starts without a fade, and so does the first Active or Bypassed block after any other state.
    // The fade and its end (which rebuilds the table) happen in the process call.
    void setSwitchFade(float milliseconds);
    // The processing's share of the output: 1 while heard, 0 while bypassed, between while fading.
    double getSwitchWeight() const;

    float getSampleRate() const { return sampleRate; }
    int getBlockSize() const { return blockSize; }
    int getProcessingState() const { return processingState; }
    // The override state unless it is Active, else the unit's own state.
    int getEffectiveProcessingState() const
    {
        return overrideProcessingState != Active ? overrideProcessingState : processingState;
    }
    int getChannelLayout() const { return channelLayout; }
    int getNumInputs() const { return numInputs; }
    int getNumOutputs() const { return numOutputs; }
    float getTempo() const { return tempo; }
    int getTransitionLength() const { return transitionLength; }
    int getTransitionPosition() const { return transitionPosition; }
    int getTransitionTargetState() const { return transitionTargetState; }

protected:
    virtual Result validateSampleRate(float rate);
    virtual Result validateBlockSize(int blockSize);
    virtual void sampleRateChanged(float oldRate, float newRate);
    virtual void updateSampleRate(float rate);
    virtual void blockSizeChanged(int oldSize, int newSize);
    virtual void updateBlockSize(int blockSize);
    virtual void resetState();
    virtual void flushState();

    virtual void tempoChanged(float bpm);
    virtual void overrideProcessingStateAboutToChange(int newState, bool force);
    virtual void overrideProcessingStateChanged(int newState);
    virtual void processingStateAboutToChange(int newState);
    virtual void processingStateChanged(int newState);
    virtual void processEntriesChanged(int layout, ProcessEntries<double>::Generic doubleEntry,
                                       ProcessEntries<float>::Generic floatEntry);

    // The unit's processing (state Active). The mono-to-stereo default runs the mono
    // implementation into the left output and copies it to the right; the stereo
    // default does nothing.
    virtual void processMonoImpl(const double* input, double* output, int numSamples);
    virtual void processMonoImpl(const float* input, float* output, int numSamples);
    virtual void processMonoToStereoImpl(const double* input, double* outputLeft, double* outputRight, int numSamples);
    virtual void processMonoToStereoImpl(const float* input, float* outputLeft, float* outputRight, int numSamples);
    virtual void processStereoImpl(const double* inputLeft, const double* inputRight, double* outputLeft,
                                   double* outputRight, int numSamples);
    virtual void processStereoImpl(const float* inputLeft, const float* inputRight, float* outputLeft,
                                   float* outputRight, int numSamples);

    // State Muted: outputs cleared.
    virtual void processMonoMuted(const double* input, double* output, int numSamples);
    virtual void processMonoMuted(const float* input, float* output, int numSamples);
    virtual void processMonoToStereoMuted(const double* input, double* outputLeft, double* outputRight, int numSamples);
    virtual void processMonoToStereoMuted(const float* input, float* outputLeft, float* outputRight, int numSamples);
    virtual void processStereoMuted(const double* inputLeft, const double* inputRight, double* outputLeft,
                                    double* outputRight, int numSamples);
    virtual void processStereoMuted(const float* inputLeft, const float* inputRight, float* outputLeft,
                                    float* outputRight, int numSamples);

    // State WarmUp: the implementation runs but the outputs are cleared.
    virtual void processMonoWarmUp(const double* input, double* output, int numSamples);
    virtual void processMonoWarmUp(const float* input, float* output, int numSamples);
    virtual void processMonoToStereoWarmUp(const double* input, double* outputLeft, double* outputRight,
                                           int numSamples);
    virtual void processMonoToStereoWarmUp(const float* input, float* outputLeft, float* outputRight, int numSamples);
    virtual void processStereoWarmUp(const double* inputLeft, const double* inputRight, double* outputLeft,
                                     double* outputRight, int numSamples);
    virtual void processStereoWarmUp(const float* inputLeft, const float* inputRight, float* outputLeft,
                                     float* outputRight, int numSamples);

    // State Tail: the dry input passes and the implementation's response to
    // silence, run in 32-sample pieces, is added.
    virtual void processMonoTail(const double* input, double* output, int numSamples);
    virtual void processMonoTail(const float* input, float* output, int numSamples);
    virtual void processMonoToStereoTail(const double* input, double* outputLeft, double* outputRight, int numSamples);
    virtual void processMonoToStereoTail(const float* input, float* outputLeft, float* outputRight, int numSamples);
    virtual void processStereoTail(const double* inputLeft, const double* inputRight, double* outputLeft,
                                   double* outputRight, int numSamples);
    virtual void processStereoTail(const float* inputLeft, const float* inputRight, float* outputLeft,
                                   float* outputRight, int numSamples);

    // State Bypassed: inputs copied to their outputs.
    virtual void processMonoBypassed(const double* input, double* output, int numSamples);
    virtual void processMonoBypassed(const float* input, float* output, int numSamples);
    virtual void processMonoToStereoBypassed(const double* input, double* outputLeft, double* outputRight,
                                             int numSamples);
    virtual void processMonoToStereoBypassed(const float* input, float* outputLeft, float* outputRight, int numSamples);
    virtual void processStereoBypassed(const double* inputLeft, const double* inputRight, double* outputLeft,
                                       double* outputRight, int numSamples);
    virtual void processStereoBypassed(const float* inputLeft, const float* inputRight, float* outputLeft,
                                       float* outputRight, int numSamples);

    template <typename T>
    ProcessEntries<T>& processEntries();

private:
    template <typename T>
    void selectShapeEntries(int effectiveState);
    template <typename T>
    void pointGenericEntriesAtLayout();
    void pointGenericEntriesAtLayoutAndNotify();

    template <typename T>
    void genericMono(T** inputs, T** outputs, int numInputChannels, int numOutputChannels, int numSamples);
    template <typename T>
    void genericMonoToStereo(T** inputs, T** outputs, int numInputChannels, int numOutputChannels, int numSamples);
    template <typename T>
    void genericStereo(T** inputs, T** outputs, int numInputChannels, int numOutputChannels, int numSamples);
    template <typename T>
    void genericBypassed(T** inputs, T** outputs, int numInputChannels, int numOutputChannels, int numSamples);
    template <typename T>
    void genericMuted(T** inputs, T** outputs, int numInputChannels, int numOutputChannels, int numSamples);

    template <typename T>
    void monoToStereoDefault(const T* input, T* outputLeft, T* outputRight, int numSamples);
    template <typename T>
    void monoWarmUp(const T* input, T* output, int numSamples);
    template <typename T>
    void monoToStereoWarmUp(const T* input, T* outputLeft, T* outputRight, int numSamples);
    template <typename T>
    void stereoWarmUp(const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight, int numSamples);
    template <typename T>
    void monoTail(const T* input, T* output, int numSamples);
    template <typename T>
    void monoToStereoTail(const T* input, T* outputLeft, T* outputRight, int numSamples);
    template <typename T>
    void stereoTail(const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight, int numSamples);

    // Counts samples of a warm-up or tail and enters the target state at its end.
    void advanceTransition(int numSamples);

    // Switch fade: the entries that fade, and what each piece of a fade does.
    template <typename T>
    void selectSwitchFadeEntries();
    void rebuildSwitchFadeEntries();
    // At a piece of a fade: false when there is nothing to fade (the first block, or the fade
    // has reached its target); the table is then rebuilt for the plain state.
    bool continueSwitchFade();
    template <typename T>
    void mixSwitchFade(const T* dryLeft, T* wetLeft, const T* dryRight, T* wetRight, int numSamples);
    template <typename T>
    void monoSwitchFade(const T* input, T* output, int numSamples);
    template <typename T>
    void monoToStereoSwitchFade(const T* input, T* outputLeft, T* outputRight, int numSamples);
    template <typename T>
    void stereoSwitchFade(const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight, int numSamples);

    float sampleRate;
    int blockSize = 0;
    ProcessEntries<float> floatEntries;
    ProcessEntries<double> doubleEntries;
    int overrideProcessingState = Active;
    int processingState = Active;
    int channelLayout = Mono;
    int numInputs;
    int numOutputs;
    float tempo = 120.0f;
    int transitionPosition = 0;
    int transitionTargetState = Active;
    int transitionLength;
    float transitionSampleRate;
    int inputChannelIndex = 0;
    int outputChannelIndex = 0;
    float switchFadeMilliseconds = 0.0f;
    // Unset while no fade has started since the fade was set, a reset or another state.
    LinearFade<double> switchFade;
};

template <>
inline AudioProcessor::ProcessEntries<float>& AudioProcessor::processEntries<float>()
{
    return floatEntries;
}

template <>
inline AudioProcessor::ProcessEntries<double>& AudioProcessor::processEntries<double>()
{
    return doubleEntries;
}

} // namespace Vantor
