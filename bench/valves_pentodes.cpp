// Cost per sample of the diode clipper and the push-pull power stage at 176.4 kHz
// (44.1 kHz oversampled four times), and the one-off cost of building the power stage
// and of tabulating its curves.

#include "dsp/valves/DiodeClipperStage.h"
#include "dsp/valves/PushPullCurveCache.h"
#include "dsp/valves/PushPullPentodeStages.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using namespace Vantor;
using Clock = std::chrono::steady_clock;

const double rate = 176400.0;
const double pi = 3.141592653589793;

// Two identical runs of eleven values, one for each half of the pair.
const double highGainPowerStage[] = { 525, 510, 4700, 1500, 2200, 1, 1e50, 1e50, 0, 0, 0,
                                      525, 510, 4700, 1500, 2200, 1, 1e50, 1e50, 0, 0, 0 };
const double bassPowerStage[] = { 463, 460, 47000, 22, 2200, 1, 1e50, 1e50, 0, 0, 0,
                                  463, 460, 47000, 22, 2200, 1, 1e50, 1e50, 0, 0, 0 };

constexpr double diodeRecord[] = { 2.228224e-8, 17.691988579516337, 1.92e-7 };
// Lives for the whole program, since each clipper is constructed with a pointer to it.
const ShockleyAntiparallelDiodesCurrentModel diodes(diodeRecord);

// Reads the clock when called, so whatever stands between the start point and this call is
// counted.
double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A decaying pluck of two partials at the given peak level.
std::vector<double> pluck(double level, int samples)
{
    std::vector<double> input(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
    {
        const double t = i / rate;
        // The two partials' weights sum to 1, so level is an upper bound on the peak.
        input[static_cast<size_t>(i)] =
            level * std::exp(-1.5 * t) * (0.7 * std::sin(2.0 * pi * 110.0 * t) + 0.3 * std::sin(2.0 * pi * 331.0 * t));
    }
    return input;
}

// Taking the callable as a template parameter lets the compiler inline it, so no std::function
// call is added to the time per sample.
template <typename Process>
void reportPerSample(const char* name, double level, Process&& process)
{
    // Made before the clock starts, 882000 samples for five seconds.
    const auto input = pluck(level, static_cast<int>(rate) * 5);

    double sink = 0.0;
    const auto started = Clock::now();
    for (double x : input)
        sink += process(x);
    // Milliseconds times 1e6 are nanoseconds: 88.2 ms over 882000 samples gives 100 ns per sample.
    const double nsPerSample = millisecondsSince(started) * 1e6 / static_cast<double>(input.size());

    // Values above 1 in the last column mean faster than real time; 100 ns per sample prints as
    // 57. The sum is tested here so that a NaN or infinity anywhere in the run marks the row.
    std::printf("%-36s %12.1f %12.0f%s\n", name, nsPerSample, 1e9 / (nsPerSample * rate),
                std::isfinite(sink) ? "" : "  (non-finite output!)");
}

} // namespace

int main()
{
    std::printf("%-36s %12s\n", "build", "ms");
    {
        auto started = Clock::now();
        // Must be the first use of highGainPowerStage in the process, or the curves would already
        // be there. The temporary stage is destroyed at the end of this statement, so its
        // destruction is included in the time.
        installTabulatedPushPullCurves(*std::make_unique<ParametricPushPullPentodeCoupledStages>(
            highGainPowerStage, 1, -45.0, -1.06, rate, false));
        std::printf("%-36s %12.1f\n", "power stage, first of its circuit", millisecondsSince(started));

        started = Clock::now();
        // Same record and arguments as before, so the difference between the two rows is mainly
        // the tabulating. This stage is still alive when the clock is read, so its destruction is
        // not counted.
        auto cached =
            std::make_unique<ParametricPushPullPentodeCoupledStages>(highGainPowerStage, 1, -45.0, -1.06, rate, false);
        installTabulatedPushPullCurves(*cached);
        std::printf("%-36s %12.1f\n", "power stage, curves shared", millisecondsSince(started));

        started = Clock::now();
        // A different record, and true as the last argument: here the constructor is the whole of
        // the measured work, with no install call after it.
        ParametricPushPullPentodeCoupledStages tabulating(bassPowerStage, 1, -45.0, -1.06, rate, true);
        std::printf("%-36s %12.1f\n", "power stage, all 7 types tabulated", millisecondsSince(started));
    }

    std::printf("\n%-36s %12s %12s\n", "per sample", "ns / sample", "x realtime");

    for (int kind : { 0, 1 })
    {
        // A new clipper for each diode pair kind, but both levels run through the same one, so the
        // 2 V run starts from the state the 0.1 V run left behind.
        DiodeClipperStage clipper(&diodes, 51000.0, 4700.0, 4.7e-8, 5.1e-11, rate);
        clipper.setDiodePairKind(kind);
        reportPerSample(kind == 0 ? "diode clipper, symmetric, 0.1 V" : "diode clipper, asymmetric, 0.1 V", 0.1,
                        [&](double x) { return clipper.processSample(x); });
        reportPerSample(kind == 0 ? "diode clipper, symmetric, 2 V" : "diode clipper, asymmetric, 2 V", 2.0,
                        [&](double x) { return clipper.processSample(x); });
    }

    ParametricPushPullPentodeCoupledStages power(highGainPowerStage, 1, -45.0, -1.06, rate, false);
    // Installed once, outside the per-sample timing, for the three runs below.
    installTabulatedPushPullCurves(power);
    // The bound has to match the three entries of names, which type indexes directly.
    for (int type = 0; type < 3; ++type)
    {
        // Switches the existing stage over instead of building another, so its state carries on
        // from the previous type's run.
        power.setTubeType(type);
        const char* names[] = { "push-pull power stage, type 0", "push-pull power stage, type 1",
                                "push-pull power stage, type 2" };
        reportPerSample(names[type], 60.0, [&](double x) { return power.processSample(x); });
    }
    return 0;
}
