/*
 * Builds a complete block from units that record what is done to them, so that tests can compare
 * order and arguments as text. ProcessingBlockRig owns the log and passes a reference to each
 * LoggingUnit; units() collects the pointers for the ProcessingBlock, and the constructor prepares
 * it. A test then calls process and fetches the events with take or the levels with meterLevels.
 * StereoBlock supplies the buffers that process overwrites in place.
 */
#pragma once

#include "dsp/effects/PeakDetector.h"
#include "dsp/filters/PolyphaseIIROversamplerWrapper.h"
#include "framework/SpecializedAudioProcessor.h"
#include "plugin/core/ProcessingBlock.h"
#include "plugin/core/ProcessorUnits.h"

#include <string>
#include <vector>

// Units that write, in one shared log, every process call ("tag shape length"),
// reset, tempo change and preparation hook they see. Active, they scale by their
// gain; their mono-to-stereo entry gives the right output half the left.
using BlockLog = std::vector<std::string>;

// Active and bypassed calls have separate hooks, and both are overridden, so the log tells which
// path the base class chose. The log is held by reference and must outlive the unit.
template <typename T>
class LoggingUnit : public Vantor::SpecializedAudioProcessor<T>
{
public:
    LoggingUnit(std::string unitTag, BlockLog& sharedLog)
        : Vantor::SpecializedAudioProcessor<T>(2, 2, 44100.0f), tag(std::move(unitTag)), log(sharedLog)
    {
    }

    T gain = 1;

protected:
    using Vantor::AudioProcessor::processMonoBypassed;
    using Vantor::AudioProcessor::processMonoImpl;
    using Vantor::AudioProcessor::processMonoToStereoBypassed;
    using Vantor::AudioProcessor::processMonoToStereoImpl;
    using Vantor::AudioProcessor::processStereoBypassed;
    using Vantor::AudioProcessor::processStereoImpl;

    void processMonoImpl(const T* in, T* out, int n) override
    {
        note("mono", n);
        scale(in, out, n, gain);
    }
    void processMonoToStereoImpl(const T* in, T* outLeft, T* outRight, int n) override
    {
        note("m2s", n);
        // Right before left, since outLeft may be the same buffer as in: with a gain of 0.5, left
        // first would leave the right output at 0.125 of the input instead of 0.25.
        scale(in, outRight, n, gain / 2);
        scale(in, outLeft, n, gain);
    }
    void processStereoImpl(const T* inLeft, const T* inRight, T* outLeft, T* outRight, int n) override
    {
        note("stereo", n);
        scale(inLeft, outLeft, n, gain);
        scale(inRight, outRight, n, gain);
    }
    void processMonoBypassed(const T* in, T* out, int n) override
    {
        note("bypassed mono", n);
        Vantor::AudioProcessor::processMonoBypassed(in, out, n);
    }
    void processMonoToStereoBypassed(const T* in, T* outLeft, T* outRight, int n) override
    {
        note("bypassed m2s", n);
        Vantor::AudioProcessor::processMonoToStereoBypassed(in, outLeft, outRight, n);
    }
    void processStereoBypassed(const T* inLeft, const T* inRight, T* outLeft, T* outRight, int n) override
    {
        note("bypassed stereo", n);
        Vantor::AudioProcessor::processStereoBypassed(inLeft, inRight, outLeft, outRight, n);
    }

    void resetState() override { log.push_back(tag + " reset"); }
    void tempoChanged(float bpm) override { note("tempo", bpm); }
    void updateSampleRate(float rate) override { note("rate", rate); }
    void updateBlockSize(int blockSize) override { note("block", blockSize); }

private:
    template <typename Number>
    void note(const char* what, Number value)
    {
        // std::to_string gives a float six decimals, so 48000 comes out as 48000.000000 and is cut
        // at the point; an int has no point, find returns npos and substr keeps it whole.
        // Fractions are dropped: 140.9 would log as 140.
        log.push_back(tag + " " + what + " " + std::to_string(value).substr(0, std::to_string(value).find('.')));
    }

