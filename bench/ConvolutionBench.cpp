// CPU time of the user impulse-response convolver (the whole unit: resonance, delay stage, partitioned convolution,
// filters) for responses of 100 ms, 200 ms and the longest a file may give (20000 samples) at 48 kHz, in blocks of
// 64, 128 and 1024 samples, beside the same responses convolved in direct form sample by sample, and of the built-in
// cabinet engine (grid response with a cabinet's correction, filters, with and without late reflections) in the
// same blocks.

#include "bench/AudioBench.h"
#include "dsp/cabinet/Azimut4.h"
#include "dsp/cabinet/CabinetHandler.h"
#include "dsp/cabinet/IRCabinetProcessor.h"
#include "dsp/cabinet/ImpulseResponseFile.h"

#include <cmath>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;

// A decaying response of the given length, as a cabinet's is.
std::vector<float> cabinetResponse(int length)
{
    std::vector<float> h(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        h[static_cast<size_t>(i)] = std::exp(-6.0f * static_cast<float>(i) / static_cast<float>(length)) *
                                    std::cos(0.37f * static_cast<float>(i));
    return h;
}

std::vector<float> twoTonesFloat()
{
    const std::vector<double> x = Vantor::Bench::twoTones(sampleRate);
    return std::vector<float>(x.begin(), x.end());
}

void userConvolver(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    const int blockSize = static_cast<int>(state.range(1));
    Vantor::IRCabinetProcessor<float, 1> unit(static_cast<float>(sampleRate));
    unit.setBlockSize(blockSize);
    const std::vector<float> h = cabinetResponse(length);
    unit.setResponse(h.data(), length, 0.0f);
    unit.useNewestResponseNow();
    Vantor::Bench::BlockCycle<float> input(twoTonesFloat(), blockSize);
    std::vector<float> output(static_cast<size_t>(blockSize));
    Vantor::Bench::runAudio(state, sampleRate, blockSize,
                            [&]
                            {
                                unit.processMono(input.next(), output.data(), blockSize);
                                benchmark::DoNotOptimize(output.data());
                            });
}

// y[n] = sum h[k] x[n - k] over a circular history, one sample at a time.
void directForm(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    const int blockSize = static_cast<int>(state.range(1));
    const std::vector<float> h = cabinetResponse(length);
    std::vector<float> history(static_cast<size_t>(2 * length), 0.0f);
    int position = 0;
    Vantor::Bench::BlockCycle<float> input(twoTonesFloat(), blockSize);
    std::vector<float> output(static_cast<size_t>(blockSize));
    Vantor::Bench::runAudio(state, sampleRate, blockSize,
                            [&]
                            {
                                const float* x = input.next();
                                for (int i = 0; i < blockSize; ++i)
                                {
                                    // Each sample is stored twice, so that the newest length samples lie in a row.
                                    position = position == 0 ? length - 1 : position - 1;
                                    history[static_cast<size_t>(position)] =
                                        history[static_cast<size_t>(position + length)] = x[i];
                                    const float* recent = history.data() + position;
                                    float sum = 0.0f;
                                    for (int k = 0; k < length; ++k)
                                        sum += h[static_cast<size_t>(k)] * recent[k];
                                    output[static_cast<size_t>(i)] = sum;
                                }
                                benchmark::DoNotOptimize(output.data());
                            });
}

// The built-in cabinet engine as the cabinet unit runs it: one cabinet's correction filter on the grid, the
// microphone off centre, with or without late reflections.
void builtInCabinet(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    const CabSimulator::CabinetHandler& library = CabSimulator::CabinetHandler::getInstance();
    Vantor::Azimut4 engine(library.getGrid(), static_cast<float>(sampleRate));
    engine.prepare(static_cast<float>(sampleRate), blockSize);
    engine.setImpulseResponse(library.getCorrectionFilter("Cab 1"), library.getCorrectionFilterLength());
    engine.setParameterValue(Vantor::Azimut4::X, 0.3f);
    engine.setParameterValue(Vantor::Azimut4::LateReflections, state.range(1) != 0 ? 0.5f : 0.0f);
    engine.renderPendingPosition();
    engine.useNewestResponseNow();
    Vantor::Bench::BlockCycle<float> input(twoTonesFloat(), blockSize);
    std::vector<float> output(static_cast<size_t>(blockSize));
    Vantor::Bench::runAudio(state, sampleRate, blockSize,
                            [&]
                            {
                                engine.processMono(input.next(), output.data(), blockSize);
                                benchmark::DoNotOptimize(output.data());
                            });
}

void blocksWithAndWithoutLate(benchmark::internal::Benchmark* benchmark)
{
    for (int late : { 1, 0 })
        for (int blockSize : { 64, 128, 1024 })
            benchmark->Args({ blockSize, late });
    benchmark->ArgNames({ "block", "late" });
}

void lengthsAndBlocks(benchmark::internal::Benchmark* benchmark)
{
    for (int length : { 4800, 9600, Vantor::ImpulseResponseFile::maximumFrames })
        for (int blockSize : { 64, 128, 1024 })
            benchmark->Args({ length, blockSize });
    benchmark->ArgNames({ "length", "block" });
}

} // namespace

BENCHMARK(userConvolver)->Apply(lengthsAndBlocks);
BENCHMARK(directForm)->Apply(lengthsAndBlocks);
BENCHMARK(builtInCabinet)->Apply(blocksWithAndWithoutLate);
BENCHMARK_MAIN();
