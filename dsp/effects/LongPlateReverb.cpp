#include "dsp/effects/LongPlateReverb.h"

namespace Vantor
{

namespace
{
const UnitParameterDefinition reverbParameters[] = {
    { "Status", 1.0f, 0.0f, 1.0f },
    { "Dry Level", 1.0f, 0.0f, 1.0f },
    { "Wet Level", 0.5f, 0.0f, 1.0f },
    { "Pre Delay", 0.0f, 0.0f, 200.0f },
    { "Early Reflections", 0.5f, 0.0f, 1.0f },
    { "Bandwidth", 1.0f, 0.0f, 1.0f },
    { "Decay", 0.0f, 0.0f, 1.0f },
    { "Damping", 0.5f, 0.0f, 1.0f },
    { "Density", 0.45f, 0.0f, 1.0f },
    { "Time", 1.0f, 0.1f, 1.0f },
    { "Modulation", 1.0f, 0.0f, 1.0f },
    { "HPF Frequency", 0.0f, 20.0f, 1000.0f },
    { "LPF Frequency", 1.0f, 4000.0f, 22050.0f },
};
} // namespace

LongPlateReverb::LongPlateReverb(const String& name, float sampleRate)
    : PassThroughUnit<double>(name, reverbParameters, 2, 2, sampleRate)
{
}

} // namespace Vantor
