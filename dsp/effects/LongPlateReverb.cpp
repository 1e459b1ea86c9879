/*
 * Sends the input through a crossfaded pair of reverb networks, filters the result per channel and
 * adds a saved copy of the input. Parameter changes are parked in atomics, or handed to the
 * crossfader for the two values that resize lines, and each render method takes the parked ones
 * before it processes. Rendering needs borrowed sample storage, so readyToRender must have
 * succeeded first; a reset, a switch-off or a new sample rate returns that storage, and the next
 * borrowing lends it to both networks again.
 */
#include "dsp/effects/LongPlateReverb.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Vantor
{

namespace
{
// Same order as the header's Parameter enum, whose values index this table. The first number is a
// position from 0 to 1 in the range given by the next two, not a plain value.
const UnitParameterDefinition reverbParameters[] = {
    { "Status", 1.0f, 0.0f, 1.0f },
    { "Dry Level", 1.0f, 0.0f, 1.0f },
    { "Wet Level", 0.5f, 0.0f, 1.0f },
    { "Pre Delay", 0.0f, 0.0f, 200.0f },
    { "Early Reflections", 0.5f, 0.0f, 1.0f },
    { "Bandwidth", 1.0f, 0.0f, 1.0f },
    { "Decay", 0.0f, 0.0f, 1.0f },
    { "Damping", 0.5f, 0.0f, 1.0f },
    { "Density", 0.45f, 0.0f, 1.0f },
    { "Time", 1.0f, 0.1f, 1.0f },
    { "Modulation", 1.0f, 0.0f, 1.0f },
    { "HPF Frequency", 0.0f, 20.0f, 1000.0f, 1, 9.0f },
    { "LPF Frequency", 1.0f, 4000.0f, 22050.0f, 1, 9.0f },
};

// Up to modulation, a network identifier is the parameter index minus firstNetworkParameter: time
// is 9 - 3 = 6. The rule ends there, as highPassFrequency would give 11 - 3 = 8, the network's dry
// level.
constexpr uint32_t preDelayIdentifier = 0;
constexpr uint32_t timeIdentifier = 6;
constexpr uint32_t dryIdentifier = 8;
constexpr uint32_t wetIdentifier = 9;
constexpr int firstNetworkParameter = LongPlateReverb::preDelay;
constexpr int fadeCurve = 1;

bool sameValue(float a, float b)
{
    // Plain == would find a NaN different from itself and apply it again in every block.
    return a == b || (std::isnan(a) && std::isnan(b));
}
} // namespace

LongPlateReverb::LongPlateReverb(const String& name, float sampleRate, LineStorage<float>* sharedStorage)
    : EffectUnit<double>(name, reverbParameters, 2, 2, sampleRate),
      networks(std::make_unique<DattorroReverb<double>>(44100.0f), std::make_unique<DattorroReverb<double>>(44100.0f),
               fadeMs, fadeCurve),
      ownStorage(sharedStorage != nullptr ? 0 : 1), storage(sharedStorage != nullptr ? *sharedStorage : ownStorage)
{
    // NaN stands for "nothing given yet": it differs from every number, so the first real value is
    // applied.
    appliedNetworkValues.fill(std::nanf(""));
    for (int i = 0; i < numNetworkValues; ++i)
        networkValues[static_cast<size_t>(i)].store(static_cast<float>(networks.getCurrent().getParameter(i)));
    // The unit applies its own dry and wet gains after the filters.
    networks.setParameter(dryIdentifier, 0.0f);
    networks.setParameter(wetIdentifier, 1.0f);
    for (size_t i = 0; i < filters.size(); ++i)
    {
        filters[i].sampleRate = 44100.0f;
        filters[i].type = i < 2 ? VicanekFilter<double>::highPass : VicanekFilter<double>::lowPass;
    }
    updateBlockSize(512);
    sendAllParameters();
    // No block has run yet, so the parked values are taken here. The applied frequencies start at
    // -1, which no range contains, so all four filters are given a frequency and updated.
    applyPendingChanges();
    networks.addCrossfadedParameter(preDelayIdentifier);
    networks.addCrossfadedParameter(timeIdentifier);
    storage.prepare(networks.getCurrent().getSampleRate(), getStorageSize());
}

std::size_t LongPlateReverb::getStorageSize()
{
    return networks.getCurrent().getStorageSize() + networks.getNext().getStorageSize();
}

void LongPlateReverb::updateSampleRate(float rate)
{
    // The networks' lines have new sizes and no samples: the set goes back, and the next one
    // borrowed is laid out for them.
    networks.setSampleRate(rate);
    // Before prepare, which returns early when the rate is unchanged and the sets are large
    // enough. The set would then still be held, borrow would not report it as fresh, and the
    // networks would not be lent their samples again.
    storage.giveBack(this);
    storage.prepare(rate, getStorageSize());
    for (VicanekFilter<double>& filter : filters)
    {
        filter.sampleRate = rate;
        // applyPendingChanges would not do this: it compares frequencies only, and those have not
        // changed.
        filter.update();
    }
}

void LongPlateReverb::updateBlockSize(int blockSize)
{
    EffectUnit<double>::updateBlockSize(blockSize);
    // As large as the conversion pieces of the float entries.
    const int size = std::max(blockSize, getScratchCapacity());
    networks.setBlockSize(size);
    // The copies grow but never shrink. The render methods fill them without a check, so a block
    // must not be longer than the size set here.
    for (std::vector<double>& copy : inputCopies)
        if (static_cast<int>(copy.size()) < size)
            copy.assign(static_cast<size_t>(size), 0.0);
}

void LongPlateReverb::resetState()
{
    rest();
    storage.giveBack(this);
}

void LongPlateReverb::switchedOff()
{
    resetState();
}

bool LongPlateReverb::readyToRender(int)
{
    // The unit's address is its key in the storage. If it already holds a set, it gets the same
    // one back with fresh false, and the networks play on undisturbed. On failure nothing has been
    // borrowed or altered.
    const void* borrower = this;
    float* samples = nullptr;
    bool fresh = false;
    if (!storage.borrow(&borrower, 1, &samples, &fresh))
        return false;
    if (fresh)
    {
        // Another unit's samples, or none: both networks start from rest on them.
        DattorroReverb<double>& current = networks.getCurrent();
        // The set is split in two: the current network takes the front, the other starts right
        // behind it. Together they fill what getStorageSize counts.
        current.lend(samples);
        networks.getNext().lend(samples + current.getStorageSize());
        rest();
    }
    return true;
}

void LongPlateReverb::rest()
{
    networks.reset();
    for (VicanekFilter<double>& filter : filters)
        filter.reset();
    for (std::vector<double>& copy : inputCopies)
        std::fill(copy.begin(), copy.end(), 0.0);
}

void LongPlateReverb::parameterChanged(int index, float value)
{
    // A NaN becomes 0, which bypasses the unit for Status and gives the low end of the range
    // elsewhere, such as 20 Hz for the high-pass.
    value = numberOrZero(value);
    const float plain = getParameterRange(index).toPlain(value);
    switch (index)
    {
        case status:
            setProcessingState(value >= 0.5f ? Active : Bypassed);
            break;
        case dryLevel:
            dry.store(plain);
            break;
        case wetLevel:
            wet.store(plain);
            break;
        case preDelay:
        case time:
            networks.setParameter(static_cast<uint32_t>(index - firstNetworkParameter), plain);
            break;
        case highPassFrequency:
            highPassHz.store(plain);
            break;
        case lowPassFrequency:
            lowPassHz.store(plain);
            break;
        default:
            // Index 4 goes to slot 1 and index 10 to slot 7. The upper bound keeps other indices
            // from writing past the eight slots.
            if (index > firstNetworkParameter && index <= modulation)
                networkValues[static_cast<size_t>(index - firstNetworkParameter)].store(plain);
            break;
    }
}

void LongPlateReverb::applyPendingChanges()
{
    // Identifiers 0 and 6, pre-delay and time, are left out: setting them here would resize the
    // lines of a network that is sounding, without a fade.
    for (int i = 1; i < numNetworkValues; ++i)
    {
        if (i == static_cast<int>(timeIdentifier))
            continue;
        const float value = networkValues[static_cast<size_t>(i)].load();
        if (sameValue(value, appliedNetworkValues[static_cast<size_t>(i)]))
            continue;
        appliedNetworkValues[static_cast<size_t>(i)] = value;
        // Both networks get the value, so that a later fade changes nothing but pre-delay or time.
        networks.getCurrent().setParameter(static_cast<uint32_t>(i), value);
        networks.getNext().setParameter(static_cast<uint32_t>(i), value);
    }
    const float frequencies[] = { highPassHz.load(), lowPassHz.load() };
    float* applied[] = { &appliedHighPassHz, &appliedLowPassHz };
    for (int kind = 0; kind < 2; ++kind)
    {
        if (sameValue(frequencies[kind], *applied[kind]))
            continue;
        *applied[kind] = frequencies[kind];
        for (int channel = 0; channel < 2; ++channel)
        {
            // Kind 1, channel 0 gives 2 * 1 + 0 = 2, the left low-pass. Both channels are updated
            // even for mono, so the right one is current when stereo starts.
            VicanekFilter<double>& filter = filters[static_cast<size_t>(2 * kind + channel)];
            filter.frequency = frequencies[kind];
            filter.update();
        }
    }
}

void LongPlateReverb::finish(double* output, const double* dryCopy, int channel, int numSamples)
{
    VicanekFilter<double>& highPass = filters[static_cast<size_t>(channel)];
    VicanekFilter<double>& lowPass = filters[static_cast<size_t>(2 + channel)];
    // Read once, so a gain change takes effect at the next block. On entry output holds the bare
    // network signal: with wet 0.5 and dry 1, a filtered 0.4 and an input of 0.2 give 0.2 + 0.2 =
    // 0.4.
    const double wetGain = wet.load(), dryGain = dry.load();
    for (int i = 0; i < numSamples; ++i)
        output[i] = wetGain * lowPass.processSample(highPass.processSample(output[i])) + dryGain * dryCopy[i];
}

// Each block copies its input first: input and output may be the same array.
void LongPlateReverb::renderMono(const double* input, double* output, int numSamples)
{
    applyPendingChanges();
    std::copy(input, input + numSamples, inputCopies[0].begin());
    networks.process(input, output, numSamples);
    finish(output, inputCopies[0].data(), 0, numSamples);
}

void LongPlateReverb::renderMonoToStereo(const double* input, double* outputLeft, double* outputRight, int numSamples)
{
    applyPendingChanges();
    std::copy(input, input + numSamples, inputCopies[0].begin());
    networks.process(input, outputLeft, outputRight, numSamples);
    // One dry copy serves both sides, but each side needs its own filters, whose states follow
    // separate signals.
    finish(outputLeft, inputCopies[0].data(), 0, numSamples);
    finish(outputRight, inputCopies[0].data(), 1, numSamples);
}

void LongPlateReverb::renderStereo(const double* inputLeft, const double* inputRight, double* outputLeft,
                                   double* outputRight, int numSamples)
{
    applyPendingChanges();
    // Both inputs are saved before the networks write anything, as either output may overwrite an
    // input that finish still needs.
    std::copy(inputLeft, inputLeft + numSamples, inputCopies[0].begin());
    std::copy(inputRight, inputRight + numSamples, inputCopies[1].begin());
    networks.process(inputLeft, inputRight, outputLeft, outputRight, numSamples);
    finish(outputLeft, inputCopies[0].data(), 0, numSamples);
    finish(outputRight, inputCopies[1].data(), 1, numSamples);
}

} // namespace Vantor
