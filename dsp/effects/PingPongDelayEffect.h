#pragma once

#include "dsp/effects/BaseMultichannelDelayEffect.h"
#include "dsp/effects/DelayLine.h"

namespace Vantor
{

// The stereo ping-pong delay: two lines that feed each other, so that the echoes alternate
// between left and right. Mono input feeds the left line only; the mono form uses the left
// line alone. The lines keep their samples in T: at full feedback the echoes circulate without
// loss, and float samples would drift from them audibly within seconds.
template <typename T>
class PingPongDelayEffect : public BaseMultichannelDelayEffect<T, 2, DelayLine, T>
{
public:
    using BaseMultichannelDelayEffect<T, 2, DelayLine, T>::BaseMultichannelDelayEffect;

protected:
    void renderMono(const T* input, T* output, int numSamples) override;
    void renderMonoToStereo(const T* input, T* outputLeft, T* outputRight, int numSamples) override;
    void renderStereo(const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight, int numSamples) override;
};

extern template class PingPongDelayEffect<double>;

} // namespace Vantor
