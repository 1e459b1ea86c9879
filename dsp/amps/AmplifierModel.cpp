/*
 * Carries each block through the pre-EQ, the model, the post-EQ and the output gain; the first
 * step reads the input and the rest work in place on the output. Rate changes and resets reach the
 * model and both equalisers, parameters the model alone.
 */
#include "dsp/amps/AmplifierModel.h"

#include "dsp/amps/AmpModelFrame.h"

// The base reads the name and parameter count through ampModel before the move empties it.
// knobHolder is cast from the filled model member and stays null when the model is no
// AmpModelFrame.
AmpSimulator::AmplifierModel::AmplifierModel(std::unique_ptr<Model> ampModel, Vantor::EqualiserBands pre,
                                             Vantor::EqualiserBands post, double gain, float sampleRate)
    : Model(ampModel->getName(), ampModel->getNumParameters(), 1, 1, sampleRate), model(std::move(ampModel)),
      knobHolder(dynamic_cast<Vantor::AmpModelFrame*>(model.get())), preEQ(std::move(pre)), postEQ(std::move(post)),
      outputGain(gain)
{
}

void AmpSimulator::AmplifierModel::holdKnobs(bool hold)
{
    if (knobHolder != nullptr)
        knobHolder->holdKnobs(hold);
}

void AmpSimulator::AmplifierModel::parameterChanged(int index, float value)
{
    model->setParameterValue(index, value);
}

void AmpSimulator::AmplifierModel::updateSampleRate(float rate)
{
    model->setSampleRate(rate);
    for (auto* eq : { &preEQ, &postEQ })
        for (auto& band : *eq)
        {
            band.sampleRate = rate;
            band.update();
        }
}

void AmpSimulator::AmplifierModel::resetState()
{
    model->reset();
    for (auto* eq : { &preEQ, &postEQ })
        for (auto& band : *eq)
            band.reset();
}

void AmpSimulator::AmplifierModel::processMonoImpl(const double* input, double* output, int numSamples)
{
    Vantor::processFilterCascade(preEQ, input, output, numSamples);
    model->processMono(output, output, numSamples);
    Vantor::processFilterCascade(postEQ, output, output, numSamples);
    for (int i = 0; i < numSamples; ++i)
        output[i] *= outputGain;
}
