// CPU time of the whole processing chain per second of audio, for each routing: 30 s of
// plucked-string chords at 48 kHz in 128-sample blocks.

#include "plugin/core/ParameterApplier.h"
#include "plugin/core/ProcessingBlock.h"
#include "plugin/core/ProcessorParameters.h"
#include "plugin/core/ProcessorUnits.h"

#include <cstdio>
#include <ctime>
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

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

} // namespace

int main()
{
    // As the processor does around every block.
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);

    const std::vector<float> guitar = strumChords();
    const struct
    {
        const char* name;
        float value;
    } routings[] = { { "mono", 0.0f }, { "mono into stereo", 0.5f }, { "dual", 1.0f } };

    std::printf("whole chain, %d s at %.0f Hz in blocks of %d\n", seconds, sampleRate, blockSize);
    for (const auto& routing : routings)
    {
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
        controls.routing = routing.value;

        double check = 0.0;
        const double start = threadCpuSeconds();
        for (size_t offset = 0; offset + blockSize <= guitar.size(); offset += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                left[i] = guitar[offset + i];
                right[i] = 0.9f * guitar[offset + i];
            }
            block.process(left.data(), right.data(), 2, blockSize, controls);
            check += left[0] + right[blockSize - 1];
        }
        const double elapsed = threadCpuSeconds() - start;

        std::printf("%-18s %8.3f ms CPU per second of audio (%.2f %% of real time)  [check %g]\n", routing.name,
                    1000.0 * elapsed / seconds, 100.0 * elapsed / seconds, check);
    }
    return 0;
}
