#include "plugin/core/ProcessingBlock.h"

#include "plugin/core/ProcessingBlockChannel.h"
#include "plugin/core/ProcessingBlockOversampling.h"

#include <algorithm>
#include <cmath>

using Vantor::AudioProcessor;
using namespace ProcessingBlockChannel;

ProcessingBlock::ProcessingBlock(const ProcessingBlockUnits& chainUnits) : units(chainUnits) {}

int ProcessingBlock::prepare(double sampleRate, int maximumBlockSize)
{
    auto& oversampler = *units.oversampler;
    const float rate = static_cast<float>(sampleRate);
    for (AudioProcessor* unit :
         { units.tuner, units.noiseGates[0], units.noiseGates[1], units.delays[0], units.delays[1], units.delays[2],
           units.reverbs[0], units.reverbs[1], units.reverbs[2] })
        unit->prepare(rate, maximumBlockSize);

    // The factor first, so that the amp simulators get their block size and rate once.
    oversampler.setOversamplingFactor(
        oversamplingFactorForRate(sampleRate, oversampler.getMaximumOversamplingFactor()));
    oversampler.prepare(rate, maximumBlockSize);

    units.cabinets[0]->prepare(rate, maximumBlockSize);
    units.cabinets[1]->prepare(rate, maximumBlockSize);

    // The meters keep their fall time at every rate.
    for (Vantor::PeakDetector<float>* meter :
         { units.inputMeters[0], units.inputMeters[1], units.outputMeters[0], units.outputMeters[1] })
        meter->setSampleRate(rate);

    // Like the units, keep the last block size when given none.
    if (maximumBlockSize > 0)
        blockSize = maximumBlockSize;
    inputGainRamp.prepare(sampleRate);
    outputGainRamp.prepare(sampleRate);
    for (Vantor::LinearFade<float>* fade : { &routingFade.ownRight, &routingFade.rightChain })
        fade->setLength(std::ceil(routingFadeMilliseconds * sampleRate / 1000.0));
    routingFade.ownRight.forget();
    ranRouting = ProcessingRouting::none;

    return getLatencySamples();
}

int ProcessingBlock::getLatencySamples()
{
    return static_cast<int>(std::lround(units.oversampler->getLatency()));
}

void ProcessingBlock::process(float* left, float* right, int numOutputChannels, int numSamples,
                              const Controls& controls)
{
    handTempoToDelays(controls.hostTempo);

    if (left == nullptr)
        return;
    if (right == nullptr)
        numOutputChannels = std::min(numOutputChannels, 1);
    numSamples = std::max(numSamples, 0);

    ProcessingRouting routing = chooseProcessingRouting(numOutputChannels, controls.routing);
    if (controls.monoInput && routing == ProcessingRouting::dual)
        routing = ProcessingRouting::monoIntoStereo;
    if (routing == ProcessingRouting::none)
        return;

    if (blockSize == 0)
    {
        // Never prepared: the units have no scratch space to run in.
        std::fill(left, left + numSamples, 0.0f);
        if (numOutputChannels >= 2)
            std::fill(right, right + numSamples, 0.0f);
        return;
    }

    // At least one piece, so that a block of 0 samples still calls every unit.
    int start = 0;
    do
    {
        const int length = std::min(blockSize, numSamples - start);
        processPiece(routing, left + start, right != nullptr ? right + start : nullptr, numOutputChannels, length,
                     controls);
        start += length;
    } while (start < numSamples);
}

void ProcessingBlock::handTempoToDelays(const std::optional<double>& tempo)
{
    if (!tempo)
        return;
    const double previous = hostTempo.exchange(*tempo, std::memory_order_relaxed);
    // A NaN counts as a change.
    if (!(*tempo == previous))
        for (AudioProcessor* delay : units.delays)
            delay->setTempo(static_cast<float>(*tempo));
}

void ProcessingBlock::processPiece(ProcessingRouting routing, float* left, float* right, int numOutputChannels,
                                   int numSamples, const Controls& controls)
{
    const bool stereo = numOutputChannels >= 2;
    if (stereo)
        routing = followRouting(routing);
    if (routing == ProcessingRouting::dual)
        rightChainRan = true;
    else if (rightChainRan)
        resetRightChain();
    switch (routing)
    {
        case ProcessingRouting::mono:
            runMonoFront(left, numSamples, controls.inputGain);
            runMonoBack(left, numSamples, controls.outputGain);
            if (numOutputChannels >= 2)
                std::copy(left, left + numSamples, right);
            break;
        case ProcessingRouting::monoIntoStereo:
            if (numOutputChannels >= 2)
                processMonoIntoStereo(left, right, numSamples, controls);
            else
            {
                runMonoFront(left, numSamples, controls.inputGain);
                runMonoBack(left, numSamples, controls.outputGain);
            }
            break;
        case ProcessingRouting::dual:
            processDual(left, right, numSamples, controls);
            break;
        case ProcessingRouting::none:
            break;
    }
    if (stereo && routing != ProcessingRouting::mono)
        fadeRight(left, right, numSamples, routingFade.ownRight);
}

ProcessingRouting ProcessingBlock::followRouting(ProcessingRouting requested)
{
    RoutingFade& fade = routingFade;
    const bool restart = !fade.ownRight.isSet();
    fade.ownRight.setTarget(requested == ProcessingRouting::mono ? 0.0f : 1.0f);
    fade.rightChain.setTarget(requested == ProcessingRouting::dual ? 1.0f : 0.0f);
    if (restart)
        fade.rightChain.jumpTo(fade.rightChain.getTarget());
    // The widest of the routings faded between runs; at their targets that is the requested one.
    const ProcessingRouting run =
        fade.rightChain.getWeight() > 0.0f || fade.rightChain.getTarget() > 0.0f ? ProcessingRouting::dual
        : fade.ownRight.getWeight() > 0.0f || fade.ownRight.getTarget() > 0.0f   ? ProcessingRouting::monoIntoStereo
                                                                                 : ProcessingRouting::mono;
    // Taken up again while audio plays; the first piece after preparing or a reset starts as it is.
    if (run == ProcessingRouting::dual && ranRouting != ProcessingRouting::dual &&
        ranRouting != ProcessingRouting::none)
        resetRightChain();
    ranRouting = run;
    return run;
}

