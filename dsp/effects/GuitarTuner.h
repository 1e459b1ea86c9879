#pragma once

#include "dsp/effects/EffectUnit.h"
#include "dsp/effects/Tuner.h"

namespace Vantor
{

// The chromatic tuner of the chain (two inputs, two outputs): passes its input through, or
// silences it while muted, and estimates the pitch of the first input channel. "Status" below
// 0.5 bypasses it (no analysis, the last reading stays); "Mute" at 0.5 or more silences the
// output while the analysis goes on. "Sensitivity" (200 to 800) is kept for the programs and
// weights nothing. A reading is the detection of a window of 4096 samples, read at most a hop of
// 1024 samples after its window (at the analysis rate: about 21 ms at 48 kHz), while the
// detection runs a share in each block.
//
// Threads: getReading may run on any thread while the audio thread processes.
class GuitarTuner : public EffectUnit<double>
{
public:
    struct Reading
    {
        double tuning = 0.0; // 0 to 1, 0.5 in tune
        double frequency = 0.0;
        int noteIndex = 0;    // 0 to 87
        int noteInOctave = 0; // 0 A to 11 G sharp
    };

    static constexpr int windowLength = 4096;
    static constexpr int hopLength = 1024;
    static constexpr int detectionMethod = 2;
    static constexpr double referenceFrequency = 220.0;

    GuitarTuner(const String& name, float sampleRate);

    void getReading(Reading& reading) const;

protected:
    void updateSampleRate(float rate) override;
    void resetState() override;
    void parameterChanged(int index, float value) override;
    void renderMono(const double* input, double* output, int numSamples) override;
    void renderStereo(const double* inputLeft, const double* inputRight, double* outputLeft, double* outputRight,
                      int numSamples) override;
    void processMonoMuted(const double* input, double* output, int numSamples) override;
    void processStereoMuted(const double* inputLeft, const double* inputRight, double* outputLeft, double* outputRight,
                            int numSamples) override;
    using EffectUnit<double>::processMonoMuted;
    using EffectUnit<double>::processStereoMuted;

private:
    Tuner<double> tuner;
};

} // namespace Vantor
