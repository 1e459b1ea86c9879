#pragma once

#include "dsp/effects/PassThroughUnit.h"

namespace Vantor
{

// The stereo ping-pong delay: "Status", "Delay Time" (ms, between the shortest and
// the longest delay given), "Delay Tempo", "BPM Sync", "Feedback", "Dry Level",
// "Wet Level", "Tail Spillover". Its delay lines are not written yet; audio passes
// through.
template <typename T>
class PingPongDelayEffect : public PassThroughUnit<T>
{
public:
    PingPongDelayEffect(const String& name, int numParameters, float shortestDelayMs, float longestDelayMs,
                        float sampleRate);
};

extern template class PingPongDelayEffect<double>;

} // namespace Vantor
