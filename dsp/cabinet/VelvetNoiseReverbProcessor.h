#pragma once

#include "dsp/cabinet/VelvetNoiseFFTConvolver.h"
#include "foundation/AlignedBuffer.h"
#include "foundation/String.h"
#include "framework/ProgrammableSpecializedAudioProcessor.h"
#include "framework/RelaxedAtomic.h"

namespace Vantor
{

// Late reflections: the signal convolved with velvet noise, mixed with the signal itself.
// Parameters "Status", "Dry Level" and "Wet Level", 0 to 1.
//
// The levels may change from another thread while audio runs (each is one atomic word); the rate,
// block size and velvet-noise settings change while audio is stopped.
template <typename T>
class VelvetNoiseReverbProcessor : public ProgrammableSpecializedAudioProcessor<T>
{
public:
    enum Parameter
    {
        Status,
        DryLevel,
        WetLevel,
        numParameters
    };

    VelvetNoiseReverbProcessor(const String& name, float sampleRate);

    VelvetNoiseFFTConvolver<T>& getVelvetNoise() { return velvetNoise; }

protected:
    void updateSampleRate(float rate) override;
    void updateBlockSize(int blockSize) override;
    void resetState() override { velvetNoise.reset(); }
    void processMonoImpl(const T* input, T* output, int numSamples) override;
    using AudioProcessor::processMonoImpl;
    void parameterChanged(int index, float value) override;

private:
    VelvetNoiseFFTConvolver<T> velvetNoise;
    RelaxedAtomic<float> dryLevel = 1.0f;
    RelaxedAtomic<float> wetLevel = 0.5f;
    AlignedBuffer<T> dry;
};

extern template class VelvetNoiseReverbProcessor<float>;

} // namespace Vantor
