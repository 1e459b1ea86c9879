// The heap one processor instance holds once built and prepared (its units, the parameter applier with the
// starting program applied and the processing block; no editor, banks or JUCE) at 44.1, 48, 96 and 192 kHz, and
// its largest holders, each built and prepared on its own as the processor builds it (the three delays and the
// three reverbs with the storage each kind shares). "process-wide" is what the first instance of a process leaves
// behind for every later one (tables built on first use); the first instance holds it and its own share. Counters
// in MB (10^6 bytes), from the C library's heap in use.

#include "plugin/core/ParameterApplier.h"
#include "plugin/core/ProcessingBlock.h"
#include "plugin/core/ProcessingBlockOversampling.h"
#include "plugin/core/ProcessorParameters.h"
#include "plugin/core/ProcessorUnits.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <memory>
#include <vector>

namespace
{

constexpr int blockSize = 512;

double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

template <typename T>
using Built = std::vector<std::unique_ptr<T>>;

std::shared_ptr<void> instance(float rate)
{
    struct Instance
    {
        ProcessorUnits units;
        ParameterApplier applier{ units.getHandles() };
        ProcessingBlock block{ ProcessingBlockUnits::of(units) };
    };
    auto built = std::make_shared<Instance>();
    const Vantor::Program program = ProcessorParameters::createPrototypeProgram();
    for (int i = 0; i < ProcessorParameters::count; ++i)
        built->applier.applyParameter(i, program.getParameterValue(i), program);
    built->block.prepare(rate, blockSize);
    return built;
}

// The three units of a kind on the storage they share, as ProcessorUnits builds them.
template <typename Unit, typename Stored>
struct SharingUnits
{
    Vantor::LineStorage<Stored> storage{ 2 };
    Built<Unit> units;
};

std::shared_ptr<void> delays(float rate)
{
    auto built = std::make_shared<SharingUnits<Vantor::PingPongDelayEffect<double>, double>>();
    for (int i = 0; i < 3; ++i)
    {
        built->units.push_back(std::make_unique<Vantor::PingPongDelayEffect<double>>(
            "Ping Pong Delay", 8, 0.01f, 1000.0f, ProcessorUnits::initialSampleRate, &built->storage));
        built->units.back()->prepare(rate, blockSize);
    }
    return built;
}

std::shared_ptr<void> reverbs(float rate)
{
    auto built = std::make_shared<SharingUnits<Vantor::LongPlateReverb, float>>();
    for (int i = 0; i < 3; ++i)
    {
        built->units.push_back(std::make_unique<Vantor::LongPlateReverb>(
            "Long Plate Reverb", ProcessorUnits::initialSampleRate, &built->storage));
        built->units.back()->prepare(rate, blockSize);
    }
    return built;
}

std::shared_ptr<void> cabinets(float rate)
{
    auto built = std::make_shared<Built<CabSimulator>>();
    for (int i = 0; i < 2; ++i)
    {
        built->push_back(std::make_unique<CabSimulator>(ProcessorUnits::initialSampleRate));
        built->back()->prepare(rate, blockSize);
    }
    return built;
}

std::shared_ptr<void> ampSlot(float rate)
{
    auto oversampler = std::make_shared<Vantor::PolyphaseIIROversamplerWrapper<double, 1>>(
        getOversamplerPrototypes(), ProcessorUnits::initialSampleRate);
    for (int i = 0; i < 2; ++i)
        oversampler->getProcessors().add(new AmpSimulator(ProcessorUnits::initialSampleRate));
    oversampler->setOversamplingFactor(oversamplingFactorForRate(rate, oversampler->getMaximumOversamplingFactor()));
    oversampler->prepare(rate, blockSize);
    return oversampler;
}

// The heap build (rate) holds, in MB, while what it built lives.
double heldMegabytes(std::shared_ptr<void> (*build)(float), float rate)
{
    const double before = heapInUse();
    const std::shared_ptr<void> built = build(rate);
    return (heapInUse() - before) / 1e6;
}

// What the first instance leaves behind when it goes: measured once, before any other.
double processWideMegabytes()
{
    static const double held = []
    {
        const double before = heapInUse();
        instance(ProcessorUnits::initialSampleRate);
        return (heapInUse() - before) / 1e6;
    }();
    return held;
}

void heapHeld(benchmark::State& state)
{
    const float rate = static_cast<float>(state.range(0));
    const double processWide = processWideMegabytes();
    const struct
    {
        const char* name;
        std::shared_ptr<void> (*build)(float);
    } parts[] = {
        { "instance", instance }, { "delays", delays },    { "reverbs", reverbs },
        { "cabinets", cabinets }, { "amp slot", ampSlot },
    };
    for (auto _ : state)
        for (const auto& part : parts)
            state.counters[part.name] = heldMegabytes(part.build, rate);
    state.counters["process-wide"] = processWide;
    state.counters["first instance"] = processWide + state.counters["instance"];
}

} // namespace

BENCHMARK(heapHeld)->ArgName("rate")->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000)->Iterations(1)->Unit(
    benchmark::kMillisecond);
BENCHMARK_MAIN();
