// Cost per sample of each valve stage kind at 176.4 kHz (44.1 kHz oversampled four
// times), and the one-off cost of building each stage.

#include "dsp/valves/BypassedCathodeTriodeStages.h"
#include "dsp/valves/CathodeFollowerInputStages.h"
#include "dsp/valves/CathodyneStage.h"
#include "dsp/valves/TriodeStageSolvers.h"
#include "dsp/valves/UnbypassedCathodeTriodeStage.h"
#include "dsp/valves/ValveConstants.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using namespace Vantor;
using Clock = std::chrono::steady_clock;

const double rate = 176400.0;

// The stages tell these values apart by position, so a zero is a real entry that keeps the later
// ones in place.
const double fullyBypassed[] = { 309, 73000, 180000, 1800, 500000, 1e12, 2.2e-11, 2.2e-8, 0, 4.7e-6 };
const double halfBypassed[] = { 309, 46391.75, 100000, 3000, 470000, 1e12, 0, 2.2e-8, 0, 2.2e-6, 1500, 1500 };
const double unbypassed[] = { 334, 235000, 100000, 10000, 940000, 1e12, 0, 2.2e-8, 0 };
const double cathodyne[] = { 383, 10000, 1e6, 22000, 470, 22000, 100000, 1e12, 1e12, 0, 0, 0, 0 };
// Twenty values in one array, laid out as two rows of ten; plexiFollower has the same shape.
const double leadFollower[] = { 323, 470000, 100000, 820,    999999999, 1e12,  0, 0, 0, 0,
                                323, 100000, 0,      100000, 1e12,      45000, 0, 0, 0, 0 };
const double plexiFollower[] = { 229, 100000, 100000, 820,    1e7,  1e12,  0, 0, 0, 6.8e-7,
                                 229, 100000, 0,      100000, 1e12, 50000, 0, 0, 0, 1e-5 };
const double plexiFirst[] = { 225, 68000, 100000, 820, 1e6, 1e12, 0, 1e-7, 0, 3.2e-4 };
// Ten values in the layout of plexiFirst, then four extra ones for the loaded solver.
const double bassmanFirst[] = { 325, 68000, 100000, 820, 1e6, 1e12, 0, 1e-6, 0, 2.5e-4, 325, 100000, 1e6, 1e-6 };

// A row of the table main walks through: the label to print, the level to scale the pluck to, and
// the way to get a running stage.
struct Kind
{
    const char* name;
    double inputLevel; // peak volts at the stage's input
    // Constructs a stage when called and returns its per-sample function, which keeps the stage
    // alive. Nothing is built while the table itself is filled, so main can time each build on its
    // own.
    std::function<std::function<double(double)>()> build;
};

// The lambdas that capture the result are stored in std::function, which has to be able to copy
// them; a shared_ptr allows that.
template <typename Stage, typename... Args>
std::shared_ptr<Stage> make(Args&&... args)
{
    return std::make_shared<Stage>(std::forward<Args>(args)...);
}

} // namespace

int main()
{
    // Each row names the processing method as well as the stage, so solved and tabulated rows
    // compare different ways of computing a sample.
    const Kind kinds[] = {
        { "fully bypassed cathode", 2.0,
          []
          {
              auto s = make<FullyBypassedCathodeTriodeStage>(&zoelzerKorenTriodeModel, fullyBypassed, rate);
              return [s](double x) { return s->processSampleSolved(x); };
          } },
        { "half bypassed cathode", 20.0,
          []
          {
              auto s = make<HalfBypassedCathodeTriodeStage>(&zoelzerKorenTriodeModel, halfBypassed, rate);
              return [s](double x) { return s->processSampleSolved(x); };
          } },
        { "unbypassed cathode", 20.0,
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
        { "cathode follower, unbypassed", 5.0,
          []
          {
              auto s =
                  make<CathodeFollowerUnbypassedCathodeInputStage>(&zoelzerKorenTriodeModel, leadFollower, rate, true);
              return [s](double x) { return s->processSampleTabulated(x); };
          } },
        { "cathode follower, bypassed", 5.0,
          []
          {
              auto s = make<CathodeFollowerBypassedCathodeInputStage>(&zoelzerKorenTriodeModel, plexiFollower, rate);
              return [s](double x) { return s->processSampleSolved(x); };
          } },
        { "per-sample solver", 1.0,
          []
          {
              auto s = make<TriodeStageSolver>(&quadraticVantorTriodeModel, plexiFirst, rate);
              // Part of the timed build, and in effect before the first sample arrives.
              s->setLoadCompensation(true);
              return [s](double x) { return s->processSample(x); };
          } },
        { "loaded per-sample solver", 1.0,
          []
          {
              auto s = make<LoadedTriodeStageSolver>(&quadraticVantorTriodeModel, bassmanFirst, rate);
              s->setLoadCompensation(true);
              return [s](double x) { return s->processSample(x); };
          } },
    };

    // Five seconds: 5 x 176400 = 882000 samples.
    const int samples = static_cast<int>(rate) * 5;
    // One buffer serves all the kinds and is refilled for each, because the level differs from row
    // to row.
    std::vector<double> input(static_cast<size_t>(samples));

    // The column widths 30, 14, 14 and 12 are repeated in the row format below; change them
    // together.
    std::printf("%-30s %14s %14s %12s\n", "stage", "build (ms)", "ns / sample", "x realtime");
    for (const Kind& kind : kinds)
    {
        const auto built = Clock::now();
        // The stage lives as long as this variable, to the end of the loop body, so its
        // destruction falls in neither measurement.
        const auto process = kind.build();
        // The clock is read before the input is filled, which keeps the sine and exponential work
        // out of the build time.
        const double buildMs = std::chrono::duration<double, std::milli>(Clock::now() - built).count();

        // A decaying pluck of two partials, loud enough to reach the curves' bends.
        for (int i = 0; i < samples; ++i)
        {
            const double t = i / rate;
            // The weights 0.7 and 0.3 add up to 1, so the signal can't exceed inputLevel. After
            // five seconds the envelope is down to exp(-7.5), about 0.00055 of its start.
            input[static_cast<size_t>(i)] =
                kind.inputLevel * std::exp(-1.5 * t) *
                (0.7 * std::sin(2.0 * M_PI * 110.0 * t) + 0.3 * std::sin(2.0 * M_PI * 331.0 * t));
        }

        // Printing depends on this sum, so the compiler can't drop the calls. It also serves as a
        // check: a single NaN or infinite output leaves the sum non-finite.
        double sink = 0.0;
        const auto started = Clock::now();
        // There is no warm-up: the stage starts as built and meets the loudest part of the pluck
        // first.
        for (double x : input)
            sink += process(x);
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        const double nsPerSample = seconds * 1e9 / samples;

        // The last figure is one second divided by the time taken to process a second of audio. At
        // 100 ns per sample that is 1e9 / (100 x 176400), about 57 times real time.
        std::printf("%-30s %14.2f %14.1f %12.0f%s\n", kind.name, buildMs, nsPerSample, 1e9 / (nsPerSample * rate),
                    std::isfinite(sink) ? "" : "  (non-finite output!)");
    }
    return 0;
}
