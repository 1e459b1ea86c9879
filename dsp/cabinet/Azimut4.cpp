/*
 * Gives a mono signal the sound of a miked cabinet: the grid processor filters the input into the
 * output buffer, late reflections and peak filters then rework that buffer in place, and the
 * stereo path splits the result by the pan. Parameter changes arrive normalised, are mapped to
 * plain units and go straight to the stage concerned, except for the microphone position, which is
 * stored with a pending flag. A moved microphone is heard only after renderPendingPosition has
 * turned the stored position into a response.
 */
#include "dsp/cabinet/Azimut4.h"

#include "dsp/cabinet/CorrectionFilter.h"
#include "dsp/effects/DelayMixer.h"
#include "dsp/effects/SampleCount.h"
#include "dsp/effects/UnitParameterDefinition.h"

#include <algorithm>
#include <cmath>

namespace Vantor
{

namespace
{
// Rows follow the order of Azimut4::Parameter, because parameterChanged looks up a range by that
// index. The second column is a normalised default, not a plain value: HPF's 0 lies outside 10 to
// 400 and stands for the low end.
const UnitParameterDefinition engineParameters[Azimut4::numParameters] = {
    { "Status", 1.0f, 0.0f, 1.0f },
    { "X", 0.5f, -1.0f, 1.0f },
    { "Y", 0.5f, -1.0f, 1.0f },
    { "Z", 0.0f, 0.0f, 1.0f },
    { "W", 0.0f, 0.0f, 1.0f },
    { "Resonance", 0.0f, 0.0f, 1.0f },
    { "HPF", 0.0f, 10.0f, 400.0f },
    { "Peak 1 Freq", 0.5f, 40.0f, 4000.0f },
    { "Peak 1 Gain", 0.5f, -18.0f, 18.0f },
    { "Peak 1 Q", 0.045f, 0.1f, 20.0f },
    { "Peak 2 Freq", 0.5f, 1000.0f, 10000.0f },
    { "Peak 2 Gain", 0.5f, -18.0f, 18.0f },
    { "Peak 2 Q", 0.045f, 0.1f, 20.0f },
    { "Peak 3 Freq", 0.5f, 4000.0f, 22000.0f },
    { "Peak 3 Gain", 0.5f, -18.0f, 18.0f },
    { "Peak 3 Q", 0.045f, 0.1f, 20.0f },
    { "LPF", 1.0f, 6000.0f, 22050.0f },
    // plain = 20 v / (9 - 8 v) ms
    { "Delay", 0.0f, 0.0f, 20.0f, 1, 9.0f },
    { "Phase", 0.0f, 0.0f, 1.0f },
    { "Level", 0.5f, -18.0f, 18.0f },
    { "Panning", 0.5f, 0.0f, 1.0f },
    { "Late Reflections", 0.0f, 0.0f, 1.0f },
};

// The velvet noise of the late reflections.
constexpr int lateDensity = 16000;
constexpr float lateLengthMilliseconds = 400.0f;
constexpr float lateDecay = 0.23f;
constexpr uint32_t lateSeed = 1;

float decibelsToGain(float decibels)
{
    return std::pow(10.0f, decibels / 20.0f);
}
} // namespace

Azimut4::Azimut4(const Grid* grid, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<float>("Azimut4", numParameters, 1, 2, sampleRate),
      gridProcessor(grid, sampleRate),
      late("Azimut4 Late Reflections", sampleRate), peaks{ { sampleRate, 1000.0f, VicanekFilter<double>::peak },
                                                           { sampleRate, 1000.0f, VicanekFilter<double>::peak },
                                                           { sampleRate, 1000.0f, VicanekFilter<double>::peak } }
{
    // The noise settings must be in place before generate, and the parameters must be sent before
    // the render, which picks up the position they stored.
    VelvetNoiseFFTConvolver<float>& velvetNoise = late.getVelvetNoise();
    velvetNoise.density = lateDensity;
    velvetNoise.lengthMilliseconds = lateLengthMilliseconds;
    velvetNoise.decay = lateDecay;
    velvetNoise.seed = lateSeed;
    velvetNoise.generate();
    defineParameters(*this, engineParameters);
    sendAllParameters();
    renderPendingPosition();
}

void Azimut4::setImpulseResponse(const float* samples, int length)
{
    gridProcessor.setCabinetFilter(samples, length);
}

bool Azimut4::renderPendingPosition()
{
    // The flag is cleared before the coordinates are read. A change arriving during the render
    // sets it again, so the next call renders once more; clearing it afterwards would lose that
    // change. The acquire side pairs with the release store in parameterChanged.
    if (!positionPending.exchange(false, std::memory_order_acq_rel))
        return false;
    gridProcessor.setPosition(microphone[0], microphone[1], microphone[2], microphone[3]);
    return true;
}

std::vector<float> Azimut4::renderCorrection(const Grid* grid, const float* samples, int length, float x, float y,
                                             float z, float w)
{
    // Plain X and Y of the engine's ranges, -1 to 1.
    const std::vector<float> gridResponse =
        RadialIR4DCabinetProcessor::gridResponseAt(grid, 2.0f * x - 1.0f, 2.0f * y - 1.0f, z, w);
    const int n = static_cast<int>(gridResponse.size());
    std::vector<float> cabinet(static_cast<size_t>(n), 0.0f);
    // A negative length copies nothing, a longer cabinet is cut at n, and a shorter one keeps the
    // zeros behind it: with n = 2048, 272 samples leave 1776 zeros.
    std::copy(samples, samples + std::clamp(length, 0, n), cabinet.begin());
    if (grid == nullptr || !grid->isComplete())
        return cabinet;
    std::vector<float> correction(static_cast<size_t>(n), 0.0f);
    computeCorrectionFilter(correction.data(), gridResponse.data(), cabinet.data(), n);
    return correction;
}

void Azimut4::updateSampleRate(float rate)
{
    renderPendingPosition();
    gridProcessor.setSampleRate(rate);
    late.setSampleRate(rate);
    for (MatchedFilterStage& peak : peaks)
    {
        peak.setSampleRate(rate);
        peak.reset();
    }
}

void Azimut4::updateBlockSize(int blockSize)
{
    gridProcessor.setBlockSize(blockSize);
    late.setBlockSize(blockSize);
}

void Azimut4::resetState()
{
    gridProcessor.reset();
    late.reset();
    for (MatchedFilterStage& peak : peaks)
        peak.reset();
}

void Azimut4::processMonoImpl(const float* input, float* output, int numSamples)
{
    gridProcessor.processMono(input, output, numSamples);

    const bool lateOn = lateStageOn.load(std::memory_order_relaxed);
    if (lateOn)
    {
        if (!lateRan)
            late.reset();
        late.processMono(output, output, numSamples);
    }
    lateRan = lateOn;

    const bool peaksOn = peakStageOn.load(std::memory_order_relaxed);
    if (peaksOn)
    {
        // New designs are taken up between blocks, never inside one. A single nonzero gain runs
        // all three filters in series, each fed by the one before.
        for (MatchedFilterStage& peak : peaks)
        {
            peak.takeNewest();
            if (!peaksRan)
                peak.reset();
        }
        for (int i = 0; i < numSamples; ++i)
        {
            double x = static_cast<double>(output[i]);
            for (MatchedFilterStage& peak : peaks)
                x = peak.processSample(x);
            output[i] = static_cast<float>(x);
        }
    }
    peaksRan = peaksOn;
}

void Azimut4::processMonoToStereoImpl(const float* input, float* outputLeft, float* outputRight, int numSamples)
{
    processMonoImpl(input, outputLeft, numSamples);
    const float right = pan;
    for (int i = 0; i < numSamples; ++i)
    {
        // The right sample is taken while the left still holds the full mono signal; the other
        // order would apply both factors to it. The two gains add up to 1: a pan of 0.25 gives
        // 0.75 left and 0.25 right.
        outputRight[i] = outputLeft[i] * right;
        outputLeft[i] *= 1.0f - right;
    }
}

void Azimut4::setDelay(float milliseconds)
{
    IRCabinetProcessor<float, 1>& inner = gridProcessor.getInnerUnit();
    // Capped at the longest delay the inner unit offers. At 48000 Hz, 10 ms gives 480 samples; a
    // result below one sample sets the mix to 0 and leaves the delay length as it was.
    const int samples = std::min(samplesForMilliseconds(milliseconds, getSampleRate()), inner.getLongestDelay());
    if (samples < 1)
    {
        inner.setDelayParameter(DelayMixer::Mix, 0.0f);
        return;
    }
    inner.setDelayParameter(DelayMixer::Mix, 1.0f);
    // In whole samples, which the delay line keeps exactly: the same delay again starts no fade.
    inner.setDelayParameter(DelayMixer::DelaySamples, static_cast<float>(samples));
}

void Azimut4::parameterChanged(int index, float value)
{
    const float plain = getParameterRange(index).toPlain(value);
    IRCabinetProcessor<float, 1>& inner = gridProcessor.getInnerUnit();
    switch (index)
    {
        case Status:
            setProcessingState(value >= 0.5f ? Active : Bypassed);
            break;
        case X:
        case Y:
        case Z:
        case W:
            // X, Y, Z and W must stay consecutive in Parameter, since the difference is the array
            // index (Z gives 2). The coordinate is written before the flag, so a thread that sees
            // the flag also sees the coordinate.
            microphone[index - X] = plain;
            positionPending.store(true, std::memory_order_release);
            break;
        case Resonance:
            inner.setResonanceAmount(plain);
            break;
        case HighPass:
            inner.setHighPassFrequency(plain);
            break;
        case LowPass:
            inner.setLowPassFrequency(plain);
            break;
        case Delay:
            setDelay(plain);
            break;
        case Phase:
            // The sign alone: the position's level travels with its response, so this is the
            // only writer of the factor and no change of one can undo the other.
            inner.setPreConvolutionLevel(value >= 0.5f ? -1.0f : 1.0f);
            break;
        case Level:
            inner.setOutputLevel(decibelsToGain(plain));
            break;
        case Panning:
            pan = value;
            break;
        case LateReflections:
            late.setParameterValue(VelvetNoiseReverbProcessor<float>::WetLevel, 0.5f * value);
            lateStageOn.store(value > 0.0f, std::memory_order_relaxed);
            break;
        default:
        {
            // The nine peak parameters must stay consecutive, each peak as frequency, gain, Q.
            // Peak2Q lies 5 after Peak1Frequency: 5 / 3 = 1 picks the second filter and 5 % 3 = 2
            // its Q.
            const int peak = (index - Peak1Frequency) / 3;
            switch ((index - Peak1Frequency) % 3)
            {
                case 0:
                    peaks[peak].setFrequency(plain);
                    break;
                case 1:
                    peakGains[peak] = plain;
                    peaks[peak].setGain(decibelsToGain(plain));
                    peakStageOn.store(std::any_of(std::begin(peakGains), std::end(peakGains),
                                                  [](float gain) { return gain != 0.0f; }),
                                      std::memory_order_relaxed);
                    break;
                default:
                    peaks[peak].setQ(plain);
                    break;
            }
            break;
        }
    }
}

} // namespace Vantor
