// Per-sample cost of stage filters at 176.4 kHz: a direct transposed-direct-form-II filter, the
// factorised cascade, and one refactorisation (a new coefficient set taken over on the audio thread).

#include "dsp/filters/FilterFactorizerWrapper.h"
#include "dsp/filters/IIRFilter.h"

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>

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
        double f = 2 * M_PI * 20.0 * factor * (zeros ? 0.5 : 1.0);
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

template <typename Body>
double nanosecondsPer(int count, Body body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / count;
}

template <int N>
void measure()
{
    constexpr int samples = 4000000;
    volatile double sink = 0.0;
    static double input[4096];
    for (int n = 0; n < 4096; ++n)
        input[n] = std::sin(0.01 * n) > 0 ? 1.0 : -1.0;

    Network<N> direct;
    const double directCost = nanosecondsPer(samples,
                                             [&]
                                             {
                                                 double acc = 0.0;
                                                 for (int n = 0; n < samples; ++n)
                                                     acc += direct.processSample(input[n & 4095]);
                                                 sink = acc;
                                             });

    Vantor::FilterFactorizerWrapper<double, Network<N>, N> wrapper(std::make_unique<Network<N>>(), 1, 0, 0, 1, 1000.0);
    const double cascadeCost = nanosecondsPer(samples,
                                              [&]
                                              {
                                                  double acc = 0.0;
                                                  for (int n = 0; n < samples; ++n)
                                                      acc += wrapper.processSample(input[n & 4095]);
                                                  sink = acc;
                                              });

    // Sets that move the roots by less than the crossfade threshold: each is taken at the next sample.
    constexpr int updates = 20000;
    Network<N> tuned[2];
    tuned[1].tune(1.0 + 1e-6);
    int crossfades = 0;
    const double updateCost =
        nanosecondsPer(updates,
                       [&]
                       {
                           for (int k = 0; k < updates; ++k)
                           {
                               const auto& set = tuned[k % 2];
                               wrapper.queueCoefficients(set.analogNumerator.data(), set.analogDenominator.data());
                               wrapper.processSample(0.0);
                               crossfades += wrapper.isCrossfading() ? 1 : 0;
                           }
                       }) -
        cascadeCost;
    if (crossfades > 0)
        std::printf("(%d updates crossfaded)\n", crossfades);

    std::printf("order %d: direct %.1f ns/sample, cascade %.1f ns/sample, refactorisation %.0f ns (%.1f%% of one 176.4 "
                "kHz sample period)\n",
                N, directCost, cascadeCost, updateCost, 100.0 * updateCost / (1e9 / rate));
    (void)sink;
}

} // namespace

int main()
{
    measure<3>();
    measure<4>();
    measure<5>();
    measure<6>();
    measure<7>();
}
