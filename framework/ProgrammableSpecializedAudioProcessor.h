#pragma once

#include "framework/ProgrammableComponent.h"
#include "framework/SpecializedAudioProcessor.h"

namespace Vantor
{

// The base of every unit with parameters: a processing unit of sample type T
// that is also the owner of its named parameters and metadata. A unit's
// constructor defines its parameters (defineParameter for every index from 0)
// and metadata; its parameter hooks reach the processing half (a "Status"
// change calls setProcessingState). Deleting it through either base deletes
// the whole unit.
//
// Threads: see AudioProcessor (processing, one thread at a time) and
// ProgrammableComponent (parameter changes, hooks on the caller's thread).
template <typename T>
class ProgrammableSpecializedAudioProcessor : public SpecializedAudioProcessor<T>, public ProgrammableComponent
{
public:
    ProgrammableSpecializedAudioProcessor(const String& name, int numParameters, int numInputs, int numOutputs,
                                          float sampleRate)
        : SpecializedAudioProcessor<T>(numInputs, numOutputs, sampleRate), ProgrammableComponent(name, numParameters)
    {
    }

    ~ProgrammableSpecializedAudioProcessor() override = default;
};

extern template class ProgrammableSpecializedAudioProcessor<float>;
extern template class ProgrammableSpecializedAudioProcessor<double>;

} // namespace Vantor
