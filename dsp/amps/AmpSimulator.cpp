#include "dsp/amps/AmpSimulator.h"

#include "dsp/amps/AmpSlotControls.h"
#include "dsp/amps/AmplifierModel.h"
#include "dsp/amps/BassAmp.h"
#include "dsp/amps/Bassman.h"
#include "dsp/amps/Jcm800.h"
#include "dsp/amps/ParameterValue.h"
#include "dsp/amps/Plexi1987.h"
#include "dsp/amps/SuperReverb.h"
#include "dsp/amps/TS999.h"
#include "dsp/amps/Uberschall.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
using Model = AmpSimulator::AmplifierModel::Model;
using Vantor::makeFlatBand;
using Vantor::makePeakBand;

template <typename AmpModel>
std::unique_ptr<Model> build(const char* name, float rate)
{
    return std::make_unique<AmpModel>(name, rate);
}

// The six slots: model, display name, output gain, the model parameter the slot fixes (-1: none)
// and its value, and the host-facing controls with the model parameter each one reaches.
struct SlotSpec
{
    std::unique_ptr<Model> (*build)(const char* name, float rate);
    const char* name;
    double outputGain;
    int fixedIndex;
    float fixedValue;
    const AmpSlotControls::Control* controls;
    int numControls;
    int unitIndices[AmpSlotControls::numBassControls];
};

using namespace AmpSlotControls;
constexpr int guitarControls = AmpSlotControls::numGuitarControls;

constexpr SlotSpec slotSpecs[AmpSimulator::numAmplifiers] = {
    { build<Vantor::Uberschall>,
      "Modern Rhythm",
      0.666,
      // The slot plays the lead channel; its "Mode" is the lead shape switch.
      Vantor::Uberschall::channel,
      1.0f,
      guitar,
      guitarControls,
      { Vantor::Uberschall::leadShape, Vantor::Uberschall::leadGain, Vantor::Uberschall::leadBass,
        Vantor::Uberschall::leadMids, Vantor::Uberschall::leadTreble, Vantor::Uberschall::leadPresence,
        Vantor::Uberschall::leadVolume } },
    { build<Vantor::Jcm800>,
      "Classic Rhythm",
      1.0,
      Vantor::Jcm800::biasMain,
      0.27f,
      guitar,
      guitarControls,
      { Vantor::Jcm800::mode, Vantor::Jcm800::gain, Vantor::Jcm800::bass, Vantor::Jcm800::mids, Vantor::Jcm800::treble,
        Vantor::Jcm800::presence, Vantor::Jcm800::volume } },
    { build<Vantor::Plexi1987>,
      "Lead",
      1.0,
      Vantor::Plexi1987::biasMain,
      0.33f,
      guitar,
      guitarControls,
      { Vantor::Plexi1987::channel, Vantor::Plexi1987::gain, Vantor::Plexi1987::bass, Vantor::Plexi1987::mids,
        Vantor::Plexi1987::treble, Vantor::Plexi1987::presence, Vantor::Plexi1987::volume } },
    { build<Vantor::SuperReverb>,
      "Clean 1",
      1.0,
      -1,
      0.0f,
      guitar,
      guitarControls,
      // Its "Mode" is the bright switch.
      { Vantor::SuperReverb::brightSwitch, Vantor::SuperReverb::gain, Vantor::SuperReverb::bass,
        Vantor::SuperReverb::mids, Vantor::SuperReverb::treble, Vantor::SuperReverb::presence,
        Vantor::SuperReverb::volume } },
    { build<Vantor::Bassman>,
      "Clean 2",
      1.0,
      -1,
      0.0f,
      guitar,
      guitarControls,
      { Vantor::Bassman::mode, Vantor::Bassman::gain, Vantor::Bassman::bass, Vantor::Bassman::mids,
        Vantor::Bassman::treble, Vantor::Bassman::presence, Vantor::Bassman::volume } },
    { build<Vantor::BassAmp>,
      "Bass",
      1.0,
      -1,
      0.0f,
      AmpSlotControls::bassAmp,
      numBassControls,
      { Vantor::BassAmp::mode, Vantor::BassAmp::gain, Vantor::BassAmp::ultraLow, Vantor::BassAmp::ultraHigh,
        Vantor::BassAmp::bass, Vantor::BassAmp::mids, Vantor::BassAmp::midRange, Vantor::BassAmp::treble,
        Vantor::BassAmp::volume } },
};

