// Cost of each valve stage kind, the diode clipper and the push-pull power stage at 176.4 kHz (44.1 kHz oversampled
// four times), sample by sample, fed a decaying pluck loud enough to reach the curves' bends; and the one-off cost of
// building each stage and of tabulating the power stage's curves.

#include "bench/AudioBench.h"
#include "dsp/valves/BypassedCathodeTriodeStages.h"
#include "dsp/valves/CathodeFollowerInputStages.h"
#include "dsp/valves/CathodyneStage.h"
#include "dsp/valves/DiodeClipperStage.h"
#include "dsp/valves/PushPullCurveCache.h"
#include "dsp/valves/PushPullPentodeStages.h"
#include "dsp/valves/TriodeStageSolvers.h"
#include "dsp/valves/UnbypassedCathodeTriodeStage.h"
#include "dsp/valves/ValveConstants.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Vantor;

// At this rate a sample lasts about 5669 ns, the budget a stage has to stay under to keep up with
// real time.
constexpr double rate = 176400.0;
// One iteration covers 512 / 176400 s, about 2.9 ms of audio.
constexpr int samplesPerIteration = 512;

// In these records a value's place in the array gives it its role, so entries can't be reordered
// or dropped, and a zero still has to hold its place.
const double fullyBypassed[] = { 309, 73000, 180000, 1800, 500000, 1e12, 2.2e-11, 2.2e-8, 0, 4.7e-6 };
const double halfBypassed[] = { 309, 46391.75, 100000, 3000, 470000, 1e12, 0, 2.2e-8, 0, 2.2e-6, 1500, 1500 };
const double unbypassed[] = { 334, 235000, 100000, 10000, 940000, 1e12, 0, 2.2e-8, 0 };
const double cathodyne[] = { 383, 10000, 1e6, 22000, 470, 22000, 100000, 1e12, 1e12, 0, 0, 0, 0 };
// The two follower records are two rows of ten values, one after the other in a single array of
// twenty.
const double leadFollower[] = { 323, 470000, 100000, 820,    999999999, 1e12,  0, 0, 0, 0,
                                323, 100000, 0,      100000, 1e12,      45000, 0, 0, 0, 0 };
const double plexiFollower[] = { 229, 100000, 100000, 820,    1e7,  1e12,  0, 0, 0, 6.8e-7,
                                 229, 100000, 0,      100000, 1e12, 50000, 0, 0, 0, 1e-5 };
const double plexiFirst[] = { 225, 68000, 100000, 820, 1e6, 1e12, 0, 1e-7, 0, 3.2e-4 };
// The first ten values follow the layout of plexiFirst; the loaded solver's record adds four more
// at the end.
const double bassmanFirst[] = { 325, 68000, 100000, 820, 1e6, 1e12, 0, 1e-6, 0, 2.5e-4, 325, 100000, 1e6, 1e-6 };

// Eleven values written twice: the two halves of the push-pull pair are given identical entries.
const double highGainPowerStage[] = { 525, 510, 4700, 1500, 2200, 1, 1e50, 1e50, 0, 0, 0,
                                      525, 510, 4700, 1500, 2200, 1, 1e50, 1e50, 0, 0, 0 };
const double bassPowerStage[] = { 463, 460, 47000, 22, 2200, 1, 1e50, 1e50, 0, 0, 0,
                                  463, 460, 47000, 22, 2200, 1, 1e50, 1e50, 0, 0, 0 };

constexpr double diodeRecord[] = { 2.228224e-8, 17.691988579516337, 1.92e-7 };
// At namespace scope because the clippers are handed its address, so it has to outlive them.
const ShockleyAntiparallelDiodesCurrentModel diodes(diodeRecord);

using Process = std::function<double(double)>;

// One row drives two benchmarks: build alone is timed by buildTriodeStage, and its result is run
// at inputLevel by triodeStage.
struct TriodeKind
{
    const char* name;
    double inputLevel; // peak volts at the stage's input
    // Each call constructs a new stage and returns the function that feeds it samples. That
    // function owns the stage, and copies of it share the same stage and its state.
    std::function<Process()> build;
};

// Shared ownership is needed because std::function accepts only copyable callables; a lambda
// holding a unique_ptr would not compile.
template <typename Stage, typename... Args>
std::shared_ptr<Stage> make(Args&&... args)
{
    return std::make_shared<Stage>(std::forward<Args>(args)...);
}

