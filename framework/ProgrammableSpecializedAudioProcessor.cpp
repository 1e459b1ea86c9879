/*
 * Provides the float and double instantiations that the header declares extern.
 */
#include "framework/ProgrammableSpecializedAudioProcessor.h"

namespace Vantor
{

template class ProgrammableSpecializedAudioProcessor<float>;
template class ProgrammableSpecializedAudioProcessor<double>;

} // namespace Vantor
