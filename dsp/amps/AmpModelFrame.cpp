#include "dsp/amps/AmpModelFrame.h"

namespace Vantor
{

AmpModelFrame::AmpModelFrame(const String& name, int numParameters, float sampleRate, double gain, int initialChannel)
    : ProgrammableSpecializedAudioProcessor<double>(name, numParameters, 1, 1, sampleRate), channel(initialChannel),
      outputGain(gain)
{
}

void AmpModelFrame::restPowerStage() noexcept
{
    auto& stage = *powerStage;
    const double bias = stage.getGridBias();
    for (int t = 0; t < numSelectableTubeTypes; ++t)
    {
        const double c = ParametricPushPullPentodeCoupledStages::biasCorrections[t];
        stage.setStagesState(t, bias + stage.getFirstOffset() + c, bias + stage.getSecondOffset() + c);
    }
}

void AmpModelFrame::resetState()
{
    resetChain();
    powerStage->reset();
    restPowerStage();
}

void AmpModelFrame::processMonoImpl(const double* input, double* output, int numSamples)
{
    if (numSamples <= 0)
        return;
    processChain(input, output, numSamples, channel.load(std::memory_order_relaxed));
    for (int i = 0; i < numSamples; ++i)
        output[i] *= outputGain;
}

} // namespace Vantor
