#pragma once

// What every audio benchmark reports, so that all of them read alike in tools/bench.sh's table: each iteration
// processes one block, and the counters give the sample rate, the block size and "CPU/audio", the CPU time per second
// of audio processed, in seconds per second (0.0123 is 12.3 ms per second, 1.23 % of one core).

#include "bench/BenchSignals.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace Vantor::Bench
{

// Sets the counters of an audio benchmark after its loop: each iteration processed framesPerIteration frames at rate,
// in blocks of blockSize (1 for units that process sample by sample).
inline void reportAudio(benchmark::State& state, double rate, int blockSize, double framesPerIteration)
{
    const double audioSeconds = static_cast<double>(state.iterations()) * framesPerIteration / rate;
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
    BlockCycle(std::vector<T> signal, int blockSize) : samples(std::move(signal)), block(static_cast<size_t>(blockSize))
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

} // namespace Vantor::Bench
