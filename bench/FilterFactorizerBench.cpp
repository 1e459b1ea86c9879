// Cost of stage filters of orders 3 to 7 at 176.4 kHz, sample by sample: a direct transposed-direct-form-II filter,
// the factorised cascade, and one refactorisation (a new coefficient set taken over on the audio thread).

#include "bench/AudioBench.h"
#include "dsp/filters/FilterFactorizerWrapper.h"
#include "dsp/filters/IIRFilter.h"
#include "foundation/MathConstants.h"

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace
{

constexpr float rate = 176400.0f;

// Order-N network with alternating real poles and pole pairs from 20 Hz up, zeros one octave lower.
template <int N>
class Network : public Vantor::IIRFilter<double, N, Vantor::TDFII>
{
public:
    Network() : Vantor::IIRFilter<double, N, Vantor::TDFII>(rate) { tune(1.0); }

    void tune(double factor)
    {
        expand(false, factor, this->analogDenominator.data());
        expand(true, factor, this->analogNumerator.data());
        this->updateDigitalCoefficients();
    }

private:
    static void expand(bool zeros, double factor, double* out)
    {
        std::complex<double> p[N + 1] = { 1.0 };
        int degree = 0;
        auto multiply = [&](std::complex<double> r)
        {
            for (int i = degree + 1; i >= 1; --i)
                p[i] = p[i - 1] - r * p[i];
            p[0] = -r * p[0];
            ++degree;
        };
        double f = 2 * Vantor::pi<double> * 20.0 * factor * (zeros ? 0.5 : 1.0);
        while (degree < N)
        {
            if (degree + 2 <= N && degree % 3 == 1)
            {
                multiply(std::polar(f, 2.5));
                multiply(std::polar(f, -2.5));
            }
            else
                multiply(-f);
            f *= 6.0;
        }
        for (int i = 0; i <= N; ++i)
            out[i] = p[i].real() / p[0].real();
    }
};

constexpr int inputLength = 4096;

// A square wave, so that the filters never settle.
const double* squareWave()
{
    static const auto wave = []
    {
        std::vector<double> x(inputLength);
        for (int n = 0; n < inputLength; ++n)
            x[static_cast<size_t>(n)] = std::sin(0.01 * n) > 0 ? 1.0 : -1.0;
        return x;
    }();
    return wave.data();
}

// Each iteration filters the square wave once, sample by sample.
template <typename Filter>
void filterSquareWave(benchmark::State& state, Filter& filter)
{
    const double* input = squareWave();
    for (auto _ : state)
    {
        double sum = 0.0;
        for (int n = 0; n < inputLength; ++n)
            sum += filter.processSample(input[n]);
        benchmark::DoNotOptimize(sum);
    }
    Vantor::Bench::reportAudio(state, rate, 1, inputLength);
}

template <int N>
void direct(benchmark::State& state)
{
    Network<N> filter;
    filterSquareWave(state, filter);
}

template <int N>
using Cascade = Vantor::FilterFactorizerWrapper<double, Network<N>, N>;

template <int N>
void cascade(benchmark::State& state)
{
    Cascade<N> filter(std::make_unique<Network<N>>());
    filterSquareWave(state, filter);
}

// One new coefficient set and the sample that takes it over, per iteration: "CPU/audio" is the share of one sample
// period they take. The sets move the roots by less than the crossfade threshold, so each is taken at once.
template <int N>
void refactorisation(benchmark::State& state)
{
    Cascade<N> filter(std::make_unique<Network<N>>());
    Network<N> tuned[2];
    tuned[1].tune(1.0 + 1e-6);
    int k = 0;
    bool crossfaded = false;
    for (auto _ : state)
    {
        const auto& set = tuned[k++ % 2];
        filter.queueCoefficients(set.analogNumerator.data(), set.analogDenominator.data());
        benchmark::DoNotOptimize(filter.processSample(0.0));
        crossfaded = crossfaded || filter.isCrossfading();
    }
    if (crossfaded)
        state.SkipWithError("an update crossfaded instead of being taken at once");
    Vantor::Bench::reportAudio(state, rate, 1, 1);
}

} // namespace

BENCHMARK_TEMPLATE(direct, 3);
BENCHMARK_TEMPLATE(direct, 4);
BENCHMARK_TEMPLATE(direct, 5);
BENCHMARK_TEMPLATE(direct, 6);
BENCHMARK_TEMPLATE(direct, 7);
BENCHMARK_TEMPLATE(cascade, 3);
BENCHMARK_TEMPLATE(cascade, 4);
BENCHMARK_TEMPLATE(cascade, 5);
BENCHMARK_TEMPLATE(cascade, 6);
BENCHMARK_TEMPLATE(cascade, 7);
BENCHMARK_TEMPLATE(refactorisation, 3);
BENCHMARK_TEMPLATE(refactorisation, 4);
BENCHMARK_TEMPLATE(refactorisation, 5);
BENCHMARK_TEMPLATE(refactorisation, 6);
BENCHMARK_TEMPLATE(refactorisation, 7);
BENCHMARK_MAIN();
