// Cost of the processing unit's own machinery: the jump through the process-entry table, the float/double
// conversion of the sample-type layer, the tail state's response to silence, and the crossfade curve.

#include "bench/AudioBench.h"
#include "framework/ParameterCurve.h"
#include "framework/SpecializedAudioProcessor.h"

#include <vector>

namespace
{

constexpr float rate = 48000.0f;
constexpr int framesPerBlock = 512;

class Gain : public Vantor::SpecializedAudioProcessor<double>
{
public:
    Gain() : Vantor::SpecializedAudioProcessor<double>(2, 2, rate) { prepare(rate, framesPerBlock); }

protected:
    using Vantor::AudioProcessor::processStereoImpl;
    void processStereoImpl(const double* inL, const double* inR, double* outL, double* outR, int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            outL[i] = 0.5 * inL[i];
            outR[i] = 0.5 * inR[i];
        }
    }
};

// A stereo block through the unit in place, with samples of type T.
template <typename T>
void runStereo(benchmark::State& state, Gain& unit)
{
    std::vector<T> left(framesPerBlock, static_cast<T>(0.25)), right(framesPerBlock, static_cast<T>(-0.25));
    Vantor::Bench::runAudio(state, rate, framesPerBlock,
                            [&]
                            {
                                unit.processStereo(left.data(), right.data(), left.data(), right.data(),
                                                   framesPerBlock);
                                benchmark::DoNotOptimize(left.data());
                            });
}

void doubleEntry(benchmark::State& state)
{
    Gain unit;
    runStereo<double>(state, unit);
}

void floatEntryConverted(benchmark::State& state)
{
    Gain unit;
    runStereo<float>(state, unit);
}

void floatEntryTailState(benchmark::State& state)
{
    Gain unit;
    unit.setTransition(1e9f, Vantor::AudioProcessor::Bypassed, true);
    unit.setProcessingState(Vantor::AudioProcessor::Tail);
    runStereo<float>(state, unit);
}

// Two curve mappings per sample, as a stereo crossfade takes them.
void crossfadeCurve(benchmark::State& state)
{
    float x = 0.0f;
    Vantor::Bench::runAudio(state, rate, framesPerBlock,
                            [&]
                            {
                                float sum = 0.0f;
                                for (int i = 0; i < 2 * framesPerBlock; ++i)
                                {
                                    sum += Vantor::mapThroughCurve(x, 1, 9.0f, 0.1f);
                                    x = x < 1.0f ? x + 1e-6f : 0.0f;
                                }
                                benchmark::DoNotOptimize(sum);
                            });
}

} // namespace

BENCHMARK(doubleEntry);
BENCHMARK(floatEntryConverted);
BENCHMARK(floatEntryTailState);
BENCHMARK(crossfadeCurve);
BENCHMARK_MAIN();
