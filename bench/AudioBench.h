#pragma once

// What every audio benchmark reports, so that all of them read alike in tools/bench.sh's table: each iteration
// processes one block, and the counters give the sample rate, the block size and "CPU/audio", the CPU time per second
// of audio processed, in seconds per second (0.0123 is 12.3 ms per second, 1.23 % of one core).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace Vantor::Bench
{

// Sets the counters of an audio benchmark after its loop: each iteration processed framesPerIteration frames at rate,
// in blocks of blockSize (1 for units that process sample by sample).
inline void reportAudio(benchmark::State& state, double rate, int blockSize, double framesPerIteration)
{
    const double audioSeconds = double(state.iterations()) * framesPerIteration / rate;
    state.counters["CPU/audio"] =
        benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["rate"] = rate;
    state.counters["block"] = blockSize;
}

// The loop of an audio benchmark: processBlock() handles one block of blockSize frames at rate.
template <typename ProcessBlock>
void runAudio(benchmark::State& state, double rate, int blockSize, ProcessBlock&& processBlock)
{
    for (auto _ : state)
        processBlock();
    reportAudio(state, rate, blockSize, blockSize);
}

// A test signal replayed block after block, round and round; its length is cut to whole blocks.
template <typename T>
class BlockCycle
{
public:
    BlockCycle(std::vector<T> signal, int blockSize) : samples(std::move(signal)), block((size_t)blockSize)
    {
        samples.resize(samples.size() / block * block);
    }

    // The next blockSize samples.
    const T* next()
    {
        const T* out = samples.data() + position;
        position = position + block == samples.size() ? 0 : position + block;
        return out;
    }

private:
    std::vector<T> samples;
    size_t block;
    size_t position = 0;
};

// One second of two partials, 110 Hz and 165 Hz, at peaks 0.3 and 0.2: a steady tone that reaches every stage.
inline std::vector<double> twoTones(double rate)
{
    std::vector<double> x((size_t)rate);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double)i / rate;
        x[i] = 0.3 * std::sin(2.0 * M_PI * 110.0 * t) + 0.2 * std::sin(2.0 * M_PI * 165.0 * t);
    }
    return x;
}

// Seconds of a decaying pluck of two partials (110 Hz and 331 Hz) at the given peak level.
inline std::vector<double> pluck(double rate, double level, double seconds)
{
    std::vector<double> x((size_t)(rate * seconds));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double)i / rate;
        x[i] = level * std::exp(-1.5 * t) *
               (0.7 * std::sin(2.0 * M_PI * 110.0 * t) + 0.3 * std::sin(2.0 * M_PI * 331.0 * t));
    }
    return x;
}

} // namespace Vantor::Bench
