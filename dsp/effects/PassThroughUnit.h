#pragma once

#include "dsp/effects/UnitParameterDefinition.h"
#include "foundation/String.h"
#include "framework/ProgrammableSpecializedAudioProcessor.h"

#include <algorithm>

namespace Vantor
{

// A programmable unit that defines its parameters from a table and passes audio
// through unchanged while active. Its status parameter (the first) switches the
// processing state (at least 0.5 active, else bypassed). A unit whose signal processing is
// not written yet derives from it, so that the processor can already address
// its parameters, states and metadata.
template <typename T>
class PassThroughUnit : public ProgrammableSpecializedAudioProcessor<T>
{
public:
    template <int numParameters>
    PassThroughUnit(const String& name, const UnitParameterDefinition (&definitions)[numParameters], int numInputs,
                    int numOutputs, float sampleRate)
        : ProgrammableSpecializedAudioProcessor<T>(name, numParameters, numInputs, numOutputs, sampleRate)
    {
        defineParameters(*this, definitions);
        parameterChanged(statusParameter, this->getParameterValue(statusParameter));
    }

protected:
    void parameterChanged(int index, float value) override
    {
        if (index == statusParameter)
            this->setProcessingState(value >= 0.5f ? AudioProcessor::Active : AudioProcessor::Bypassed);
    }

    void processMonoImpl(const T* input, T* output, int numSamples) override { copy(input, output, numSamples); }

    void processStereo1Impl(const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight,
                            int numSamples) override
    {
        copy(inputLeft, outputLeft, numSamples);
        copy(inputRight, outputRight, numSamples);
    }

    using AudioProcessor::processMonoImpl;
    using AudioProcessor::processStereo1Impl;

private:
    // Processing may run in place.
    static void copy(const T* input, T* output, int numSamples)
    {
        if (input != output)
            std::copy(input, input + numSamples, output);
    }

    static constexpr int statusParameter = 0;
};

} // namespace Vantor
