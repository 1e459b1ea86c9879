#pragma once

#include "framework/BaseSpecializedAudioProcessor.h"

#include <type_traits>

namespace Vantor
{

// A unit whose own sample type is T. The shape entries of the other sample type
// convert through the scratch buffers and run the table entry of type T, so the
// effective state applies in either type. Double to float rounds to nearest;
// float to double is exact.
//
// A block longer than the scratch capacity is converted in pieces of the
// capacity; without scratch space (no positive setBlockSize yet), or for a shape
// the unit has no channels for, the outputs are cleared.
template <typename T>
class SpecializedAudioProcessor : public BaseSpecializedAudioProcessor<T>
{
public:
    using Other = std::conditional_t<std::is_same_v<T, float>, double, float>;

    SpecializedAudioProcessor(int numInputs, int numOutputs, float sampleRate);

    using AudioProcessor::processMono;
    using AudioProcessor::processMonoToStereo;
    using AudioProcessor::processStereo;

    void processMono(const Other* input, Other* output, int numSamples) override;
    void processMonoToStereo(const Other* input, Other* outputLeft, Other* outputRight, int numSamples) override;
    void processStereo(const Other* inputLeft, const Other* inputRight, Other* outputLeft, Other* outputRight,
                       int numSamples) override;

private:
    // Converts the inputs into the scratch buffers piece by piece, calls
    // run (piece length) and converts the output scratch buffers back.
    template <int numIn, int numOut, typename Run>
    void convertInPieces(const Other* const (&inputs)[numIn], Other* const (&outputs)[numOut], int numSamples, Run run);
};

extern template class SpecializedAudioProcessor<float>;
extern template class SpecializedAudioProcessor<double>;

} // namespace Vantor