void ProcessingBlock::fadeRight(const float* left, float* right, int numSamples, Vantor::LinearFade<float>& fade)
{
    // Unset, the weights were just reset and the next piece starts at its targets.
    if (!fade.isSet() || (fade.isDone() && fade.getTarget() == 1.0f))
        return;
    for (int i = 0; i < numSamples; ++i)
        right[i] = Vantor::linearMix(left[i], right[i], fade.next());
}

// The units only the dual routing runs, back to rest before they are heard again.
void ProcessingBlock::resetRightChain()
{
    rightChainRan = false;
    units.noiseGates[1]->reset();
    units.delays[1]->reset();
    units.reverbs[1]->reset();
    auto& ampSimulators = units.oversampler->getProcessors();
    if (ampSimulators.size() > 1)
        ampSimulators[1]->reset();
    units.cabinets[1]->reset();
}

void ProcessingBlock::runMonoFront(float* left, int numSamples, float inputGain)
{
    inputGainRamp.apply(left, nullptr, numSamples, inputGain);
    feedMeter(*units.inputMeters[0], left, numSamples);
    units.inputMeters[1]->setState(0.0f);

    for (AudioProcessor* unit : { units.tuner, units.noiseGates[0], units.delays[0], units.reverbs[0],
                                  static_cast<AudioProcessor*>(units.oversampler), units.cabinets[0] })
        unit->processMono(left, left, numSamples);
}

void ProcessingBlock::runMonoBack(float* left, int numSamples, float outputGain)
{
    units.delays[2]->processMono(left, left, numSamples);
    units.reverbs[2]->processMono(left, left, numSamples);

    outputGainRamp.apply(left, nullptr, numSamples, outputGain);
    feedMeter(*units.outputMeters[0], left, numSamples);
    units.outputMeters[1]->setState(units.outputMeters[0]->getState());

    guard(left, nullptr, numSamples);
}

void ProcessingBlock::processMonoIntoStereo(float* left, float* right, int numSamples, const Controls& controls)
{
    runMonoFront(left, numSamples, controls.inputGain);

    // A bypassed delay copies the mono chain to both sides, which the stereo reverb then hears
    // as the mono reverb would; running it always lets a switched-off delay fade out and ring
    // out its tail.
    units.delays[2]->processMonoToStereo(left, left, right, numSamples);
    units.reverbs[2]->processStereo(left, right, left, right, numSamples);

    applyOutputGainAndMeters(left, right, numSamples, controls.outputGain);
    guard(left, right, numSamples);
}

void ProcessingBlock::processDual(float* left, float* right, int numSamples, const Controls& controls)
{
    inputGainRamp.apply(left, right, numSamples, controls.inputGain);
    feedMeter(*units.inputMeters[0], left, numSamples);
    feedMeter(*units.inputMeters[1], right, numSamples);

    // The two chains do not interact; the tuner hears the left one only.
    units.tuner->processMono(left, left, numSamples);
    for (AudioProcessor* const* pair : { units.noiseGates, units.delays, units.reverbs })
    {
        pair[0]->processMono(left, left, numSamples);
        pair[1]->processMono(right, right, numSamples);
    }

    units.oversampler->processStereo(left, right, left, right, numSamples);
    units.cabinets[0]->processMono(left, left, numSamples);
    units.cabinets[1]->processMono(right, right, numSamples);
    // Into or out of the dual routing, the post effects hear the right chain faded against the left.
    fadeRight(left, right, numSamples, routingFade.rightChain);
    units.delays[2]->processStereo(left, right, left, right, numSamples);
    units.reverbs[2]->processStereo(left, right, left, right, numSamples);

    applyOutputGainAndMeters(left, right, numSamples, controls.outputGain);
    guard(left, right, numSamples);
}

void ProcessingBlock::applyOutputGainAndMeters(float* left, float* right, int numSamples, float outputGain)
{
    outputGainRamp.apply(left, right, numSamples, outputGain);
    feedMeter(*units.outputMeters[0], left, numSamples);
    feedMeter(*units.outputMeters[1], right, numSamples);
}

void ProcessingBlock::guard(float* left, float* right, int numSamples)
{
    const bool leftSilenced = silenceIfSumNotFinite(left, numSamples);
    const bool rightSilenced = right != nullptr && silenceIfSumNotFinite(right, numSamples);
    if (leftSilenced || rightSilenced)
        reset();
}

void ProcessingBlock::reset()
{
    routingFade.ownRight.forget();
    ranRouting = ProcessingRouting::none;
    rightChainRan = false;
    for (AudioProcessor* unit :
         { units.tuner, units.noiseGates[0], units.noiseGates[1], units.delays[0], units.delays[1], units.delays[2],
           units.reverbs[0], units.reverbs[1], units.reverbs[2], static_cast<AudioProcessor*>(units.oversampler),
           units.cabinets[0], units.cabinets[1] })
        unit->reset();

    for (Vantor::PeakDetector<float>* meter :
         { units.inputMeters[0], units.inputMeters[1], units.outputMeters[0], units.outputMeters[1] })
        meter->setState(0.0f);
}
