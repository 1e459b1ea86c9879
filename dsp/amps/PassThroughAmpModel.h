#pragma once

#include "framework/ProgrammableSpecializedAudioProcessor.h"

#include <algorithm>

namespace Vantor
{

// Stands in an amp slot whose circuit model is not built: the model's name and parameter count,
// placeholder parameters, and audio passed through unchanged.
class PassThroughAmpModel final : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    PassThroughAmpModel(const String& name, int numParameters, float sampleRate)
        : ProgrammableSpecializedAudioProcessor<double>(name, numParameters, 1, 1, sampleRate)
    {
    }

protected:
    void processMonoImpl(const double* input, double* output, int numSamples) override
    {
        if (input != output && numSamples > 0)
            std::copy(input, input + numSamples, output);
    }
    using AudioProcessor::processMonoImpl;
};

} // namespace Vantor
