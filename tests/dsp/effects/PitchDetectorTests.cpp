#include "dsp/effects/PitchAccumulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Vantor::PitchDetector;

namespace
{
constexpr double pi = 3.14159265358979323846;

std::vector<double> sine(double period, int n, double phase = 0.3)
{
    std::vector<double> x((size_t)n);
    for (int i = 0; i < n; ++i)
        x[(size_t)i] = std::sin(2.0 * pi * i / period + phase);
    return x;
}

// Counts the windows it is given and remembers the newest sample of each.
class CountingAccumulator : public Vantor::BufferedAccumulator<double>
{
public:
    using BufferedAccumulator::BufferedAccumulator;
    std::vector<double> newest;

protected:
    void processWindow(const double* samples, int n) override { newest.push_back(samples[n - 1]); }
};
} // namespace

TEST(BufferedAccumulator, AnalysesTheFirstWindowAfterNSamplesThenEveryHop)
{
    CountingAccumulator accumulator(4096, 1024);
    std::vector<double> ramp(6000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (double)i;
    accumulator.process(ramp.data(), 5000);
    EXPECT_EQ(accumulator.newest, (std::vector<double>{ 4095.0 }));
    EXPECT_EQ(accumulator.getFill(), 3976);
    accumulator.process(ramp.data() + 5000, 119);
    EXPECT_EQ(accumulator.newest.size(), 1u);
    accumulator.process(ramp.data() + 5119, 1);
    EXPECT_EQ(accumulator.newest.back(), 5119.0);

    // Three analyses cover 6144 samples; a reset starts over.
    accumulator.process(ramp.data(), 1024);
    EXPECT_EQ(accumulator.samplesAnalysed(), 6144);
    accumulator.reset();
    EXPECT_EQ(accumulator.samplesAnalysed(), 0);
    accumulator.process(ramp.data(), 4095);
    EXPECT_EQ(accumulator.getWindowCount(), 0);
}

TEST(SlidingWindow, PushMovesTheContentsTowardsTheStart)
{
    Vantor::SlidingWindow<double> window(4);
    const double start[] = { 1, 2, 3, 4 };
    window.pushSamples(start, 4);
    window.push(5);
    EXPECT_EQ(std::vector<double>(window.getData(), window.getData() + 4), (std::vector<double>{ 2, 3, 4, 5 }));
}

TEST(PitchDetector, SilenceGivesHalfTheWindowAndNoConfidence)
{
    PitchDetector<double> detector(4096);
    const std::vector<double> silence(4096, 0.0);
    for (const int method : { 0, 1, 2 })
    {
        const auto result = detector.detect(silence.data(), method);
        EXPECT_EQ(result.frequency, 1.0 / 2048.0) << method;
        EXPECT_EQ(result.confidence, 0.0) << method;
    }
}

TEST(PitchDetector, FindsTheRefinedPeriodOfASine)
{
    // Methods 0 and 1 take the best of the near-equal peaks of a pure sine, which may be a
    // multiple of its period; the tuner's method 2 and method 3 take the first.
    PitchDetector<double> detector(4096);
    const struct
    {
        double period;
        int method;
    } cases[] = { { 400.0, 2 },  { 33.7, 2 },  { 1070.4, 2 }, { 1999.3, 2 }, { 400.0, 3 },
                  { 137.25, 3 }, { 400.0, 0 }, { 400.0, 1 },  { 157.3, 0 } };
    for (const auto& c : cases)
    {
        const auto window = sine(c.period, 4096);
        const auto result = detector.detect(window.data(), c.method);
        const double period = 1.0 / result.frequency;
        const double multiple = c.method < 2 ? std::round(period / c.period) : 1.0;
        EXPECT_NEAR(period, multiple * c.period, c.period * 1e-4) << c.period << " method " << c.method;
        EXPECT_GT(result.confidence, 0.99) << c.period << " method " << c.method;
        EXPECT_LE(result.confidence, 1.0);
    }
}

TEST(PitchDetector, TheTunersMethodPrefersTheFundamentalToItsMultiples)
{
    // A strong second harmonic and a weak fundamental: the autocorrelation peaks at both the
    // half period and the period, and the period must win.
    PitchDetector<double> detector(4096);
    std::vector<double> x(4096);
    for (int i = 0; i < 4096; ++i)
        x[(size_t)i] = 0.35 * std::sin(2.0 * pi * i / 500.0) + std::sin(2.0 * pi * i / 250.0 + 1.0) +
                       0.3 * std::sin(2.0 * pi * i / (500.0 / 3.0) + 2.0);
    const auto result = detector.detect(x.data(), 2);
    EXPECT_NEAR(1.0 / result.frequency, 500.0, 0.5);
}

TEST(PitchAccumulator, KeepsTheLastFrequencyUntilAReset)
{
    Vantor::PitchAccumulator<double> accumulator(4096, 1024, 2);
    EXPECT_EQ(accumulator.getResult(), 0.0);
    const auto x = sine(400.0, 4096);
    accumulator.process(x.data(), 4096);
    EXPECT_NEAR(accumulator.getResult(), 1.0 / 400.0, 1e-6);
    accumulator.reset();
    EXPECT_EQ(accumulator.getResult(), 0.0);
}
