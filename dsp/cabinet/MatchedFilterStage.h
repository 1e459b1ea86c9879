#pragma once

#include "framework/ConcurrentObject.h"
#include "dsp/filters/VicanekFilter.h"

namespace Vantor
{

// A matched second-order filter whose settings change on the parameter thread while the audio
// thread runs it: each redesign is made on a copy and handed over whole, never field by field,
// and the running filter keeps its histories across it.
class MatchedFilterStage
{
public:
    MatchedFilterStage(float sampleRate, float frequency, int type)
    {
        design.sampleRate = sampleRate;
        design.frequency = frequency;
        design.type = type;
        design.update();
        running = design;
        coefficients.publish(coefficientsOf(design));
        coefficients.take();
    }

    // Parameter thread.
    void setFrequency(float hz)
    {
        design.frequency = hz;
        design.mix = 1.0f;
        redesign();
    }
    void setQ(float q)
    {
        design.q = q;
        redesign();
    }
    // A linear factor (the peaking type's gain at its centre).
    void setGain(float gain)
    {
        design.gain = gain;
        redesign();
    }

    // While audio is stopped: both records take the rate.
    void setSampleRate(float rate)
    {
        design.sampleRate = rate;
        design.update();
        coefficients.publish(coefficientsOf(design));
        takeNewest();
    }

    // Audio thread, once per block, before processSample.
    void takeNewest()
    {
        if (!coefficients.take())
            return;
        const Coefficients& c = coefficients.inUse();
        running.b0 = c.b0;
        running.b1 = c.b1;
        running.b2 = c.b2;
        running.a1 = c.a1;
        running.a2 = c.a2;
        running.mix = c.mix;
    }

    double processSample(double x) { return running.processSample(x); }
    void reset() { running.reset(); }

    // The settings as the parameter thread last made them.
    const VicanekFilter<double>& getDesign() const { return design; }

private:
    void redesign()
    {
        design.update();
        coefficients.publish(coefficientsOf(design));
    }

    struct Coefficients
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        float mix = 1.0f;
    };

    static Coefficients coefficientsOf(const VicanekFilter<double>& filter)
    {
        return { filter.b0, filter.b1, filter.b2, filter.a1, filter.a2, filter.mix };
    }

    VicanekFilter<double> design;
    VicanekFilter<double> running;
    ConcurrentObject<Coefficients> coefficients;
};

} // namespace Vantor
