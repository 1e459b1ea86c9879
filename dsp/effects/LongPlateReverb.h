#pragma once

#include "dsp/effects/PassThroughUnit.h"

namespace Vantor
{

// The stereo plate reverb with its thirteen parameters ("Status" to "LPF Frequency").
// Its reverb network is not written yet; audio passes through.
class LongPlateReverb : public PassThroughUnit<double>
{
public:
    LongPlateReverb(const String& name, float sampleRate);
};

} // namespace Vantor
