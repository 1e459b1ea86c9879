/*
 * Checks how parameter values and metadata become calls on the audio units. Recording units write
 * each call down as text, so a test can compare what reached them and in which order; the amp and
 * cabinet lock test runs on the real units instead. Three moments are kept apart: what
 * applyParameter does at once, the switches that wait for runPendingSwitches, and the cabinet
 * loading that waits for runDeferredWork. The program passed along matters too, since the status
 * it already holds decides whether a section counts as being switched on.
 */
#include "tests/plugin/core/ProcessorTestUnits.h"

#include "plugin/core/ParameterApplier.h"
#include "plugin/core/ProcessorParameters.h"
#include "plugin/core/ProcessorUnits.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ProcessorParameters;

namespace
{
using State = Vantor::AudioProcessor::ProcessingState;
using Events = std::vector<std::string>;

struct ApplierFixture : ::testing::Test
{
    // Declared before the applier, which is built from this rig's handles: members are constructed
    // in the order of their declaration.
    RecordingRig rig;
    ParameterApplier applier{ rig.handles() };
    Vantor::Program program = ProcessorParameters::createPrototypeProgram();

    // What the processor does for one change: apply, then store in the program; and at the start
    // of the next audio block, the switches.
    Events change(int index, float value)
    {
        // Empties the log first, so that the events returned belong to this change alone.
        rig.take();
        // While this runs the program still holds the old value, which is how a status going from
        // 0 to 1 can be told from one that was on already. In applyProgram the program holds the
        // new values beforehand, so nothing looks newly switched on.
        applier.applyParameter(index, value, program);
        program.setParameterValue(index, value);
        applier.runPendingSwitches();
        return rig.take();
    }

    // What the processor does for a whole program: every value in index order, the program already
    // holding them; then the next block start.
    Events applyProgram()
    {
        rig.take();
        for (int i = 0; i < ProcessorParameters::count; ++i)
            applier.applyParameter(i, program.getParameterValue(i), program);
        applier.runPendingSwitches();
        return rig.take();
    }

    // The delays' own states, as the position and status leave them. The stomps switch does not
    // show here but in the effective states.
    std::vector<int> delayStates() const
    {
        return { rig.delay1.getProcessingState(), rig.delay2.getProcessingState(), rig.delay3.getProcessingState() };
    }
};
} // namespace

