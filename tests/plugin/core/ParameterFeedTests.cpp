#include "plugin/core/ParameterFeed.h"
#include "tests/plugin/core/ProcessorTestUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

using namespace ProcessorParameters;

namespace
{
// A noise gate that, given its first value, runs a hook: another thread arriving while this
// one feeds the units.
class InterruptingUnit : public RecordingUnit
{
public:
    using RecordingUnit::RecordingUnit;

    bool setParameterValue(int index, float value) override
    {
        const bool changed = RecordingUnit::setParameterValue(index, value);
        if (auto interruption = std::exchange(hook, nullptr))
            interruption();
        return changed;
    }

    std::function<void()> hook;
};

struct InterruptedFeed
{
    RecordingRig rig;
    InterruptingUnit gate{ "gateA", 4, rig.log };
    ParameterApplier applier{ handles() };
    ParameterFeed feed{ applier };
    Vantor::Program program = createPrototypeProgram();

    ProcessorUnitHandles handles()
    {
        ProcessorUnitHandles h = rig.handles();
        h.noiseGates[0] = UnitHandle::of(gate);
        return h;
    }

    float gateValue(int index) { return gate.getParameterValue(applier.getNoiseGateBindings().getUnitIndex(index)); }
    float delayValue(int index) { return rig.delay1.getParameterValue(applier.getDelayBindings().getUnitIndex(index)); }
    float tunerValue(int index) { return rig.tuner.getParameterValue(applier.getTunerBindings().getUnitIndex(index)); }
};
} // namespace

// A value that arrives while another thread feeds the units is neither applied beside it nor lost:
// the feeding thread applies it once it is through, the newest value of a parameter last. Cases: a
// parameter before the one being applied, one after it, and the same one again.
TEST(ParameterFeed, ValuesArrivingWhileAnotherThreadFeedsAreAppliedByIt)
{
    const struct
    {
        int index;
        float value;
        float (*applied)(InterruptedFeed&);
    } arrivals[] = {
        { inputLevel, 0.3f, [](InterruptedFeed& f) { return f.applier.getInputGain() / 2.0f; } },
        { delayTime, 0.3f, [](InterruptedFeed& f) { return f.delayValue(delayTime); } },
        { noiseGateThreshold, 0.9f, [](InterruptedFeed& f) { return f.gateValue(noiseGateThreshold); } },
    };
    for (const auto& arrival : arrivals)
    {
        SCOPED_TRACE(arrival.index);
        InterruptedFeed f;
        float inside = -1.0f;
        f.gate.hook = [&]
        {
            f.feed.apply(arrival.index, arrival.value, f.program);
            inside = arrival.applied(f);
        };
        f.feed.apply(noiseGateThreshold, 0.6f, f.program);
        EXPECT_NE(inside, arrival.value);
        EXPECT_EQ(arrival.applied(f), arrival.value);
    }
}

// The block start's switches wait while another thread feeds the units, and come with a later block.
TEST(ParameterFeed, SwitchesWaitWhileAnotherThreadFeeds)
{
    InterruptedFeed f;
    f.feed.apply(tunerStatus, 1.0f, f.program);
    float tunerInside = -1.0f;
    f.gate.hook = [&]
    {
        f.feed.runPendingSwitches(f.program);
        tunerInside = f.tunerValue(tunerStatus);
    };
    f.feed.apply(noiseGateThreshold, 0.6f, f.program);
    EXPECT_EQ(tunerInside, 0.0f);
    f.feed.runPendingSwitches(f.program);
    EXPECT_EQ(f.tunerValue(tunerStatus), 1.0f);
}

// A delay switched on while another thread feeds the units is judged against the program as it was
// when the change arrived (off), not as the processor has stored it by the time the feed is free.
TEST(ParameterFeed, AStatusIsJudgedAgainstTheProgramItArrivedAt)
{
    InterruptedFeed f;
    f.program.setParameterValue(delayStatus, 0.0f);
    f.gate.hook = [&]
    {
        f.feed.apply(delayStatus, 1.0f, f.program);
        f.program.setParameterValue(delayStatus, 1.0f);
    };
    f.feed.apply(noiseGateThreshold, 0.6f, f.program);
    f.rig.take();
    f.feed.runPendingSwitches(f.program);
    const UnitLog events = f.rig.take();
    for (const char* reset : { "delay1 reset", "delay2 reset", "delay3 reset" })
        EXPECT_NE(std::find(events.begin(), events.end(), reset), events.end()) << reset;
}
