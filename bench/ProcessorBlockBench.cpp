// The cost of every block of the whole processing chain against the block's duration: the dearest block and the
// average, on the strummed chords, in blocks of 16 to 128 samples at 44.1 to 192 kHz. Rows:
//   program:   the starting program (the product bank's default, the tuner on) against it with the tuner off;
//   alone/*:   one unit on, every other off;
//   change/*:  a change applied once a second, there and back (a program, the amp slot, the cabinet, the reverb's
//              time), against the program changed to (the dearer of the two) left as it is; the values are applied
//              between blocks, as from the message thread, and in "change/programInBlock" (the values that differ)
//              inside the block, as a host's automation arrives on the audio thread; "allValuesInBlock" applies
//              every value of the program there. The work the processor defers to the message thread runs between
//              blocks. "trebleEveryBlock" and "cleanTrebleEveryBlock" move the playing slot's "Treble" inside every
//              block, as a host automating it does, against the same program left as it is.
// A row plays its case and, where it has one, its base case in turn, --runs times each (5), --seconds of audio a
// run (5), and reports the least of the runs' figures: "dearest" and "average" in % of a block's duration,
// "base dearest" and "base average" for the base case, "dearest/base" the ratio of the two dearest. Times are the
// thread's CPU time around each block.
//
// Under callgrind, --dump-blocks=N dumps the instructions of each of N blocks after the warm-up, of the case
// ("case" dumps) and then of the base case ("base" dumps), instead of timing runs; bench/block_dumps.py reads them:
//   valgrind --tool=callgrind --collect-atstart=no build/bench/ProcessorBlockBench
//       --benchmark_filter='^program/block:32/rate:48000/' --dump-blocks=320

#include "bench/BenchArguments.h"
#include "bench/AudioBench.h"
#include "bench/StrummedChords.h"
#include "dsp/amps/AmpSlotTable.h"
#include "foundation/JSON.h"
#include "plugin/core/FactoryBankTexts.h"
#include "plugin/core/ImpulseResponseCabinetMap.h"
#include "plugin/core/ParameterApplier.h"
#include "plugin/core/PluginProperties.h"
#include "plugin/core/ProcessingBlock.h"
#include "plugin/core/ProcessorParameters.h"
#include "plugin/core/ProcessorUnits.h"
#include "plugin/core/ProgramMigration.h"

#include <valgrind/callgrind.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <pmmintrin.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace ProcessorParameters;

const int blockSizes[] = { 16, 32, 64, 128 };
const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
constexpr double warmUpSeconds = 0.5;
constexpr double changeSeconds = 1.0;

struct Options
{
    int runs = 5;
    double seconds = 5.0;
    int dumpBlocks = 0;
};
Options options;

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The product bank's programs as the processor loads them.
const Vantor::ProgramBank& productBank()
{
    static const Vantor::ProgramBank bank = []
    {
        const PluginProperties& properties = PluginProperties::getInstance();
        Vantor::ProgramBank read("Default", ProcessorParameters::createPrototypeProgram(), properties);
        Vantor::Variant json(Vantor::Variant::Type::Object);
        if (Vantor::JSON::parse(Vantor::String(artistBankText), json).failed() ||
            read.fromVariant(json, nullptr).failed())
            throw std::runtime_error("the product bank's text does not read as a bank");
        ImpulseResponseCabinetMap builtInCabinets(16, 0.75f);
        fillImpulseResponseCabinetMap(builtInCabinets);
        upgradeBank(read, builtInCabinets, properties.getVersionNumber());
        return read;
    }();
    return bank;
}

Vantor::Program startingProgram()
{
    return *productBank().getCurrentProgram();
}

// A program with one value changed.
Vantor::Program with(Vantor::Program program, int index, float value)
{
    program.setParameterValue(index, value);
    return program;
}

// The whole chain on the chords, with its programs applied as the processor applies them.
class Chain
{
public:
    Chain(const Vantor::Program& program, double sampleRate, int blockSize)
        : applier(units.getHandles()), block(ProcessingBlockUnits::of(units)), rate(sampleRate), size(blockSize),
          guitar(Vantor::Bench::strumChords(sampleRate, static_cast<int>(8.0 * sampleRate)), blockSize),
          left(static_cast<size_t>(blockSize)), right(static_cast<size_t>(blockSize))
    {
        apply(program);
        for (const auto& entry : program.getMetadataMap())
            if (entry.key != ProcessorMetadataKeys::ampCabinetLocked())
                applier.applyMetadataToUnits(entry.key, entry.value.value);
        block.prepare(sampleRate, blockSize);
        for (int n = 0; n < static_cast<int>(warmUpSeconds * rate); n += size)
        {
            processBlock();
            runDeferredWork();
        }
    }

    // Every value of a program, as the processor applies it.
    void apply(const Vantor::Program& program)
    {
        for (int i = 0; i < ProcessorParameters::count; ++i)
            applier.applyParameter(i, program.getParameterValue(i), program);
        controls.inputGain = applier.getInputGain();
        controls.outputGain = applier.getOutputGain();
        controls.routing = program.getParameterValue(routing);
    }

