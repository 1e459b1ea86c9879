#pragma once

#include "dsp/effects/PassThroughUnit.h"

namespace Vantor
{

// The mono noise gate: "Status", "Threshold" (dB), "Attack" and "Decay" (ms).
// Its gain computer is not written yet; audio passes through.
class NoiseGate : public PassThroughUnit<double>
{
public:
    NoiseGate(const String& name, float sampleRate);
};

} // namespace Vantor
