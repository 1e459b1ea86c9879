#pragma once

#include "dsp/cabinet/FFTConvolver.h"
#include "framework/ConcurrentObject.h"
#include "foundation/AlignedBuffer.h"

namespace Vantor
{

// A convolver that the audio thread exchanges for a newly built one without a click or a gap.
//
// The parameter thread builds the new response's convolver in a spare record and publishes
// it; at its next block start the audio thread takes it and runs it beside the old one, which
// keeps sounding, until the new one has heard as much input as its response is long, so that
// its output is the complete convolution; then the output fades linearly over to it and the
// old record goes back to the parameter thread. Responses published meanwhile wait, and only
// the newest counts. Before the first block after preparing or a reset nothing sounds yet that a
// fade would have to hide: the newest response then plays from that block on.
//
// Threads: setResponse on the parameter thread (one at a time); process and clearHistory on
// the audio thread; setSampleRate and setBlockSize while audio is stopped.
class CrossfadingConvolver
{
public:
    using Convolver = FFTConvolver<float, 1>;

    CrossfadingConvolver(float fadeMilliseconds, float sampleRate);

    // Parameter thread: the convolver of the given response at the prepared block size.
    void setResponse(const float* response, int length, float trimThreshold);
    void setResponse(const Convolver& source);

    // While stopped: the fade keeps its time in milliseconds.
    void setSampleRate(float rate);
    // While stopped: the current response is partitioned for blocks of n samples at once
    // (no fade; audio is not running) and later responses are built for it.
    void setBlockSize(int n);

    // While stopped: the newest response goes into use at once.
    void useNewestNow();

    void process(const float* input, float* output, int numSamples);
    // Silence in the history; a change in progress completes at once.
    void clearHistory();

    // The convolver the audio thread plays (audio thread, or while stopped).
    const Convolver& getCurrent() const { return convolvers.inUse(); }
    bool isChanging() const { return changing; }
    int getFadeLength() const { return fadeLength; }
    int getBlockSize() const { return blockSize; }

private:
    void finishChange();

    ConcurrentObject<Convolver, true> convolvers;
    float fadeMilliseconds;
    int fadeLength = 0;
    // Parameter side: the block size responses are built for.
    int blockSize = 64;
    // Audio side.
    bool processedSinceReset = false;
    bool changing = false;
    int heard = 0;
    int warmUpLength = 0;
    AlignedBuffer<float> incoming;
};

} // namespace Vantor
