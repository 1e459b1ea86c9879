#pragma once

#include "dsp/effects/EffectUnit.h"
#include "dsp/effects/Gate.h"

namespace Vantor
{

// The mono noise gate: "Status", "Threshold" (dB), "Attack" and "Decay" (ms) drive a Gate. Until
// a parameter is changed the gate keeps its own start values (0 dB, 10 ms, 100 ms).
class NoiseGate : public EffectUnit<double>
{
public:
    enum Parameter
    {
        status,
        threshold,
        attack,
        decay
    };

    NoiseGate(const String& name, float sampleRate);

    const Gate<double>& getGate() const { return gate; }

protected:
    void updateSampleRate(float rate) override;
    void resetState() override;
    void parameterChanged(int index, float value) override;
    void renderMono(const double* input, double* output, int numSamples) override;

private:
    Gate<double> gate;
};

} // namespace Vantor
