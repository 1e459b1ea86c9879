#include "dsp/effects/NoiseGate.h"

namespace Vantor
{

namespace
{
const UnitParameterDefinition gateParameters[] = {
    { "Status", 1.0f, 0.0f, 1.0f },
    { "Threshold", 0.4f, -90.0f, 0.0f },
    { "Attack", 0.1f, 0.01f, 50.0f },
    { "Decay", 0.25f, 1.0f, 200.0f },
};
}

NoiseGate::NoiseGate(const String& name, float sampleRate)
    : PassThroughUnit<double>(name, gateParameters, 1, 1, sampleRate)
{
}

} // namespace Vantor
