// CPU time of each effect unit per second of audio at 48 kHz in 128-sample blocks, in the shapes the
// processor runs them, on a replayed pluck; the whole chains with the effects on are ProcessorBench's.

#include "bench/AudioBench.h"
#include "dsp/effects/GuitarTuner.h"
#include "dsp/effects/LongPlateReverb.h"
#include "dsp/effects/NoiseGate.h"
#include "dsp/effects/PingPongDelayEffect.h"

#include <pmmintrin.h>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

// As the processor does around every block.
void flushDenormals()
{
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
}

void prepare(Vantor::AudioProcessor& unit)
{
    unit.prepare(static_cast<float>(sampleRate), blockSize);
    unit.reset();
}

// Runs process (input, left, right) on the replayed pluck, block after block.
template <typename Process>
void run(benchmark::State& state, Process process)
{
    flushDenormals();
    Vantor::Bench::BlockCycle<double> input(Vantor::Bench::pluck(sampleRate, 0.3, 4.0), blockSize);
    std::vector<double> left(blockSize), right(blockSize);
    Vantor::Bench::runAudio(state, sampleRate, blockSize,
                            [&]
                            {
                                process(input.next(), left.data(), right.data());
                                benchmark::DoNotOptimize(left.data());
                                benchmark::DoNotOptimize(right.data());
                            });
}

void noiseGate(benchmark::State& state)
{
    Vantor::NoiseGate gate("Noise Gate", 44100.0f);
    gate.setParameterValue(1, 0.4f);
    prepare(gate);
    run(state, [&](const double* in, double* left, double*) { gate.processMono(in, left, blockSize); });
}

void guitarTuner(benchmark::State& state)
{
    Vantor::GuitarTuner tuner("Guitar Tuner", 44100.0f);
    prepare(tuner);
    run(state, [&](const double* in, double* left, double*) { tuner.processMono(in, left, blockSize); });
}

// Feedback 0.5, half wet, 375 ms, as after the cabinet in the mono-into-stereo routing.
void pingPongDelay(benchmark::State& state)
{
    Vantor::PingPongDelayEffect<double> delay("Ping Pong Delay", 8, 0.01f, 1000.0f, 44100.0f);
    delay.setParameterValue(1, 0.375f);
    prepare(delay);
    run(state,
        [&](const double* in, double* left, double* right) { delay.processMonoToStereo(in, left, right, blockSize); });
}

// The processor's settings (bandwidth 0.75, dry 1.5 at the top of its range), stereo.
void plateReverb(benchmark::State& state)
{
    Vantor::LongPlateReverb reverb("Long Plate Reverb", 44100.0f);
    reverb.setParameterValue(Vantor::LongPlateReverb::bandwidth, 0.75f);
    prepare(reverb);
    run(state,
        [&](const double* in, double* left, double* right) { reverb.processStereo(in, in, left, right, blockSize); });
}

// The same while "Time" keeps changing: two networks run during each 500 ms fade.
void plateReverbFading(benchmark::State& state)
{
    Vantor::LongPlateReverb reverb("Long Plate Reverb", 44100.0f);
    prepare(reverb);
    int block = 0;
    run(state,
        [&](const double* in, double* left, double* right)
        {
            if (++block % 188 == 0) // every 500 ms
                reverb.setParameterValue(Vantor::LongPlateReverb::time, (block / 188) % 2 == 0 ? 0.4f : 0.9f);
            reverb.processStereo(in, in, left, right, blockSize);
        });
}

// A reset of a reverb whose lines have been filled: what switching the reverb on costs the
// audio thread at the next block.
void plateReverbReset(benchmark::State& state)
{
    Vantor::LongPlateReverb reverb("Long Plate Reverb", 44100.0f);
    prepare(reverb);
    std::vector<double> input(blockSize, 0.1), left(blockSize), right(blockSize);
    for (int i = 0; i < 2000; ++i)
        reverb.processStereo(input.data(), input.data(), left.data(), right.data(), blockSize);
    for (auto _ : state)
        reverb.reset();
}

} // namespace

BENCHMARK(noiseGate);
BENCHMARK(guitarTuner);
BENCHMARK(pingPongDelay);
BENCHMARK(plateReverb);
BENCHMARK(plateReverbFading);
BENCHMARK(plateReverbReset);
BENCHMARK_MAIN();
