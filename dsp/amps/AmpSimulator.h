#pragma once

#include "dsp/effects/PassThroughUnit.h"

// The mono amp slot: the overdrive and the six amp models with their 51 parameters
// ("OD Status" to "Amp6 Volume"). The circuit models are not written yet; audio
// passes through.
class AmpSimulator : public Vantor::PassThroughUnit<double>
{
public:
    explicit AmpSimulator(float sampleRate);

    // The pedal board's switch: the overdrive's override state is active (no
    // override) when on, bypassed when off.
    virtual void setOverdrivesActive(bool active);

    int getOverdriveOverrideState() const { return overdriveOverrideState; }

private:
    int overdriveOverrideState = Vantor::AudioProcessor::Active;
};
