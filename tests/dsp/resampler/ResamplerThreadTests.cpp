#include "dsp/resampler/CDSPResampler.h"
#include "tests/dsp/resampler/ResamplerTestSignals.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
std::vector<double> convert(double source, double destination, const std::vector<double>& input)
{
    Vantor::r8b::CDSPResampler24 resampler(source, destination, static_cast<int>(input.size()));
    double* out = nullptr;
    const int produced = resampler.process(input.data(), static_cast<int>(input.size()), out);
    return std::vector<double>(out, out + produced);
}
} // namespace

// Two plug-in instances may load impulse responses at once: their converters share the
// FFT pool and the filter caches. Rates no other test uses, so the threads build the
// cached filters themselves, two threads per rate pair racing for the same entries.
TEST(ResamplerThreads, ConvertersOnSeveralThreadsShareTheCachesSafely)
{
    const double pairs[][2] = {
        { 44100.0, 47000.0 }, { 32000.0, 44100.0 }, { 22050.0, 50000.0 }, { 88200.0, 53000.0 }
    };
    const std::vector<double> input = resamplertest::noise(6000, 3);

    std::vector<std::vector<double>> results(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] { results[t] = convert(pairs[t / 2][0], pairs[t / 2][1], input); });
    for (auto& thread : threads)
        thread.join();

    for (std::size_t t = 0; t < results.size(); ++t)
    {
        ASSERT_FALSE(results[t].empty()) << t;
        EXPECT_EQ(results[t], convert(pairs[t / 2][0], pairs[t / 2][1], input)) << t;
    }
}