    static void scale(const T* in, T* out, int n, T factor)
    {
        for (int i = 0; i < n; ++i)
            out[i] = in[i] * factor;
    }

    std::string tag;
    BlockLog& log;
};

// The chain's units as logging units, with the real oversampler around the two
// logging amp simulators, and the block that runs them.
struct ProcessingBlockRig
{
    // Members are initialised in the order they are declared, so the log comes before the units
    // that refer to it, the oversampler before addAmp fills it, and the block last, when all the
    // units it is given exist.
    BlockLog log;
    LoggingUnit<double> tuner{ "tuner", log };
    LoggingUnit<double> gateA{ "gateA", log }, gateB{ "gateB", log };
    LoggingUnit<double> delay1{ "delay1", log }, delay2{ "delay2", log }, delay3{ "delay3", log };
    LoggingUnit<double> reverb1{ "reverb1", log }, reverb2{ "reverb2", log }, reverb3{ "reverb3", log };
    Vantor::PolyphaseIIROversamplerWrapper<double, 1> oversampler{ getOversamplerPrototypes(), 44100.0f };
    LoggingUnit<double>* ampA = addAmp("ampA");
    LoggingUnit<double>* ampB = addAmp("ampB");
    LoggingUnit<float> cabA{ "cabA", log }, cabB{ "cabB", log };
    Vantor::PeakDetector<float> inputLeft{ 44100.0f, 500.0f }, inputRight{ 44100.0f, 500.0f },
        outputLeft{ 44100.0f, 500.0f }, outputRight{ 44100.0f, 500.0f };
    ProcessingBlock block{ units() };

    // Prepared at 192 kHz the oversampler runs at factor 1, so the chain is exact.
    explicit ProcessingBlockRig(double rate = 192000.0, int blockSize = 64)
    {
        // Preparing writes rate and block events; clearing them lets a test start from an empty
        // log.
        block.prepare(rate, blockSize);
        log.clear();
    }

    // The amp simulators have no entry here: the block reaches them through the oversampler.
    ProcessingBlockUnits units()
    {
        ProcessingBlockUnits u;
        u.tuner = &tuner;
        u.noiseGates[0] = &gateA;
        u.noiseGates[1] = &gateB;
        u.delays[0] = &delay1;
        u.delays[1] = &delay2;
        u.delays[2] = &delay3;
        u.reverbs[0] = &reverb1;
        u.reverbs[1] = &reverb2;
        u.reverbs[2] = &reverb3;
        u.oversampler = &oversampler;
        u.cabinets[0] = &cabA;
        u.cabinets[1] = &cabB;
        u.inputMeters[0] = &inputLeft;
        u.inputMeters[1] = &inputRight;
        u.outputMeters[0] = &outputLeft;
        u.outputMeters[1] = &outputRight;
        return u;
    }

    std::vector<float> meterLevels() const
    {
        return { inputLeft.getState(), inputRight.getState(), outputLeft.getState(), outputRight.getState() };
    }

    // Swapping empties the log but keeps the same vector object, so the units' references stay
    // valid and the next call returns only later events.
    BlockLog take()
    {
        BlockLog taken;
        taken.swap(log);
        return taken;
    }

private:
    // Runs while members are still being initialised, so it may use only those declared before
    // ampA, here the log and the oversampler.
    LoggingUnit<double>* addAmp(const char* tag)
    {
        auto* amp = new LoggingUnit<double>(tag, log);
        oversampler.getProcessors().add(amp);
        return amp;
    }
};

// A stereo block of constant channels.
struct StereoBlock
{
    StereoBlock(int numSamples, float leftValue, float rightValue)
        : left(static_cast<size_t>(numSamples), leftValue), right(static_cast<size_t>(numSamples), rightValue)
    {
    }

    std::vector<float> left, right;
};
