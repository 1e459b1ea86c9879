// CPU time of the whole processing chain for each routing: 30 s of plucked-string chords, replayed, at 48 kHz in
// 128-sample blocks.

#include "bench/AudioBench.h"
#include "bench/StrummedChords.h"
#include "plugin/core/ParameterApplier.h"
#include "plugin/core/ProcessingBlock.h"
#include "plugin/core/ProcessorParameters.h"
#include "plugin/core/ProcessorUnits.h"

#include <pmmintrin.h>
#include <vector>

namespace
{

// Times the full chain as a host would drive it, with one benchmark per routing. Each run builds
// its own units, applies a complete program through the applier, prepares the block, and then
// feeds it the looping guitar signal. The timed part covers copying the input into the work
// buffers and processing them in place.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr int seconds = 30;
constexpr float classicRhythmAmp = 0.25f;
constexpr int overdriveStatus = ProcessorParameters::firstAmpParameter;

// The routing parameter's values: 0 mono, 0.5 mono into stereo, 1 dual.
void wholeChain(benchmark::State& state, float routing)
{
    // As the processor does around every block.
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    // Both modes belong to the calling thread's SSE control register, so they are set here, on the
    // thread that runs the blocks. Without them, decaying tails could reach subnormal values and
    // slow the arithmetic.
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);

    // Static, so the 1,440,000 samples are rendered once and shared by the three routings.
    static const std::vector<float> guitar =
        Vantor::Bench::strumChords(sampleRate, static_cast<int>(sampleRate) * seconds);
    // The right input is the left at 0.9 of its level, so the two channels never carry identical
    // non-zero samples.
    std::vector<float> quieter(guitar.size());
    for (size_t i = 0; i < guitar.size(); ++i)
        quieter[i] = 0.9f * guitar[i];
    Vantor::Bench::BlockCycle<float> inL(guitar, blockSize), inR(quieter, blockSize);

    // Declared before the applier and the block, which work on these units, so it is destroyed
    // after them.
    ProcessorUnits units;
    ParameterApplier applier(units.getHandles());
    Vantor::Program program = ProcessorParameters::createPrototypeProgram();
    // The classic rhythm amp with the overdrive on, so that the figure holds the whole circuit.
    program.setParameterValue(ProcessorParameters::ampModel, classicRhythmAmp);
    program.setParameterValue(overdriveStatus, 1.0f);
    // Runs after both overrides above, since a later change to the program would not reach the
    // units by itself.
    for (int i = 0; i < ProcessorParameters::count; ++i)
        applier.applyParameter(i, program.getParameterValue(i), program);
    ProcessingBlock block(ProcessingBlockUnits::of(units));
    block.prepare(sampleRate, blockSize);

    std::vector<float> left(blockSize), right(blockSize);
    ProcessingBlock::Controls controls;
    // The gains are read once every parameter has been applied. The routing comes from the
    // benchmark's argument instead of the program.
    controls.inputGain = applier.getInputGain();
    controls.outputGain = applier.getOutputGain();
    controls.routing = routing;

    Vantor::Bench::runAudio(state, sampleRate, blockSize,
                            [&]
                            {
                                const float* l = inL.next();
                                const float* r = inR.next();
                                // The chain overwrites its buffers, so it gets a fresh copy and
                                // the replayed input stays intact.
                                for (int i = 0; i < blockSize; ++i)
                                {
                                    left[i] = l[i];
                                    right[i] = r[i];
                                }
                                block.process(left.data(), right.data(), 2, blockSize, controls);
                                benchmark::DoNotOptimize(left.data());
                                benchmark::DoNotOptimize(right.data());
                            });
}

} // namespace

BENCHMARK_CAPTURE(wholeChain, mono, 0.0f);
BENCHMARK_CAPTURE(wholeChain, monoIntoStereo, 0.5f);
BENCHMARK_CAPTURE(wholeChain, dual, 1.0f);
BENCHMARK_MAIN();
