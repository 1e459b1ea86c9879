#include "dsp/effects/PitchAccumulator.h"
#include "foundation/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

using Vantor::PitchDetector;

namespace
{

std::vector<double> sine(double period, int n, double phase = 0.3)
{
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = std::sin(2.0 * Vantor::pi<double> * i / period + phase);
    return x;
}

// Windows made with exact arithmetic only, the same bits on every machine.
struct Lcg
{
    uint32_t state;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

std::vector<double> triangleWave(double period, int n, double phase)
{
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        double p = (i + phase * period) / period;
        p -= static_cast<double>(static_cast<long long>(p));
        x[static_cast<size_t>(i)] = p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    }
    return x;
}

// A noise burst in a line of one period, fed back through a two-point average.
std::vector<double> pluckedLine(int period, int n, uint32_t seed)
{
    Lcg random{ seed };
    std::vector<double> line(static_cast<size_t>(period)), x(static_cast<size_t>(n));
    for (double& v : line)
        v = random.next();
    for (size_t i = 0, at = 0; i < x.size(); ++i)
    {
        const size_t next = at + 1 == line.size() ? 0 : at + 1;
        x[i] = line[at];
        line[at] = 0.498 * (line[at] + line[next]);
        at = next;
    }
    return x;
}

std::vector<double> noise(int n, uint32_t seed)
{
    Lcg random{ seed };
    std::vector<double> x(static_cast<size_t>(n));
    for (double& v : x)
        v = random.next();
    return x;
}

// A weak fundamental under a strong octave.
std::vector<double> octave(int n)
{
    auto x = triangleWave(250.0, n, 0.3);
    const auto fundamental = triangleWave(500.0, n, 0.1);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += 0.3 * fundamental[i];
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
        ramp[i] = static_cast<double>(i);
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

// Oldest first, whatever the pushes' sizes and however often the storage wraps; a clear empties it.
TEST(SlidingWindow, HoldsTheLastSamplesOldestFirst)
{
    Vantor::SlidingWindow<double> window(4);
    const auto contents = [&window] { return std::vector<double>(window.getData(), window.getData() + 4); };
    const double start[] = { 1, 2, 3, 4 };
    window.pushSamples(start, 4);
    window.push(5);
    EXPECT_EQ(contents(), (std::vector<double>{ 2, 3, 4, 5 }));
    const double more[] = { 6, 7, 8 };
    window.pushSamples(more, 3);
    EXPECT_EQ(contents(), (std::vector<double>{ 5, 6, 7, 8 }));
    for (int i = 9; i <= 19; ++i)
        window.push(i);
    EXPECT_EQ(contents(), (std::vector<double>{ 16, 17, 18, 19 }));
    window.clear();
    EXPECT_EQ(contents(), (std::vector<double>(4, 0.0)));
    window.pushSamples(start, 2);
    EXPECT_EQ(contents(), (std::vector<double>{ 0, 0, 1, 2 }));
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
        x[static_cast<size_t>(i)] = 0.35 * std::sin(2.0 * Vantor::pi<double> * i / 500.0) +
                                    std::sin(2.0 * Vantor::pi<double> * i / 250.0 + 1.0) +
                                    0.3 * std::sin(2.0 * Vantor::pi<double> * i / (500.0 / 3.0) + 2.0);
    const auto result = detector.detect(x.data(), 2);
    EXPECT_NEAR(1.0 / result.frequency, 500.0, 0.5);
}

// The whole detection's results for these windows when it ran in one call (3b0d030); in steps of
// any size the detection must give the same bits, never running far past the work asked for.
TEST(PitchDetector, GivesTheRecordedResultsWholeOrInSteps)
{
    const std::vector<double> windows[] = { std::vector<double>(4096, 0.0),
                                            triangleWave(400.0, 4096, 0.1),
                                            triangleWave(137.25, 4096, 0.1),
                                            pluckedLine(535, 4096, 1),
                                            pluckedLine(97, 4096, 2),
                                            noise(4096, 3),
                                            octave(4096),
                                            std::vector<double>(4096, 0.5) };
    // Per window, per method 0 to 3: frequency, confidence.
    const double recorded[][4][2] = {
        { { 0x1p-11, 0 }, { 0x1p-11, 0 }, { 0x1p-11, 0 }, { 0x1p+0, 0 } },
        { { 0x1.47ae0d3796616p-9, 0x1p+0 },
          { 0x1.47ae0d3796616p-9, 0x1p+0 },
          { 0x1.47ae0d3796616p-9, 0x1p+0 },
          { 0x1.47ae144b504b7p-9, 0x1p+0 } },
        { { 0x1.5b4492692f343p-11, 0x1.ffffd230042eep-1 },
          { 0x1.5b4492692f343p-11, 0x1.ffffd230042eep-1 },
          { 0x1.dd7f12f91c33bp-8, 0x1.ffffd864fcbefp-1 },
          { 0x1.dd7f2b54909bap-8, 0x1.ffff8e0744473p-1 } },
        { { 0x1.ea72669aea22cp-10, 0x1.ca336e574ac77p-1 },
          { 0x1.ea7256a0d15p-11, 0x1.c0b6d91879bf7p-1 },
          { 0x1.ea72669aea22cp-10, 0x1.ca336e574ac77p-1 },
          { 0x1.ea726c3a67216p-10, 0x1.cba30447615d6p-1 } },
        { { 0x1.53855c85c404ap-7, 0x1.ea54424ce5e8bp-1 },
          { 0x1.538ce8c14a71ep-8, 0x1.e930c07a4739ap-1 },
          { 0x1.53855c85c404ap-7, 0x1.ea54424ce5e8bp-1 },
          { 0x1.53857013b573cp-7, 0x1.e9d8387c3be36p-1 } },
        { { 0x1.6992d196de2c7p-10, 0x1.1314586f9efa8p-4 },
          { 0x1.6992d196de2c7p-10, 0x1.1314586f9efa8p-4 },
          { 0x1.6992d196de2c7p-10, 0x1.1314586f9efa8p-4 },
          { 0x1.6993107b915b3p-10, 0x1.13e0b8315a598p-4 } },
        { { 0x1.0624db22e5118p-11, 0x1p+0 },
          { 0x1.0624db22e5118p-11, 0x1p+0 },
          { 0x1.0624d8689086ep-9, 0x1p+0 },
          { 0x1.0624dd06de12bp-9, 0x1p+0 } },
        // No peak: the fit at half the window reaches the autocorrelation's last lag searched.
        { { 0x1.ffe001ffe002p-12, 0x1p+0 },
          { 0x1.ffe001ffe002p-12, 0x1p+0 },
          { 0x1.ffe001ffe002p-12, 0x1p+0 },
          { 0x1.2493ba1227d76p-3, 0x1p+0 } },
    };
    // No item of any step costs this much.
    constexpr int64_t mostPerItem = 64;
    PitchDetector<double> detector(4096);
    for (size_t w = 0; w < std::size(windows); ++w)
        for (int method = 0; method < 4; ++method)
        {
            const auto whole = detector.detect(windows[w].data(), method);
            EXPECT_EQ(whole.frequency, recorded[w][method][0]) << "window " << w << ", method " << method;
            EXPECT_EQ(whole.confidence, recorded[w][method][1]) << "window " << w << ", method " << method;
            for (const int64_t share : { 1, 97, 30000 })
            {
                detector.begin(windows[w].data(), method);
                for (int64_t asked = share; detector.isBusy(); asked += share)
                {
                    ASSERT_LE(asked, detector.getMostWork() + share);
                    detector.advanceTo(asked);
                    ASSERT_LT(detector.getWorkDone(), asked + mostPerItem) << share;
                }
                EXPECT_EQ(detector.getResult().frequency, whole.frequency) << "window " << w << ", share " << share;
                EXPECT_EQ(detector.getResult().confidence, whole.confidence) << "window " << w << ", share " << share;
            }
        }
}

// Each detection is spread over the hop after its window, its result there by the hop's end.
TEST(PitchAccumulator, PublishesEachDetectionWithinTheHopAfterItsWindow)
{
    PitchDetector<double> reference(4096);
    const auto x = pluckedLine(301, 4096 + 2048, 4);
    Vantor::PitchAccumulator<double> accumulator(4096, 1024, 2);
    accumulator.process(x.data(), 4096);
    accumulator.process(x.data() + 4096, 512);
    EXPECT_EQ(accumulator.getResult(), 0.0);
    accumulator.process(x.data() + 4608, 512);
    EXPECT_EQ(accumulator.getResult(), reference.detect(x.data(), 2).frequency);
    accumulator.process(x.data() + 5120, 1024);
    EXPECT_EQ(accumulator.getResult(), reference.detect(x.data() + 1024, 2).frequency);
}

TEST(PitchAccumulator, KeepsTheLastFrequencyUntilAReset)
{
    Vantor::PitchAccumulator<double> accumulator(4096, 1024, 2);
    EXPECT_EQ(accumulator.getResult(), 0.0);
    const auto x = sine(400.0, 4096 + 2048);
    accumulator.process(x.data(), 4096 + 1024);
    EXPECT_NEAR(accumulator.getResult(), 1.0 / 400.0, 1e-6);
    // The detection under way goes with the reset.
    accumulator.reset();
    EXPECT_EQ(accumulator.getResult(), 0.0);
    accumulator.process(x.data() + 5120, 1024);
    EXPECT_EQ(accumulator.getResult(), 0.0);
}