// The first amp parameter of a slot; slot numAmplifiers gives the end of the last one.
constexpr int firstParameterOf(int slot)
{
    int index = AmpSimulator::firstAmpParameter;
    for (int k = 0; k < slot; ++k)
        index += slotSpecs[k].numControls;
    return index;
}
static_assert(firstParameterOf(AmpSimulator::numAmplifiers) == AmpSimulator::numParameters,
              "the slots' controls fill the parameter list");

Vantor::EqualiserBands preEQFor(int slot, float rate)
{
    switch (slot)
    {
        case 0:
            return { makePeakBand(rate, 1000.0f, 0.9f, 1.5848932f, 1.0f) };
        case 1:
            return { makePeakBand(rate, 1200.0f, 1.3f, 1.9952624f, 8.912509f) };
        case 2:
            return { makePeakBand(rate, 1100.0f, 0.75f, 1.9952624f, 3.1622777f) };
        case 5:
            return { makePeakBand(44100.0f, 270.0f, 2.3f, 2.660725f, 1.4125376f),
                     makePeakBand(44100.0f, 4000.0f, 0.55f, 0.5011872f, 1.0f) };
        default:
            return { makeFlatBand() };
    }
}

Vantor::EqualiserBands postEQFor(int slot)
{
    if (slot == 5)
        return { makePeakBand(44100.0f, 5800.0f, 0.08f, 4.3651586f, 1.0f),
                 makePeakBand(44100.0f, 170.0f, 0.19f, 0.23334579f, 1.0f) };
    return { makeFlatBand() };
}

const char* const overdriveControlNames[3] = { " Drive", " Tone", " Level" };
} // namespace

AmpSimulator::AmpSimulator(float sampleRate)
    : Vantor::ProgrammableSpecializedAudioProcessor<double>("AmpSimulator", numParameters, 1, 1, sampleRate)
{
    buildAmplifiers(sampleRate);
    for (int k = 0; k < numOverdrives; ++k)
        overdrives[(size_t)k] = std::make_unique<Vantor::TS999>("Overdrive", sampleRate);
    for (auto& overdrive : overdrives)
        overdrive->setSwitchFade(switchFadeMilliseconds);
    for (auto& amplifier : amplifiers)
        amplifier->setSwitchFade(switchFadeMilliseconds);
    bindParameters();
    defineParameters();
    sendAllParameters();
    // Start every unit from rest with the defaults and fixed settings in force.
    applySwitches();
    resetState();
}

AmpSimulator::~AmpSimulator() = default;

void AmpSimulator::buildAmplifiers(float sampleRate)
{
    for (int k = 0; k < numAmplifiers; ++k)
    {
        const SlotSpec& spec = slotSpecs[k];
        amplifiers[(size_t)k] = std::make_unique<AmplifierModel>(
            spec.build(spec.name, sampleRate), preEQFor(k, sampleRate), postEQFor(k), spec.outputGain, sampleRate);
    }
    for (int k = 0; k < numAmplifiers; ++k)
        if (slotSpecs[k].fixedIndex >= 0)
            amplifiers[(size_t)k]->setParameterValue(slotSpecs[k].fixedIndex, slotSpecs[k].fixedValue);
}

void AmpSimulator::bindParameters()
{
    for (int slot = 0; slot < numAmplifiers; ++slot)
        for (int c = 0; c < slotSpecs[slot].numControls; ++c)
            amplifierBinders[(size_t)slot].bind(firstParameterOf(slot) + c, slotSpecs[slot].unitIndices[c]);
    for (int c = 0; c < 3; ++c)
        overdriveBinders[0].bind(firstOverdriveParameter + c, 1 + c);
}

void AmpSimulator::defineParameters()
{
    const Vantor::ParameterRange range{};
    defineParameter(odStatus, "OD Status", 0.0f, range);
    defineParameter(odModel, "OD Model", 0.0f, range);
    defineParameter(ampStatus, "Amp Status", 1.0f, range);
    defineParameter(ampModel, "Amp Model", 0.0f, range);
    for (int o = 0; o < numOverdrives; ++o)
        for (int c = 0; c < 3; ++c)
        {
            const std::string name = "OD" + std::to_string(o + 1) + overdriveControlNames[c];
            defineParameter(firstOverdriveParameter + 3 * o + c, name.c_str(), c == 0 ? 0.0f : 0.5f, range);
        }
    for (int slot = 0; slot < numAmplifiers; ++slot)
        for (int c = 0; c < slotSpecs[slot].numControls; ++c)
        {
            const AmpSlotControls::Control& control = slotSpecs[slot].controls[c];
            const std::string name = "Amp" + std::to_string(slot + 1) + " " + control.name;
            defineParameter(firstParameterOf(slot) + c, name.c_str(), control.defaultValue, range);
        }
}

