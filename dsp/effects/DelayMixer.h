#pragma once

#include "dsp/effects/DelayLine.h"
#include "framework/RelaxedAtomic.h"

#include <cstdint>

namespace Vantor
{

// A float delay line with a wet/dry mix (1: only the delayed signal, 0: only the input), run
// as a pair behind a ProcessorCrossfader so that a new delay time is set on the idle line and
// faded to, never moved inside a running buffer.
//
// Parameter identifiers: 0 the delay time in ms, 1 the delay in samples, 2 the mix.
// A delay change never grows the buffer (the crossfader applies it on the audio thread,
// which must not allocate): a delay beyond the buffer is held at its largest, so owners
// build the line for the longest delay they use. The mix may be set from another thread
// while the line runs.
class DelayMixer : public DelayLine<float>
{
public:
    enum Parameter : uint32_t
    {
        DelayTime = 0,
        DelaySamples = 1,
        Mix = 2
    };

    DelayMixer(float sampleRate, int delaySamples);

    float processSample(float x) override;

    void setParameter(uint32_t identifier, float value);
    float getParameter(uint32_t identifier) const;

    float getDelayTime() const { return delayTime; }

private:
    void moveDelay(int samples);

    RelaxedAtomic<float> mix = 1.0f;
    float delayTime;
};

} // namespace Vantor
