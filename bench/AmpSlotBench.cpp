// CPU time of the amp slot as the processor runs it: the oversampler with its two amp simulators, built at 44.1 kHz
// and prepared for the host rate (four times oversampled at 44.1 and 48 kHz, twice at 96 kHz), on the whole-chain
// benchmark's strummed chords. Rows: the oversampler alone (pedal and amp off), the pedal alone, and every amp slot
// in "Mode" 0 and 1 at "Gain" 0.8, without and with the pedal (drive 0.7); each mono (one chain) and dual (the
// dual-mono routing's two chains), in blocks of 32, 128 and 1024 at 44.1, 48 and 96 kHz.
//
// Each row runs for 0.05 s unless --benchmark_min_time says otherwise, or for a fixed number of blocks with
// --iterations=N (instruction counts under callgrind: divide the oversampler's processMonoImpl or processStereoImpl
// by its calls).

#include "bench/BenchArguments.h"
#include "bench/AudioBench.h"
#include "bench/StrummedChords.h"
#include "dsp/amps/AmpSimulator.h"
#include "plugin/core/ProcessingBlockOversampling.h"
#include "plugin/core/ProcessorUnits.h"

#include <pmmintrin.h>

#include <map>
#include <string>
#include <vector>

namespace
{
using A = AmpSimulator;

constexpr const char* slotNames[A::numAmplifiers] = { "modernRhythm", "classicRhythm", "lead",
                                                      "clean1",       "clean2",        "bass" };
constexpr float rates[] = { 44100.0f, 48000.0f, 96000.0f };
constexpr int blockSizes[] = { 32, 128, 1024 };
constexpr float warmUpSeconds = 0.02f;

struct Row
{
    int slot; // -1: no amp
    float mode;
    bool pedal;
    bool dual;
    int blockSize;
    float rate;
};

// The processor's oversampler with its two amp simulators, built once and prepared for each row.
Vantor::PolyphaseIIROversamplerWrapper<double, 1>& rig()
{
    static auto* oversampler = []
    {
        auto* o = new Vantor::PolyphaseIIROversamplerWrapper<double, 1>(getOversamplerPrototypes(), 44100.0f);
        o->getProcessors().add(new AmpSimulator(44100.0f));
        o->getProcessors().add(new AmpSimulator(44100.0f));
        return o;
    }();
    return *oversampler;
}

// Four seconds of the chords (two of them) at each rate, made once.
const std::vector<double>& chordsAt(float rate)
{
    static std::map<float, std::vector<double>> signals;
    auto& signal = signals[rate];
    if (signal.empty())
    {
        const std::vector<float> chords = Vantor::Bench::strumChords(rate, 4 * static_cast<int>(rate));
        signal.assign(chords.begin(), chords.end());
    }
    return signal;
}

void configure(A& amp, const Row& row)
{
    amp.setParameterValue(A::odStatus, row.pedal ? 1.0f : 0.0f);
    amp.setParameterValue(A::firstOverdriveParameter, 0.7f);
    amp.setParameterValue(A::ampStatus, row.slot >= 0 ? 1.0f : 0.0f);
    if (row.slot < 0)
        return;
    amp.setParameterValue(A::ampModel, (static_cast<float>(row.slot) + 0.5f) / static_cast<float>(A::numAmplifiers));
    const bool bass = row.slot == A::numAmplifiers - 1;
    amp.setParameterValue(bass ? static_cast<int>(A::amp6Mode) : A::ampControl(row.slot + 1, AmpSlotControls::ampMode),
                          row.mode);
    amp.setParameterValue(bass ? static_cast<int>(A::amp6Gain) : A::ampControl(row.slot + 1, AmpSlotControls::ampGain),
                          0.8f);
}

void runRow(benchmark::State& state, Row row)
{
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);

    auto& oversampler = rig();
    for (int k = 0; k < 2; ++k)
        configure(static_cast<A&>(*oversampler.getProcessors()[k]), row);
    oversampler.setOversamplingFactor(oversamplingFactorForRate(row.rate, oversampler.getMaximumOversamplingFactor()));
    oversampler.prepare(row.rate, row.blockSize);
    oversampler.reset();

    const std::vector<double>& chords = chordsAt(row.rate);
    Vantor::Bench::BlockCycle<double> left(chords, row.blockSize);
    std::vector<double> right = chords;
    for (double& x : right)
        x *= 0.9;
    Vantor::Bench::BlockCycle<double> rightInput(std::move(right), row.blockSize);
    std::vector<double> outL(static_cast<size_t>(row.blockSize)), outR(static_cast<size_t>(row.blockSize));

    auto processBlock = [&]
    {
        const double* l = left.next();
        const double* r = rightInput.next();
        if (row.dual)
            oversampler.processStereo(l, r, outL.data(), outR.data(), row.blockSize);
        else
            oversampler.processMono(l, outL.data(), row.blockSize);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
    };
    // Past the switches' fades and the first strum's onset.
    for (int n = 0; n < static_cast<int>(warmUpSeconds * row.rate); n += row.blockSize)
        processBlock();
    Vantor::Bench::runAudio(state, row.rate, row.blockSize, processBlock);
}

std::string rowName(const Row& row)
{
    std::string name = row.slot < 0
                           ? (row.pedal ? "pedal" : "oversampler")
                           : std::string(slotNames[row.slot]) + ".mode" + std::to_string(static_cast<int>(row.mode)) +
                                 (row.pedal ? "/pedal" : "/noPedal");
    return name + (row.dual ? "/dual" : "/mono") + "/block:" + std::to_string(row.blockSize) +
           "/rate:" + std::to_string(static_cast<int>(row.rate));
}

// iterations > 0 fixes each row's iteration count (for instruction counts under callgrind), else time decides.
void registerRows(int iterations)
{
    std::vector<Row> rows;
    for (const float rate : rates)
        for (const int blockSize : blockSizes)
            for (const bool dual : { false, true })
            {
                rows.push_back({ -1, 0.0f, false, dual, blockSize, rate });
                rows.push_back({ -1, 0.0f, true, dual, blockSize, rate });
                for (int slot = 0; slot < A::numAmplifiers; ++slot)
                    for (const float mode : { 0.0f, 1.0f })
                        for (const bool pedal : { false, true })
                            rows.push_back({ slot, mode, pedal, dual, blockSize, rate });
            }
    for (const Row& row : rows)
    {
        auto* benchmark = benchmark::RegisterBenchmark(rowName(row).c_str(), runRow, row);
        if (iterations > 0)
            benchmark->Iterations(iterations);
    }
}
} // namespace

int main(int argc, char** argv)
{
    // A short default run; a --benchmark_min_time given after it wins. --iterations=N is this program's own.
    std::vector<char*> arguments(argv, argv + argc);
    char shortRun[] = "--benchmark_min_time=0.05";
    arguments.insert(arguments.begin() + 1, shortRun);
    int iterations = 0;
    Vantor::Bench::takeOwnFlags(
        arguments, { { "--iterations=", [&iterations](const std::string& v) { iterations = std::stoi(v); } } });
    registerRows(iterations);
    return Vantor::Bench::runBenchmarks(arguments);
}
