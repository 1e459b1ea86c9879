#pragma once

#include "dsp/amps/AmpSimulator.h"
#include "dsp/amps/FilterCascade.h"

#include <memory>

namespace Vantor
{
class AmpModelFrame;
}

// One selectable amplifier of the amp simulator: its model between a fixed pre-EQ and post-EQ,
// then a fixed output gain. It carries the model's name and parameter count; its own parameters
// only pass values on to the model, unchanged.
class AmpSimulator::AmplifierModel final : public Vantor::ProgrammableSpecializedAudioProcessor<double>
{
public:
    using Model = Vantor::ProgrammableSpecializedAudioProcessor<double>;

    // Every EQ holds at least one band.
    AmplifierModel(std::unique_ptr<Model> model, Vantor::EqualiserBands preEQ, Vantor::EqualiserBands postEQ,
                   double outputGain, float sampleRate);

    Model& getModel() noexcept { return *model; }
    // Holds the model's knobs while the slot is not heard (AmpModelFrame::holdKnobs); other models take every value.
    void holdKnobs(bool hold);
    Vantor::EqualiserBands& getPreEQ() noexcept { return preEQ; }
    double getOutputGain() const noexcept { return outputGain; }

protected:
    void parameterChanged(int index, float value) override;
    void updateSampleRate(float rate) override;
    void resetState() override;
    void processMonoImpl(const double* input, double* output, int numSamples) override;
    using AudioProcessor::processMonoImpl;

private:
    std::unique_ptr<Model> model;
    Vantor::AmpModelFrame* knobHolder;
    Vantor::EqualiserBands preEQ, postEQ;
    double outputGain;
};