// The rows differ in the method they call as well as in the stage: some use processSampleSolved,
// some processSampleTabulated, and the last two processSample. A timing belongs to that pairing,
// not to the stage class alone.
const TriodeKind triodeKinds[] = {
    { "fullyBypassedCathode", 2.0,
      []
      {
          auto s = make<FullyBypassedCathodeTriodeStage>(&zoelzerKorenTriodeModel, fullyBypassed, rate);
          return [s](double x) { return s->processSampleSolved(x); };
      } },
    { "halfBypassedCathode", 20.0,
      []
      {
          auto s = make<HalfBypassedCathodeTriodeStage>(&zoelzerKorenTriodeModel, halfBypassed, rate);
          return [s](double x) { return s->processSampleSolved(x); };
      } },
    { "unbypassedCathode", 20.0,
      []
      {
          auto s = make<UnbypassedCathodeTriodeStage>(&zoelzerKorenTriodeModel, unbypassed, 0, rate);
          return [s](double x) { return s->processSampleTabulated(x); };
      } },
    { "cathodyne", 20.0,
      []
      {
          auto s = make<CathodyneStage>(&zoelzerKorenTriodeModel, cathodyne, 1, rate);
          return [s](double x) { return s->processSampleTabulated(x); };
      } },
    { "cathodeFollowerUnbypassed", 5.0,
      []
      {
          auto s = make<CathodeFollowerUnbypassedCathodeInputStage>(&zoelzerKorenTriodeModel, leadFollower, rate, true);
          return [s](double x) { return s->processSampleTabulated(x); };
      } },
    { "cathodeFollowerBypassed", 5.0,
      []
      {
          auto s = make<CathodeFollowerBypassedCathodeInputStage>(&zoelzerKorenTriodeModel, plexiFollower, rate);
          return [s](double x) { return s->processSampleSolved(x); };
      } },
    { "perSampleSolver", 1.0,
      []
      {
          auto s = make<TriodeStageSolver>(&quadraticVantorTriodeModel, plexiFirst, rate);
          // Set before the function is handed out, so the setting is in force from the first
          // sample and its cost counts as part of the build.
          s->setLoadCompensation(true);
          return [s](double x) { return s->processSample(x); };
      } },
    { "loadedPerSampleSolver", 1.0,
      []
      {
          auto s = make<LoadedTriodeStageSolver>(&quadraticVantorTriodeModel, bassmanFirst, rate);
          s->setLoadCompensation(true);
          return [s](double x) { return s->processSample(x); };
      } },
};

// Five seconds of pluck at the given level, replayed, samplesPerIteration samples per iteration.
void runPerSample(benchmark::State& state, double level, const Process& process)
{
    // The signal, 5 x 176400 = 882000 samples, is made before the loop and so is not timed. The
    // stage is not reset when the pluck starts again; it carries its state from one iteration to
    // the next.
    Bench::BlockCycle<double> input(Bench::pluck(rate, level, 5.0), samplesPerIteration);
    for (auto _ : state)
    {
        const double* x = input.next();
        double sum = 0.0;
        // Going through std::function adds an indirect call per sample, the same for every stage
        // measured here.
        for (int i = 0; i < samplesPerIteration; ++i)
            sum += process(x[i]);
        // Using the sum keeps the compiler from discarding the calls whose results are otherwise
        // unused.
        benchmark::DoNotOptimize(sum);
    }
    // These figures describe what one iteration processed, one channel of 512 samples, and have to
    // change together with the loop above.
    Bench::reportAudio(state, rate, 1, samplesPerIteration);
}

void buildTriodeStage(benchmark::State& state, const TriodeKind& kind)
{
    // The returned function is a temporary, so each iteration also pays for destroying the stage
    // it built.
    for (auto _ : state)
        benchmark::DoNotOptimize(kind.build());
}

void triodeStage(benchmark::State& state, const TriodeKind& kind)
{
    // The stage is built once, before the timed loop starts, and the temporary function keeps it
    // alive until runPerSample returns.
    runPerSample(state, kind.inputLevel, kind.build());
}

