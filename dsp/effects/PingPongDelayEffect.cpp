#include "dsp/effects/PingPongDelayEffect.h"

namespace Vantor
{

namespace
{
// The eight parameters are fixed; the count argument is kept for the unit's interface.
const UnitParameterDefinition delayParameters[] = {
    { "Status", 1.0f, 0.0f, 1.0f },    { "Delay Time", 0.5f, 0.0f, 1.0f },     { "Delay Tempo", 0.5f, 0.0f, 1.0f },
    { "BPM Sync", 0.0f, 0.0f, 1.0f },  { "Feedback", 0.5f, 0.0f, 1.0f },       { "Dry Level", 1.0f, 0.0f, 1.0f },
    { "Wet Level", 0.5f, 0.0f, 1.0f }, { "Tail Spillover", 0.0f, 0.0f, 1.0f },
};
constexpr int delayTimeIndex = 1;
} // namespace

template <typename T>
PingPongDelayEffect<T>::PingPongDelayEffect(const String& name, int, float shortestDelayMs, float longestDelayMs,
                                            float sampleRate)
    : PassThroughUnit<T>(name, delayParameters, 2, 2, sampleRate)
{
    ParameterRange delayTime;
    delayTime.min = shortestDelayMs;
    delayTime.max = longestDelayMs;
    this->setParameterRange(delayTimeIndex, delayTime);
}

template class PingPongDelayEffect<double>;

} // namespace Vantor
