/*
 * Builds a model's push-pull power stage and sorts parameter changes into processing state, path,
 * power stage and the model's own knobs. Knob values reach knobChanged at once or, during a hold,
 * wait in heldValues until holdKnobs(false) replays them. A block runs through processChain on the
 * current path and then takes the output gain. settleToSteadyState drives the same chain on
 * silence, so the stages must be built and their parameters sent before it is called.
 */
#include "dsp/amps/AmpModelFrame.h"

#include "dsp/valves/PushPullCurveCache.h"

namespace Vantor
{

namespace
{
const char* const powerStageParameterNames[] = { "Bias Main", "Bias Push", "Bias Pull", "Pentodes Type" };
} // namespace

AmpModelFrame::AmpModelFrame(const String& name, int numParameters, float sampleRate, const ModelSpec& spec)
    : ProgrammableSpecializedAudioProcessor<double>(name, numParameters, 1, 1, sampleRate),
      channel(spec.initialChannel), channelParameter(spec.channelParameter), numPaths(spec.numPaths),
      outputGain(spec.outputGain), firstPowerStageParameter(numParameters - 4),
      heldValues(static_cast<size_t>(numParameters)), heldMoved(static_cast<size_t>(numParameters))
{
    const PowerStageSpec& p = spec.powerStage;
    const PushPullCircuit pair{ p.tube, p.tube };
    power = std::make_unique<ParametricPushPullPentodeCoupledStages>(pair.values().data(), p.initialTubeType,
                                                                     p.gridBias, p.secondDrive,
                                                                     static_cast<double>(getSampleRate()), false);
    installTabulatedPushPullCurves(*power, numSelectableTubeTypes);
    restPowerStage();

    const ParameterRange range{};
    // Spreads the types evenly over 0 to 1: with three types, 0, 1 and 2 become 0, 0.5 and 1.
    const float initialTubeType =
        static_cast<float>(p.initialTubeType) / static_cast<float>(numSelectableTubeTypes - 1);
    for (int k = 0; k < 4; ++k)
        defineParameter(firstPowerStageParameter + k, powerStageParameterNames[k], k < 3 ? 0.5f : initialTubeType,
                        range);
}

AmpModelFrame::~AmpModelFrame() = default;

void AmpModelFrame::showBiasInVolts()
{
    ParameterRange gridBias, offset;
    gridBias.min = -60.0f;
    gridBias.max = -30.0f;
    offset.min = -10.0f;
    offset.max = 10.0f;
    setParameterRange(firstPowerStageParameter, gridBias);
    setParameterRange(firstPowerStageParameter + 1, offset);
    setParameterRange(firstPowerStageParameter + 2, offset);
}

void AmpModelFrame::parameterChanged(int index, float value)
{
    // Negative for parameters below the last four, so those fall through to the knob branches.
    const int powerStageParameter = index - firstPowerStageParameter;
    if (index == 0)
        setProcessingState(ParameterValue::processingState(value));
    else if (index == channelParameter)
        channel.store(ParameterValue::selection(value, numPaths), std::memory_order_relaxed);
    else if (powerStageParameter >= 0 && powerStageParameter < 3) // grid bias, first offset, second offset
        power->setParameter(powerStageParameter, ParameterValue::numberOrZero(value));
    else if (powerStageParameter == 3)
        power->setTubeType(ParameterValue::selection(value, numSelectableTubeTypes));
    else if (knobsHeld)
    {
        // A later move in the same hold overwrites this value, so the replay hands over just the
        // newest one.
        heldValues[static_cast<size_t>(index)] = value;
        heldMoved[static_cast<size_t>(index)] = true;
    }
    else
        knobChanged(index, value);
}

void AmpModelFrame::holdKnobs(bool hold)
{
    if (hold == knobsHeld)
        return;
    knobsHeld = hold;
    if (hold)
        return;
    // Replays in index order, whatever order the knobs were moved in.
    for (size_t index = 0; index < heldMoved.size(); ++index)
        if (heldMoved[index])
        {
            heldMoved[index] = false;
            knobChanged(static_cast<int>(index), heldValues[index]);
        }
}

void AmpModelFrame::settleToSteadyState(std::initializer_list<int> paths)
{
    const float rate = getSampleRate();
    const float settleRate = 0.25f * rate;
    setSampleRate(settleRate);
    restPowerStage();
    // Each pass is one sample per path: at 48000 the settle rate is 12000, which allows 120000
    // passes. The floor of 1 guarantees a pass at very low rates.
    const int limit = std::max(1, static_cast<int>(settleLimitSeconds * settleRate));
    settlePasses = 0;
    bool atRest = false;
    while (!atRest && settlePasses < limit)
    {
        ++settlePasses;
        atRest = true;
        for (const int path : paths)
        {
            const double silence = 0.0;
            double y = 0.0;
            processChain(&silence, &y, 1, path);
            // isAtRest stands first but cannot cut the loop short: every path runs in every pass,
            // and one restless path keeps the loop going.
            atRest = isAtRest(y) && atRest;
        }
    }
    // The start states are taken while the chain still stands at the settle rate, before the
    // original rate returns.
    storeSettledState();
    setSampleRate(rate);
    restPowerStage();
}

void AmpModelFrame::restPowerStage() noexcept
{
    // With a bias of -45, offsets of 1 and -1 and a correction c, the two sides rest at -44 + c
    // and -46 + c.
    const double bias = power->getGridBias();
    for (int t = 0; t < numSelectableTubeTypes; ++t)
    {
        const double c = ParametricPushPullPentodeCoupledStages::biasCorrections[t];
        power->setStagesState(t, bias + power->getFirstOffset() + c, bias + power->getSecondOffset() + c);
    }
}

void AmpModelFrame::updateSampleRate(float rate)
{
    for (auto& stage : stages)
        stage->setSampleRate(rate);
    power->setSampleRate(static_cast<double>(rate));
}

void AmpModelFrame::resetState()
{
    for (auto& stage : stages)
        stage->reset();
    power->reset();
    // Comes after the power stage's own reset, so the resting state is what the next block starts
    // from.
    restPowerStage();
}

void AmpModelFrame::processMonoImpl(const double* input, double* output, int numSamples)
{
    if (numSamples <= 0)
        return;
    // The path is read once, so a change during a block takes effect with the next one.
    processChain(input, output, numSamples, channel.load(std::memory_order_relaxed));
    for (int i = 0; i < numSamples; ++i)
        output[i] *= outputGain;
}

} // namespace Vantor