TEST_F(ApplierFixture, BoundParametersReachEveryUnitOfTheirKindInOrder)
{
    // The parameter's index in the program differs from its index within the unit: program index
    // 10 arrives as parameter 6 of each delay. The last row expects that no unit is called at all.
    const struct
    {
        int index;
        Events events;
    } cases[] = {
        { 1, { "tuner set 0 0.7" } },
        { 3, { "gateA set 1 0.7", "gateB set 1 0.7" } },
        { 10, { "delay1 set 6 0.7", "delay2 set 6 0.7", "delay3 set 6 0.7" } },
        { 15, { "reverb1 set 9 0.7", "reverb2 set 9 0.7", "reverb3 set 9 0.7" } },
        { 24, { "ampA set 7 0.7", "ampB set 7 0.7" } },
        { 72, { "cabA set 2 0.7", "cabB set 2 0.7" } },
        { 70, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(change(c.index, 0.7f), c.events) << "index " << c.index;
}

TEST_F(ApplierFixture, GainsAreTwiceTheirLevels)
{
    // The output gets half the level, so its gain equals the level itself: 0.5 gives an input gain
    // of 1 and an output gain of 0.5. Doubling a float is exact here, hence the plain comparison.
    for (const float level : { 0.0f, 0.5f, 1.0f })
    {
        change(ProcessorParameters::inputLevel, level);
        change(ProcessorParameters::outputLevel, level / 2);
        EXPECT_EQ(applier.getInputGain(), 2 * level);
        EXPECT_EQ(applier.getOutputGain(), level);
    }
}

// A level that is not a number silences rather than reaching the gain ramps, which would never
// settle on it.
TEST_F(ApplierFixture, LevelsThatAreNotNumbersGiveSilence)
{
    for (const float level : { std::nanf(""), INFINITY, -INFINITY })
    {
        // Both gains stand at 1 before the bad level arrives, so the 0 found afterwards must come
        // from that level and is no leftover.
        change(ProcessorParameters::inputLevel, 0.5f);
        change(ProcessorParameters::outputLevel, 0.5f);
        change(ProcessorParameters::inputLevel, level);
        change(ProcessorParameters::outputLevel, level);
        EXPECT_EQ(applier.getInputGain(), 0.0f) << level;
        EXPECT_EQ(applier.getOutputGain(), 0.0f) << level;
    }
}

TEST_F(ApplierFixture, SwitchingTheDelayOnActivatesTheInstancesAtItsPositionAndResetsThem)
{
    // Index 5 is the delay's status and 11 its position. The status goes off first, so that the
    // next change is a real switch from off to on.
    change(5, 0.0f);
    change(11, 0.3f);

    // At position 0.3 the first two instances run and the third does not, so they get 1, 1 and 0.
    // All three are reset, the idle one too, and only after every status is set.
    EXPECT_EQ(change(5, 1.0f), (Events{ "delay1 set 0 1", "delay2 set 0 1", "delay3 set 0 0", "delay1 reset",
                                        "delay2 reset", "delay3 reset" }));
    EXPECT_EQ(delayStates(), (std::vector<int>{ State::Active, State::Active, State::Bypassed }));
    EXPECT_FALSE(applier.hasDeferredWork());

    // Already on: nothing at all.
    EXPECT_EQ(change(5, 0.8f), Events{});

    // Off switches all three off.
    EXPECT_EQ(change(5, 0.2f), (Events{ "delay1 set 0 0.2", "delay2 set 0 0.2", "delay3 set 0 0.2" }));
}

namespace
{
// Every unit's effective state, tuner first, in the rig's order.
std::vector<int> effectiveStates(RecordingRig& rig)
{
    // Effective states are asked for because a unit can be silenced from outside while its own
    // status stays as it was; such a change sends no event and would be missed in the log.
    std::vector<int> states;
    for (Vantor::AudioProcessor* unit : std::initializer_list<Vantor::AudioProcessor*>{
             &rig.tuner, &rig.gateA, &rig.gateB, &rig.delay1, &rig.delay2, &rig.delay3, &rig.reverb1, &rig.reverb2,
             &rig.reverb3, &rig.cabA, &rig.cabB })
        states.push_back(unit->getEffectiveProcessingState());
    return states;
}
} // namespace

TEST(ParameterApplierSwitches, ReachTheUnitsOnlyAtTheNextBlockStartWithTheirLatestValues)
{
    // Delay and reverb off, so that switching them on reaches the units.
    Vantor::Program program = ProcessorParameters::createPrototypeProgram();
    program.setParameterValue(delayStatus, 0.0f);
    program.setParameterValue(reverbStatus, 0.0f);
    for (const int index : { tunerStatus, noiseGateStatus, stompsStatus, delayStatus, delayPosition, reverbStatus,
                             reverbPosition, cabStatus })
    {
        SCOPED_TRACE(::testing::Message() << "index " << index);
        // Two equal rigs: one gets three values before its block start, the other only the last of
        // them. Both must end up the same, which shows that the earlier values leave no trace.
        RecordingRig changed, direct;
        ParameterApplier changedApplier{ changed.handles() }, directApplier{ direct.handles() };
        const std::vector<int> before = effectiveStates(changed);
        for (const float value : { 1.0f, 0.0f, 0.6f })
            changedApplier.applyParameter(index, value, program);
        // Neither the log nor the states may move before the block start, whichever way the switch
        // works.
        EXPECT_EQ(changed.take(), Events{});
        EXPECT_EQ(effectiveStates(changed), before);

        changedApplier.runPendingSwitches();
        directApplier.applyParameter(index, 0.6f, program);
        directApplier.runPendingSwitches();
        const Events applied = changed.take();
        // Keeps the comparison below from passing on two rigs where nothing happened. Either sign
        // is enough, since a position changes states without sending an event.
        EXPECT_TRUE(!applied.empty() || effectiveStates(changed) != before) << "nothing reached the units";
        EXPECT_EQ(applied, direct.take());
        EXPECT_EQ(effectiveStates(changed), effectiveStates(direct));

        // The pending switches are used up by the first run, so a second block start must not send
        // them again.
        changedApplier.runPendingSwitches();
        EXPECT_EQ(changed.take(), Events{}) << "once";
    }

    // Other parameters reach their units at once.
    RecordingRig rig;
    ParameterApplier applier{ rig.handles() };
    // No runPendingSwitches follows, yet both gates must have the value already.
    applier.applyParameter(noiseGateThreshold, 0.3f, program);
    EXPECT_EQ(rig.take(), (Events{ "gateA set 1 0.3", "gateB set 1 0.3" }));
}

TEST_F(ApplierFixture, SwitchingTheReverbOnAfterTheAmpActivatesOnlyTheLateInstance)
{
    // Index 12 is the reverb's status and 16 its position; 0.6 lies on the side of the third
    // instance. The status of 0.9 reaches the units as a plain 1 or 0, not as the value given.
    change(12, 0.0f);
    change(16, 0.6f);
    EXPECT_EQ(change(12, 0.9f), (Events{ "reverb1 set 0 0", "reverb2 set 0 0", "reverb3 set 0 1", "reverb1 reset",
                                         "reverb2 reset", "reverb3 reset" }));
}

TEST_F(ApplierFixture, PositionsChooseTheRunningInstanceWithoutTouchingStatus)
{
    const struct
    {
        int status, position;
        float statusValue, positionValue;
        std::vector<int> states;
    } cases[] = {
        { 5, 11, 1.0f, 0.7f, { State::Bypassed, State::Bypassed, State::Active } },
        { 5, 11, 1.0f, 0.2f, { State::Active, State::Active, State::Bypassed } },
        { 5, 11, 0.0f, 0.2f, { State::Bypassed, State::Bypassed, State::Bypassed } },
        { 12, 16, 1.0f, 0.7f, { State::Bypassed, State::Bypassed, State::Active } },
        { 12, 16, 0.4f, 0.7f, { State::Bypassed, State::Bypassed, State::Bypassed } },
    };
    // The rows share one rig and program, so each starts from what the row before left. The second
    // row, for instance, moves a running delay from the third instance to the first two.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "status " << c.statusValue << " position " << c.positionValue);
        change(c.status, c.statusValue);
        // No event may appear: a position changes the instances' processing states and leaves
        // their status parameters as they are.
        EXPECT_EQ(change(c.position, c.positionValue), Events{});
        RecordingUnit* group[3] = { &rig.delay1, &rig.delay2, &rig.delay3 };
        if (c.status == 12)
            group[0] = &rig.reverb1, group[1] = &rig.reverb2, group[2] = &rig.reverb3;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(group[i]->getProcessingState(), c.states[i]) << i;
    }
}

// A whole program already holds its own "Status": one whose section is on leaves the units' own
// statuses alone and resets nothing, whatever the program before it played, and its position alone
// picks the running instance.
TEST_F(ApplierFixture, ApplyingAProgramWhoseSectionIsOnLeavesTheStatusesAndRunsTheInstanceOfItsPosition)
{
    // Both sections follow the same rules, so one body covers them. The tag is also the start of
    // the unit names in the log, as "delay" is of "delay1".
    const struct
    {
        const char* tag;
        int status, position;
        RecordingUnit* group[3];
    } sections[] = {
        { "delay", delayStatus, delayPosition, { &rig.delay1, &rig.delay2, &rig.delay3 } },
        { "reverb", reverbStatus, reverbPosition, { &rig.reverb1, &rig.reverb2, &rig.reverb3 } },
    };
    for (const auto& section : sections)
    {
        SCOPED_TRACE(section.tag);
        // One earlier program has the section off and the other has it on; the result must not
        // depend on which was played.
        for (const float previousStatus : { 0.2f, 1.0f })
        {
            SCOPED_TRACE(::testing::Message() << "after a program with status " << previousStatus);
            program.setParameterValue(section.status, previousStatus);
            program.setParameterValue(section.position, 0.1f);
            applyProgram();
            // Parameter 0 of each unit is its status. The values left by the earlier program are
            // kept, to be compared after the next one is applied.
            float statuses[3];
            for (int i = 0; i < 3; ++i)
                statuses[i] = section.group[i]->getParameterValue(0);

            program.setParameterValue(section.status, 1.0f);
            program.setParameterValue(section.position, 0.8f);
            // A whole program sends events for other units and parameters as well, so only those
            // whose text begins with the section's tag are looked at.
            for (const std::string& event : applyProgram())
                if (event.rfind(section.tag, 0) == 0)
                {
                    EXPECT_EQ(event.find(" set 0 "), std::string::npos) << event;
                    EXPECT_EQ(event.find(" reset"), std::string::npos) << event;
                }
            for (int i = 0; i < 3; ++i)
            {
                // Position 0.8 runs the third instance alone, although the status parameters still
                // hold what they had at position 0.1.
                EXPECT_EQ(section.group[i]->getParameterValue(0), statuses[i]) << i;
                EXPECT_EQ(section.group[i]->getProcessingState(), i < 2 ? State::Bypassed : State::Active) << i;
            }
        }
    }
}

TEST_F(ApplierFixture, StompsSwitchOverridesDelaysReverbsAndOverdrivesAndRestoresThem)
{
    change(5, 1.0f);
    change(11, 0.8f);

    // Only the amps get a call. The delays and reverbs are silenced through their effective
    // states, so their own settings survive and can come back below.
    EXPECT_EQ(change(4, 0.0f), (Events{ "ampA overdrives off", "ampB overdrives off" }));
    for (Vantor::AudioProcessor* unit : std::initializer_list<Vantor::AudioProcessor*>{
             &rig.delay1, &rig.delay2, &rig.delay3, &rig.reverb1, &rig.reverb2, &rig.reverb3 })
        EXPECT_EQ(unit->getEffectiveProcessingState(), State::Bypassed);

    EXPECT_EQ(change(4, 1.0f), (Events{ "ampA overdrives on", "ampB overdrives on" }));
    // The position of 0.8 still holds, so the third delay returns and the first stays bypassed:
    // switching the stomps on does not start every instance.
    EXPECT_EQ(rig.delay3.getEffectiveProcessingState(), State::Active);
    EXPECT_EQ(rig.delay1.getEffectiveProcessingState(), State::Bypassed);

    // A status that is not a number counts as off.
    change(4, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(rig.delay3.getEffectiveProcessingState(), State::Bypassed);
}

// With the lock on, "Amp Model" switches both cabinet units to the built-in engine and asks them
// for the matching cabinet, loaded with the deferred work, which it also leaves for the program; a
// cabinet chosen afterwards wins over both.
TEST(ParameterApplierAmpCabinet, AmpModelLoadsTheMatchingCabinetOnlyWhileLocked)
{
    ProcessorUnits units;
    ParameterApplier applier(units.getHandles());
    Vantor::Program program = ProcessorParameters::createPrototypeProgram();
    // True only if both cabinet units hold the given name and have Model at 0, so one unit lagging
    // behind the other is noticed.
    const auto cabinetsPlay = [&units](const char* name)
    {
        for (const CabSimulator* cabinet : { &units.cabinetLeft, &units.cabinetRight })
            if (cabinet->getMetadata(CabSimulator::internalCabinetKey()) != Vantor::Variant(Vantor::String(name)) ||
                cabinet->getParameterValue(CabSimulator::Model) != 0.0f)
                return false;
        return true;
    };
    // Starts both away from 0, so that the 0 checked below must have been set by the amp change.
    for (CabSimulator* cabinet : { &units.cabinetLeft, &units.cabinetRight })
        cabinet->setParameterValue(CabSimulator::Model, 1.0f);

    // An amp value of 0.9 belongs to cabinet 6. The lock is not set beforehand, so this part
    // relies on the prototype program having it on.
    applier.applyParameter(ampModel, 0.9f, program);
    ASSERT_TRUE(applier.hasDeferredWork());
    EXPECT_EQ(units.cabinetLeft.getParameterValue(CabSimulator::Model), 0.0f) << "the engine at once";
    EXPECT_FALSE(cabinetsPlay("Cab 6")) << "its cabinet not before the deferred work";
    applier.runDeferredWork();
    EXPECT_TRUE(cabinetsPlay("Cab 6"));
    EXPECT_FALSE(applier.hasDeferredWork());
    EXPECT_EQ(applier.takeAmpMatchedCabinet(), 6);
    // Taking the number also clears it, and 0 means that there is none to take.
    EXPECT_EQ(applier.takeAmpMatchedCabinet(), 0);

    // On its own 0.25 would bring cabinet 2. The choice made before the deferred work runs
    // replaces it, and also withdraws the number meant for the program.
    applier.applyParameter(ampModel, 0.25f, program);
    applier.applyMetadataToUnits(ProcessorMetadataKeys::internalCabinet(), Vantor::String("Cab 40"));
    applier.runDeferredWork();
    EXPECT_TRUE(cabinetsPlay("Cab 40")) << "the cabinet chosen after the amp";
    EXPECT_EQ(applier.takeAmpMatchedCabinet(), 0);

    // Only the boolean true locks.
    for (const Vantor::Variant& unlocked : { Vantor::Variant(false), Vantor::Variant(1) })
    {
        program.setMetadata(ProcessorMetadataKeys::ampCabinetLocked(), unlocked);
        applier.applyParameter(ampModel, 0.1f, program);
        EXPECT_FALSE(applier.hasDeferredWork());
        EXPECT_EQ(applier.takeAmpMatchedCabinet(), 0);
    }
}

TEST(ParameterApplierCabinetChoice, FollowsTheSixAmps)
{
    // Values outside 0 to 1 go to the nearest end, so -1 gives cabinet 1 and 7 gives cabinet 6;
    // one that is not a number gives cabinet 1.
    const struct
    {
        float ampModel;
        int cabinet;
    } cases[] = { { 0.0f, 1 }, { 0.25f, 2 }, { 0.5f, 4 }, { 0.9f, 6 },
                  { 1.0f, 6 }, { -1.0f, 1 }, { 7.0f, 6 }, { NAN, 1 } };
    for (const auto& c : cases)
        EXPECT_EQ(ParameterApplier::cabinetForAmpModel(c.ampModel), c.cabinet) << c.ampModel;
}

TEST_F(ApplierFixture, MetadataIsCheckedByBothCabinetsAndHandedToThem)
{
    // The two units accept different paths on purpose: only the second takes /ir/b.wav, and a
    // single refusal must be enough to reject it.
    rig.cabA.acceptedPaths = { "/ir/a.wav" };
    rig.cabB.acceptedPaths = { "/ir/a.wav", "/ir/b.wav" };

    const struct
    {
        const char* key;
        const char* value;
        bool ok;
    } cases[] = {
        { "InternalCabinet", "Cab 12", true }, { "InternalCabinet", "Nothing", false }, { "IRPath", "/ir/a.wav", true },
        { "IRPath", "/ir/b.wav", false },      { "AmpCabinetLocked", "", true },
    };
    for (const auto& c : cases)
    {
        const Vantor::Result result = applier.validateMetadata(c.key, Vantor::String(c.value));
        EXPECT_EQ(result.wasOk(), c.ok) << c.key << " " << c.value;
        // For the cabinets' keys the message stays empty even when the value is refused, so a
        // caller has only wasOk to go by.
        if (c.key != std::string("AmpCabinetLocked"))
        {
            EXPECT_TRUE(result.getMessage().isEmpty());
        }
    }

    rig.take();
    applier.applyMetadataToUnits("IRPath", Vantor::String("/ir/a.wav"));
    // The lock is no business of the cabinets: it passes validation above, but no unit may receive
    // it, so the log holds the path alone.
    applier.applyMetadataToUnits("AmpCabinetLocked", true);
    EXPECT_EQ(rig.take(), (Events{ "cabA meta IRPath=/ir/a.wav", "cabB meta IRPath=/ir/a.wav" }));
    EXPECT_EQ(rig.cabB.getMetadata("IRPath"), Vantor::Variant("/ir/a.wav"));
}