void AmpSimulator::setOverdrivesActive(bool active)
{
    overdrivesEnabled.store(active);
}

void AmpSimulator::parameterChanged(int index, float value)
{
    using Vantor::ParameterValue;
    if (index == odStatus)
        overdriveState.store(ParameterValue::processingState(value));
    else if (index == odModel)
        selectedOverdrive.store(ParameterValue::selection(value, numOverdrives));
    else if (index == ampStatus)
        amplifierState.store(ParameterValue::processingState(value));
    else if (index == ampModel)
        selectedAmplifier.store(ParameterValue::selection(value, numAmplifiers));
    else if (index >= firstOverdriveParameter && index < firstAmpParameter)
    {
        const int o = (index - firstOverdriveParameter) / 3;
        if (overdriveBinders[(size_t)o].isBound(index))
            overdrives[(size_t)o]->setParameterValue(overdriveBinders[(size_t)o].getUnitIndex(index), value);
    }
    else if (index >= firstAmpParameter && index < numParameters)
    {
        int slot = 0;
        while (index >= firstParameterOf(slot + 1))
            ++slot;
        amplifiers[(size_t)slot]->setParameterValue(amplifierBinders[(size_t)slot].getUnitIndex(index), value);
    }
}

void AmpSimulator::applySwitches()
{
    const int overrideState = overdrivesEnabled.load() ? Active : Bypassed;
    const int ownState = overdriveState.load();
    for (auto& overdrive : overdrives)
    {
        overdrive->setOverrideProcessingState(overrideState, true);
        overdrive->setProcessingState(ownState);
    }
    const int slotState = amplifierState.load();
    for (auto& amplifier : amplifiers)
        amplifier->setProcessingState(slotState);
}

void AmpSimulator::updateSampleRate(float rate)
{
    for (auto& amplifier : amplifiers)
        amplifier->setSampleRate(rate);
    for (auto& overdrive : overdrives)
        overdrive->setSampleRate(rate);
}

void AmpSimulator::resetState()
{
    applySwitches();
    playingAmplifier = selectedAmplifier.load();
    incomingAmplifier = -1;
    for (auto& amplifier : amplifiers)
        amplifier->reset();
    for (auto& overdrive : overdrives)
        overdrive->reset();
}

void AmpSimulator::processMonoImpl(const double* input, double* output, int numSamples)
{
    applySwitches();
    overdrives[(size_t)selectedOverdrive.load()]->processMono(input, output, numSamples);
    runAmplifiers(output, numSamples);
}

void AmpSimulator::runAmplifiers(double* samples, int numSamples)
{
    if (incomingAmplifier < 0)
    {
        const int selected = selectedAmplifier.load();
        if (selected == playingAmplifier)
            return amplifiers[(size_t)playingAmplifier]->processMono(samples, samples, numSamples);
        // From rest, so that the state it had when last heard does not replay.
        amplifiers[(size_t)selected]->reset();
        incomingAmplifier = selected;
        incomingFade.jumpTo(0.0);
        incomingFade.setTarget(1.0);
    }

    incomingFade.setLength(std::ceil(switchFadeMilliseconds * getSampleRate() / 1000.0));
    constexpr int pieceLength = 64;
    for (int start = 0; start < numSamples;)
    {
        double* piece = samples + start;
        if (incomingAmplifier < 0)
            return amplifiers[(size_t)playingAmplifier]->processMono(piece, piece, numSamples - start);
        const int count = std::min(pieceLength, numSamples - start);
        double incoming[pieceLength];
        std::copy(piece, piece + count, incoming);
        amplifiers[(size_t)incomingAmplifier]->processMono(incoming, incoming, count);
        amplifiers[(size_t)playingAmplifier]->processMono(piece, piece, count);
        for (int i = 0; i < count; ++i)
            piece[i] = Vantor::linearMix(piece[i], incoming[i], incomingFade.next());
        if (incomingFade.isDone())
        {
            playingAmplifier = incomingAmplifier;
            incomingAmplifier = -1;
        }
        start += count;
    }
}