// The first power stage of a circuit tabulates its curves for the process; one iteration, since later ones share them.
void buildPowerStageFirstOfCircuit(benchmark::State& state)
{
    for (auto _ : state)
        installTabulatedPushPullCurves(*std::make_unique<ParametricPushPullPentodeCoupledStages>(
            highGainPowerStage, 1, -45.0, -1.06, rate, false));
}

void buildPowerStageCurvesShared(benchmark::State& state)
{
    // This stage takes the cost of tabulating before the timing starts, so the stages in the loop
    // find the curves for the same record already there.
    ParametricPushPullPentodeCoupledStages first(highGainPowerStage, 1, -45.0, -1.06, rate, false);
    installTabulatedPushPullCurves(first);
    for (auto _ : state)
    {
        // Construction, installing the shared curves and destruction all fall inside the timed
        // iteration.
        auto stages =
            std::make_unique<ParametricPushPullPentodeCoupledStages>(highGainPowerStage, 1, -45.0, -1.06, rate, false);
        installTabulatedPushPullCurves(*stages);
        benchmark::DoNotOptimize(stages.get());
    }
}

// Uses a record that no other benchmark here uses, and passes true as the last argument where the
// others pass false. There is no separate install call, so the time is that of constructing and
// destroying the object.
void buildPowerStageAllTypesTabulated(benchmark::State& state)
{
    for (auto _ : state)
        ParametricPushPullPentodeCoupledStages tabulating(bassPowerStage, 1, -45.0, -1.06, rate, true);
}

// Diode pair kind 0 symmetric, 1 asymmetric; level in volts.
void diodeClipper(benchmark::State& state, int kind, double level)
{
    DiodeClipperStage clipper(&diodes, 51000.0, 4700.0, 4.7e-8, 5.1e-11, rate);
    clipper.setDiodePairKind(kind);
    // Capturing the clipper by reference is enough, since runPerSample finishes before the clipper
    // goes out of scope.
    runPerSample(state, level, [&](double x) { return clipper.processSample(x); });
}

void powerStage(benchmark::State& state)
{
    ParametricPushPullPentodeCoupledStages power(highGainPowerStage, 1, -45.0, -1.06, rate, false);
    // Done before the timed loop, so the run measures processing with the curves in place and not
    // the work of making them.
    installTabulatedPushPullCurves(power);
    // The benchmark's argument picks the type, set once per run before any sample is processed.
    power.setTubeType(static_cast<int>(state.range(0)));
    runPerSample(state, 60.0, [&](double x) { return power.processSample(x); });
}

} // namespace

// Has to stay ahead of the other benchmarks that use highGainPowerStage. Benchmarks run in the
// order they are registered, and if another had tabulated this circuit first, this one would
// measure the shared case.
BENCHMARK(buildPowerStageFirstOfCircuit)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(buildPowerStageCurvesShared)->Unit(benchmark::kMillisecond);
BENCHMARK(buildPowerStageAllTypesTabulated)->Unit(benchmark::kMillisecond);
// The two levels compare the clipper on a small signal, 0.1 V, with one twenty times larger, 2 V.
BENCHMARK_CAPTURE(diodeClipper, symmetric100mV, 0, 0.1);
BENCHMARK_CAPTURE(diodeClipper, symmetric2V, 0, 2.0);
BENCHMARK_CAPTURE(diodeClipper, asymmetric100mV, 1, 0.1);
BENCHMARK_CAPTURE(diodeClipper, asymmetric2V, 1, 2.0);
// Both ends of the range are included, so this runs types 0, 1 and 2.
BENCHMARK(powerStage)->ArgName("type")->DenseRange(0, 2);

// The triode stages come from one table: each kind is measured built and running.
int main(int argc, char** argv)
{
    // Two passes over the table keep the build results together, ahead of the per-sample results.
    // Registration has to be finished before RunSpecifiedBenchmarks.
    for (const TriodeKind& kind : triodeKinds)
        benchmark::RegisterBenchmark((std::string("buildTriodeStage/") + kind.name).c_str(), buildTriodeStage, kind)
            ->Unit(benchmark::kMillisecond);
    for (const TriodeKind& kind : triodeKinds)
        benchmark::RegisterBenchmark((std::string("triodeStage/") + kind.name).c_str(), triodeStage, kind);
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv; anything left over, such as a misspelt
    // flag, ends the program with 1 before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
