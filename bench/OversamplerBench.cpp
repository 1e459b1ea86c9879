// CPU time of the oversampling frame alone (two pass-through units), stereo, at each oversampling factor.

#include "bench/AudioBench.h"
#include "dsp/filters/PolyphaseIIROversamplerWrapper.h"

#include <vector>

namespace
{

// Measures what the resampling around the wrapped units costs by giving them nothing to do but
// copy. The benchmark builds the wrapper, adds two of these units, fixes the factor from the
// benchmark argument, prepares it, and then pushes looping two-tone blocks through the stereo
// entry. Setup stays outside the timed lambda.
class PassThrough : public Vantor::SpecializedAudioProcessor<double>
{
public:
    PassThrough() : Vantor::SpecializedAudioProcessor<double>(1, 1, 44100.0f) {}

protected:
    using Vantor::AudioProcessor::processMonoImpl;
    void processMonoImpl(const double* in, double* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = in[i];
    }
};

void oversampledStereo(benchmark::State& state)
{
    const float rate = 48000.0f;
    const int blockSize = 128;
    Vantor::PolyphaseIIROversamplerWrapper<double, 1> wrapper({ { 0.01, 0.0, 8 }, { 0.025, 0.0, 4 }, { 0.05, 0.0, 2 } },
                                                              44100.0f);
    wrapper.getProcessors().add(new PassThrough());
    wrapper.getProcessors().add(new PassThrough());
    wrapper.setOversamplingFactor(static_cast<int>(state.range(0)));
    // Comes after the units and the factor are in place, so preparation meets the final
    // configuration. At factor 8, a 128-sample block means 1024 samples per channel at 384 kHz
    // inside.
    wrapper.prepare(rate, blockSize);

    Vantor::Bench::BlockCycle<double> left(Vantor::Bench::twoTones(rate), blockSize);
    Vantor::Bench::BlockCycle<double> right(Vantor::Bench::twoTones(rate), blockSize);
    std::vector<double> outL(static_cast<size_t>(blockSize)), outR(static_cast<size_t>(blockSize));
    Vantor::Bench::runAudio(state, rate, blockSize,
                            [&]
                            {
                                wrapper.processStereo(left.next(), right.next(), outL.data(), outR.data(), blockSize);
                                // Nothing reads the outputs, so this keeps the compiler from
                                // dropping the work that fills them.
                                benchmark::DoNotOptimize(outL.data());
                                benchmark::DoNotOptimize(outR.data());
                            });
}

} // namespace

BENCHMARK(oversampledStereo)->ArgName("factor")->Arg(2)->Arg(4)->Arg(8);
BENCHMARK_MAIN();