    // A single value, as from the editor.
    void change(const Vantor::Program& program, int index)
    {
        applier.applyParameter(index, program.getParameterValue(index), program);
    }

    // A value that no program holds, as a host's automation sends it.
    void set(const Vantor::Program& program, int index, float value) { applier.applyParameter(index, value, program); }

    // The message thread's part: loading the cabinet the amp asks for, rendering a microphone position.
    void runDeferredWork()
    {
        if (applier.hasDeferredWork())
            applier.runDeferredWork();
    }

    // One block as the audio thread runs it: the switches, then the chain.
    void processBlock()
    {
        const float* in = guitar.next();
        std::copy(in, in + size, left.begin());
        std::copy(in, in + size, right.begin());
        applier.runPendingSwitches();
        block.process(left.data(), right.data(), 2, size, controls);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }

    double blockSeconds() const { return size / rate; }
    int blocksIn(double seconds) const { return static_cast<int>(seconds * rate / size); }

private:
    ProcessorUnits units;
    ParameterApplier applier;
    ProcessingBlock block;
    ProcessingBlock::Controls controls;
    double rate;
    int size;
    Vantor::Bench::BlockCycle<float> guitar;
    std::vector<float> left, right;
};

// What a case does before a block: nothing, or a change now and then.
using BetweenBlocks = std::function<void(Chain&, int block)>;

struct Case
{
    Vantor::Program program;
    BetweenBlocks between;
    // The change is part of the block, as on the audio thread.
    bool inBlock = false;
};

struct Row
{
    std::string name;
    Case measured;
    std::unique_ptr<Case> base;
};

struct Figures
{
    double dearest = 1e30;
    double average = 1e30;
};

// What changes: every value of the program (the processor applying a program), the values that differ (a host's
// automation), or one value (a control of the editor).
enum class Change
{
    program,
    differingValues,
    oneValue
};

// Once a second a change between two programs, from the first to the second, then back.
BetweenBlocks alternate(Vantor::Program first, Vantor::Program second, Change change, int index = 0)
{
    return [=](Chain& chain, int block)
    {
        const int every = chain.blocksIn(changeSeconds);
        if (block % every != every - 1)
            return;
        const bool forth = (block / every) % 2 == 0;
        const Vantor::Program& next = forth ? second : first;
        const Vantor::Program& last = forth ? first : second;
        switch (change)
        {
            case Change::program:
                chain.apply(next);
                break;
            case Change::differingValues:
                for (int i = 0; i < ProcessorParameters::count; ++i)
                    if (next.getParameterValue(i) != last.getParameterValue(i))
                        chain.change(next, i);
                break;
            case Change::oneValue:
                chain.change(next, index);
                break;
        }
    };
}

// Every block a new value of one knob, as a host automating it sends them: up and down between 0.2 and 0.8 over two
// seconds.
BetweenBlocks automate(Vantor::Program program, int index)
{
    return [=](Chain& chain, int block)
    {
        const int every = chain.blocksIn(2.0);
        const float phase = static_cast<float>(block % every) / static_cast<float>(every);
        chain.set(program, index, 0.2f + 1.2f * std::min(phase, 1.0f - phase));
    };
}

void playRun(Chain& chain, const Case& c, int& played, Figures& least)
{
    const int blocks = chain.blocksIn(options.seconds);
    double dearest = 0.0, total = 0.0;
    for (int b = 0; b < blocks; ++b, ++played)
    {
        if (c.between && !c.inBlock)
            c.between(chain, played);
        const double start = threadSeconds();
        if (c.between && c.inBlock)
            c.between(chain, played);
        chain.processBlock();
        const double spent = threadSeconds() - start;
        chain.runDeferredWork();
        dearest = std::max(dearest, spent);
        total += spent;
    }
    least.dearest = std::min(least.dearest, 100.0 * dearest / chain.blockSeconds());
    least.average = std::min(least.average, 100.0 * total / blocks / chain.blockSeconds());
}

// The instructions of each block, one callgrind dump each.
void dumpBlocks(Chain& chain, const Case& c, int& played, const char* name)
{
    for (int b = 0; b < options.dumpBlocks; ++b, ++played)
    {
        if (c.between && !c.inBlock)
            c.between(chain, played);
        CALLGRIND_TOGGLE_COLLECT;
        if (c.between && c.inBlock)
            c.between(chain, played);
        chain.processBlock();
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(name);
        chain.runDeferredWork();
    }
}

