// The cost of one knob change arriving on the audio thread: the amp slot as the processor runs it at 48 kHz in blocks
// of 32 (the oversampler with its amp simulator, four times oversampled) takes one control's new value, as a host's
// automation sets it, and plays the next block. Rows knob/<slot>/<control>/<playing or idle>: the slot that takes the
// value is the one heard, or another slot is. Each step moves the control between 0.25 and 0.75, times the change
// with the block after it ("change") and, once every crossfade it started has ended, a block without a change
// ("base"); the counters give the least of each over the row's steps in microseconds and their ratio.
//
// Under callgrind, --dump-steps=N dumps the instructions of N steps' change and base blocks, each dump named after
// its row, instead of timing; bench/block_dumps.py reads them:
//   valgrind --tool=callgrind --collect-atstart=no build/bench/AmpKnobBench --dump-steps=2

#include "bench/BenchArguments.h"
#include "bench/StrummedChords.h"
#include "dsp/amps/AmpSimulator.h"
#include "dsp/amps/AmpSlotTable.h"
#include "plugin/core/ProcessingBlockOversampling.h"
#include "plugin/core/ProcessorUnits.h"

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <pmmintrin.h>
#include <string>
#include <vector>

namespace
{
using A = AmpSimulator;

constexpr float rate = 48000.0f;
constexpr int blockSize = 32;
// Longer than every crossfade a change starts, so that the base block runs none.
constexpr double settleSeconds = 0.015;
constexpr float values[2] = { 0.25f, 0.75f };
constexpr const char* slotNames[A::numAmplifiers] = { "modernRhythm", "classicRhythm", "lead",
                                                      "clean1",       "clean2",        "bass" };

int dumpSteps = 0;

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Row
{
    int slot;
    int control;
    bool playing;
    std::string name;
    // The dumps' names, which must outlive the client request that reads them.
    std::string changeDump = name + ":change", baseDump = name + ":base";
};

// The processor's oversampler with one amp simulator, built once and prepared once.
struct Rig
{
    Rig() : oversampler(getOversamplerPrototypes(), rate), amp(*new A(rate)), output(static_cast<size_t>(blockSize))
    {
        const std::vector<float> strummed = Vantor::Bench::strumChords(rate, 4 * static_cast<int>(rate));
        chords.assign(strummed.begin(), strummed.end());
        oversampler.getProcessors().add(&amp);
        oversampler.setOversamplingFactor(oversamplingFactorForRate(rate, oversampler.getMaximumOversamplingFactor()));
        oversampler.setBlockSize(blockSize);
        oversampler.setSampleRate(rate);
        oversampler.reset();
    }

    void processBlock()
    {
        if (position + blockSize > chords.size())
            position = 0;
        std::copy(chords.begin() + static_cast<long>(position),
                  chords.begin() + static_cast<long>(position) + blockSize, input.begin());
        position += blockSize;
        oversampler.processMono(input.data(), output.data(), blockSize);
        benchmark::DoNotOptimize(output.data());
    }

    Vantor::PolyphaseIIROversamplerWrapper<double, 1> oversampler;
    A& amp;
    std::vector<double> chords;
    std::vector<double> input = std::vector<double>(static_cast<size_t>(blockSize));
    std::vector<double> output;
    size_t position = 0;
};

Rig& rig()
{
    static Rig* shared = new Rig;
    return *shared;
}

void select(A& amp, int slot)
{
    amp.setParameterValue(A::ampModel, (static_cast<float>(slot) + 0.5f) / static_cast<float>(A::numAmplifiers));
}

void runRow(benchmark::State& state, const Row* row)
{
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);

    Rig& r = rig();
    const int index = AmpSlotTable::firstParameterOf(row->slot) + row->control;
    const float before = r.amp.getParameterValue(index);
    select(r.amp, row->playing ? row->slot : (row->slot + 1) % A::numAmplifiers);
    const int settleBlocks = static_cast<int>(std::ceil(settleSeconds * rate / blockSize));
    for (int b = 0; b < settleBlocks; ++b)
        r.processBlock();

    double leastChange = 1e30, leastBase = 1e30;
    int step = 0;
    for (auto _ : state)
    {
        const int steps = dumpSteps > 0 ? dumpSteps : 1;
        for (int s = 0; s < steps; ++s, ++step)
        {
            const float value = values[step % 2];
            if (dumpSteps > 0)
                CALLGRIND_TOGGLE_COLLECT;
            const double start = threadSeconds();
            r.amp.setParameterValue(index, value);
            r.processBlock();
            const double changed = threadSeconds();
            if (dumpSteps > 0)
            {
                CALLGRIND_TOGGLE_COLLECT;
                CALLGRIND_DUMP_STATS_AT(row->changeDump.c_str());
            }
            for (int b = 1; b < settleBlocks; ++b)
                r.processBlock();
            if (dumpSteps > 0)
                CALLGRIND_TOGGLE_COLLECT;
            const double baseStart = threadSeconds();
            r.processBlock();
            const double baseEnd = threadSeconds();
            if (dumpSteps > 0)
            {
                CALLGRIND_TOGGLE_COLLECT;
                CALLGRIND_DUMP_STATS_AT(row->baseDump.c_str());
            }
            leastChange = std::min(leastChange, changed - start);
            leastBase = std::min(leastBase, baseEnd - baseStart);
            state.SetIterationTime(changed - start);
        }
    }
    r.amp.setParameterValue(index, before);
    for (int b = 0; b < settleBlocks; ++b)
        r.processBlock();
    state.counters["change us"] = 1e6 * leastChange;
    state.counters["base us"] = 1e6 * leastBase;
    state.counters["change/base"] = leastChange / leastBase;
}

std::vector<Row> makeRows()
{
    std::vector<Row> rows;
    for (int slot = 0; slot < A::numAmplifiers; ++slot)
    {
        const AmpSlotControls::ControlList& controls = AmpSlotTable::slots[static_cast<size_t>(slot)].controls;
        for (int c = 0; c < controls.size; ++c)
            for (const bool playing : { true, false })
                rows.push_back({ slot, c, playing,
                                 std::string("knob/") + slotNames[slot] + "/" + controls.controls[c].name +
                                     (playing ? "/playing" : "/idle") });
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> arguments(argv, argv + argc);
    Vantor::Bench::takeOwnFlags(arguments,
                                { { "--dump-steps=", [](const std::string& v) { dumpSteps = std::stoi(v); } } });
    static const std::vector<Row> rows = makeRows();
    for (const Row& row : rows)
    {
        auto* benchmark = benchmark::RegisterBenchmark(row.name.c_str(), runRow, &row)->UseManualTime();
        benchmark->Unit(benchmark::kMicrosecond);
        benchmark->Iterations(dumpSteps > 0 ? 1 : 200);
    }
    return Vantor::Bench::runBenchmarks(arguments);
}
