/*
 * Passes parameter changes, sample rate changes and resets to one Gate, which also does all the
 * mono rendering.
 */
#include "dsp/effects/NoiseGate.h"

namespace Vantor
{

namespace
{
// The rows must stay in the order of enum Parameter, because parameterChanged picks the setting by
// index alone.
const UnitParameterDefinition gateParameters[] = {
    { "Status", 1.0f, 0.0f, 1.0f },
    { "Threshold", 0.4f, -90.0f, 0.0f },
    { "Attack", 0.1f, 0.01f, 50.0f },
    { "Decay", 0.25f, 1.0f, 200.0f },
};
} // namespace

NoiseGate::NoiseGate(const String& name, float sampleRate) : EffectUnit<double>(name, gateParameters, 1, 1, sampleRate)
{
    gate.setSampleRate(sampleRate);
}

void NoiseGate::updateSampleRate(float rate)
{
    gate.setSampleRate(rate);
}

void NoiseGate::resetState()
{
    gate.reset();
}

void NoiseGate::parameterChanged(int index, float value)
{
    value = numberOrZero(value);
    const double plain = getParameterRange(index).toPlain(value);
    switch (index)
    {
        case status:
            // Status is judged on the incoming value, before the range conversion, so the switch
            // point stays at 0.5 whatever plain range the table gives; the other parameters use
            // the converted value.
            setProcessingState(value >= 0.5f ? Active : Bypassed);
            break;
        case threshold:
            gate.setThreshold(plain);
            break;
        case attack:
            gate.setAttackTime(plain);
            break;
        case decay:
            gate.setReleaseTime(plain);
            break;
        default:
            break;
    }
}

void NoiseGate::renderMono(const double* input, double* output, int numSamples)
{
    gate.processBlock(input, output, numSamples);
}

} // namespace Vantor