void runRow(benchmark::State& state, const Row* row, double rate, int blockSize)
{
    // As the processor does around every block.
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);

    Chain measured(row->measured.program, rate, blockSize);
    std::unique_ptr<Chain> base = row->base ? std::make_unique<Chain>(row->base->program, rate, blockSize) : nullptr;
    int measuredPlayed = 0, basePlayed = 0;
    Figures measuredFigures, baseFigures;
    for (auto _ : state)
    {
        if (options.dumpBlocks > 0)
        {
            dumpBlocks(measured, row->measured, measuredPlayed, "case");
            if (base)
                dumpBlocks(*base, *row->base, basePlayed, "base");
            continue;
        }
        for (int run = 0; run < options.runs; ++run)
        {
            playRun(measured, row->measured, measuredPlayed, measuredFigures);
            if (base)
                playRun(*base, *row->base, basePlayed, baseFigures);
        }
    }
    state.counters["dearest"] = measuredFigures.dearest;
    state.counters["average"] = measuredFigures.average;
    if (base)
    {
        state.counters["base dearest"] = baseFigures.dearest;
        state.counters["base average"] = baseFigures.average;
        state.counters["dearest/base"] = measuredFigures.dearest / baseFigures.dearest;
    }
    state.counters["rate"] = rate;
    state.counters["block"] = blockSize;
}

std::vector<Row> makeRows()
{
    const Vantor::Program start = startingProgram();
    std::vector<Row> rows;
    rows.push_back(
        { "program", { start, nullptr }, std::make_unique<Case>(Case{ with(start, tunerStatus, 0.0f), {} }) });

    const int switches[] = { tunerStatus, noiseGateStatus, delayStatus, reverbStatus, odStatus, ampStatus, cabStatus };
    const struct
    {
        const char* name;
        std::vector<int> on;
    } units[] = { { "tuner", { tunerStatus } },   { "gate", { noiseGateStatus } },    { "delay", { delayStatus } },
                  { "reverb", { reverbStatus } }, { "amp", { odStatus, ampStatus } }, { "cabinet", { cabStatus } } };
    for (const auto& unit : units)
    {
        Vantor::Program alone = start;
        for (const int index : switches)
            alone.setParameterValue(index, std::count(unit.on.begin(), unit.on.end(), index) > 0 ? 1.0f : 0.0f);
        rows.push_back({ std::string("alone/") + unit.name, { alone, nullptr }, nullptr });
    }

    const auto changing = [&](const char* name, const Vantor::Program& from, const Vantor::Program& to,
                              BetweenBlocks change, bool inBlock = false)
    {
        rows.push_back({ std::string("change/") + name,
                         { from, std::move(change), inBlock },
                         std::make_unique<Case>(Case{ to, {} }) });
    };
    // To "07 Classic Boosted Lead": another slot and cabinet, the delay and the reverb on.
    const Vantor::Program lead = *productBank().getProgram(6);
    changing("program", start, lead, alternate(start, lead, Change::program));
    changing("programInBlock", start, lead, alternate(start, lead, Change::differingValues), true);
    changing("allValuesInBlock", start, lead, alternate(start, lead, Change::program), true);
    // The playing slot's "Treble" automated, against the program as it is: the starting program, and the same on
    // "Clean 1", whose tone stack is the dearest to work out.
    const auto automating = [&](const char* name, const Vantor::Program& program)
    {
        const int treble = ampControl(AmpSlotTable::slotFor(program.getParameterValue(ampModel)) + 1, ampTreble);
        changing(name, program, program, automate(program, treble), true);
    };
    automating("trebleEveryBlock", start);
    automating("cleanTrebleEveryBlock", with(start, ampModel, 0.6f));
    // The starting program's slot is the dearer; the cabinet stays.
    Vantor::Program unlocked = start;
    unlocked.setMetadata(ProcessorMetadataKeys::ampCabinetLocked(), Vantor::Variant(false));
    const Vantor::Program otherSlot = with(unlocked, ampModel, 0.25f);
    changing("ampSlot", otherSlot, unlocked, alternate(otherSlot, unlocked, Change::oneValue, ampModel));
    const Vantor::Program otherCabinet = with(start, cabModel, 0.5f);
    changing("cabinet", otherCabinet, start, alternate(otherCabinet, start, Change::oneValue, cabModel));
    const Vantor::Program reverb = with(start, reverbStatus, 1.0f), shorter = with(reverb, reverbTime, 0.3f);
    changing("reverbTime", shorter, reverb, alternate(shorter, reverb, Change::oneValue, reverbTime));
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> arguments(argv, argv + argc);
    Vantor::Bench::takeOwnFlags(
        arguments, { { "--runs=", [](const std::string& v) { options.runs = std::stoi(v); } },
                     { "--seconds=", [](const std::string& v) { options.seconds = std::stod(v); } },
                     { "--dump-blocks=", [](const std::string& v) { options.dumpBlocks = std::stoi(v); } } });
    static const std::vector<Row> rows = makeRows();
    for (const Row& row : rows)
        for (const int blockSize : blockSizes)
            for (const double rate : rates)
                benchmark::RegisterBenchmark((row.name + "/block:" + std::to_string(blockSize) +
                                              "/rate:" + std::to_string(static_cast<int>(rate)))
                                                 .c_str(),
                                             runRow, &row, rate, blockSize)
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
    return Vantor::Bench::runBenchmarks(arguments);
}
