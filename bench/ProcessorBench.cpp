// CPU time of the whole processing chain for each routing: 30 s of plucked-string chords, replayed, at 48 kHz in
// 128-sample blocks.

#include "bench/AudioBench.h"
#include "plugin/core/ParameterApplier.h"
#include "plugin/core/ProcessingBlock.h"
#include "plugin/core/ProcessorParameters.h"
#include "plugin/core/ProcessorUnits.h"

#include <pmmintrin.h>
#include <random>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr int seconds = 30;
constexpr float classicRhythmAmp = 0.25f;
constexpr int overdriveStatus = ProcessorParameters::firstAmpParameter;

// Karplus-Strong strings: a delay line of one period, filled with a noise burst at
// the pluck and fed back through a two-point average that slowly damps it.
class PluckedString
{
public:
    void pluck(double frequency, float strength, std::mt19937& random)
    {
        line.assign(static_cast<size_t>(sampleRate / frequency), 0.0f);
        std::uniform_real_distribution<float> noise(-strength, strength);
        for (float& x : line)
            x = noise(random);
        position = 0;
    }

    float next()
    {
        if (line.empty())
            return 0.0f;
        const size_t following = position + 1 == line.size() ? 0 : position + 1;
        const float out = line[position];
        line[position] = 0.996f * 0.5f * (out + line[following]);
        position = following;
        return out;
    }

private:
    std::vector<float> line;
    size_t position = 0;
};

// Four six-string chords, one strummed every two seconds, strings 12 ms apart.
std::vector<float> strumChords()
{
    const double chords[4][6] = {
        { 82.41, 123.47, 164.81, 207.65, 246.94, 329.63 },  // E
        { 110.00, 164.81, 220.00, 277.18, 329.63, 440.00 }, // A
        { 98.00, 146.83, 196.00, 246.94, 293.66, 392.00 },  // G
        { 146.83, 220.00, 293.66, 369.99, 440.00, 587.33 }, // D
    };
    const int total = static_cast<int>(sampleRate) * seconds;
    const int chordLength = 2 * static_cast<int>(sampleRate);
    const int strumGap = static_cast<int>(0.012 * sampleRate);

    std::mt19937 random(7);
    PluckedString strings[6];
    std::vector<float> signal(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i)
    {
        const int chord = (i / chordLength) % 4;
        const int offset = i % chordLength;
        if (offset % strumGap == 0 && offset / strumGap < 6)
            strings[offset / strumGap].pluck(chords[chord][offset / strumGap], 0.25f, random);
        float sum = 0.0f;
        for (PluckedString& string : strings)
            sum += string.next();
        signal[static_cast<size_t>(i)] = sum;
    }
    return signal;
}

// The routing parameter's values: 0 mono, 0.5 mono into stereo, 1 dual.
void wholeChain(benchmark::State& state, float routing)
{
    // As the processor does around every block.
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);

    static const std::vector<float> guitar = strumChords();
    std::vector<float> quieter(guitar.size());
    for (size_t i = 0; i < guitar.size(); ++i)
        quieter[i] = 0.9f * guitar[i];
    Vantor::Bench::BlockCycle<float> inL(guitar, blockSize), inR(quieter, blockSize);

    ProcessorUnits units;
    ParameterApplier applier(units.getHandles());
    Vantor::Program program = ProcessorParameters::createPrototypeProgram();
    // The default "Amp Model" picks a slot that only passes audio through: run the
    // classic rhythm amp, with the overdrive on, so the figure holds the whole circuit.
    program.setParameterValue(ProcessorParameters::ampModel, classicRhythmAmp);
    program.setParameterValue(overdriveStatus, 1.0f);
    for (int i = 0; i < ProcessorParameters::count; ++i)
        applier.applyParameter(i, program.getParameterValue(i), program);
    ProcessingBlock block(ProcessingBlockUnits::of(units));
    block.prepare(sampleRate, blockSize);

    std::vector<float> left(blockSize), right(blockSize);
    ProcessingBlock::Controls controls;
    controls.inputGain = applier.getInputGain();
    controls.outputGain = applier.getOutputGain();
    controls.routing = routing;

    Vantor::Bench::runAudio(state, sampleRate, blockSize,
                            [&]
                            {
                                const float* l = inL.next();
                                const float* r = inR.next();
                                for (int i = 0; i < blockSize; ++i)
                                {
                                    left[i] = l[i];
                                    right[i] = r[i];
                                }
                                block.process(left.data(), right.data(), 2, blockSize, controls);
                                benchmark::DoNotOptimize(left.data());
                                benchmark::DoNotOptimize(right.data());
                            });
}

} // namespace

BENCHMARK_CAPTURE(wholeChain, mono, 0.0f);
BENCHMARK_CAPTURE(wholeChain, monoIntoStereo, 0.5f);
BENCHMARK_CAPTURE(wholeChain, dual, 1.0f);
BENCHMARK_MAIN();
