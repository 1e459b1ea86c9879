#pragma once

#include "dsp/effects/PassThroughUnit.h"

namespace Vantor
{

// The tuner unit (two inputs, two outputs): "Status", "Mute", "Sensitivity".
// Its pitch analysis is not written yet; audio passes through.
class GuitarTuner : public PassThroughUnit<double>
{
public:
    GuitarTuner(const String& name, float sampleRate);
};

} // namespace Vantor
