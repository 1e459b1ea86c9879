#include "dsp/effects/GuitarTuner.h"

namespace Vantor
{

namespace
{
const UnitParameterDefinition tunerParameters[] = {
    { "Status", 1.0f, 0.0f, 1.0f },
    { "Mute", 0.0f, 0.0f, 1.0f },
    { "Sensitivity", 0.5f, 200.0f, 800.0f },
};
}

GuitarTuner::GuitarTuner(const String& name, float sampleRate)
    : PassThroughUnit<double>(name, tunerParameters, 2, 2, sampleRate)
{
}

} // namespace Vantor
