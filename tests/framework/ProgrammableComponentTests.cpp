/*
 * Pins how a programmable unit handles changes to its parameters and metadata by recording each
 * hook call and each listener call as a line of text. A single change first asks the unit for its
 * consent and on success runs the changed hook and tells the listeners; reverting and quiet
 * loading skip the question and the listeners. The unit keeps a current and a saved program, and
 * the tests follow values between them through saving, reverting and changing defaults. The
 * fixture clears the log before each test, so only the test's own calls are compared. The last
 * test covers destruction through base pointers.
 */
#include "framework/ProgrammableSpecializedAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using Vantor::ParameterRange;
using Vantor::ParametricComponent;
using Vantor::Program;
using Vantor::ProgrammableComponent;
using Vantor::Result;
using Vantor::String;
using Vantor::Variant;

namespace
{

// Recorded and expected lines both use this, so a value such as 0.9 is rounded alike on both sides
// and the strings can be compared exactly.
std::string text(float value)
{
    return std::to_string(value);
}

// A unit with two parameters and one metadata key that records its hooks.
class RecordingComponent : public Vantor::ProgrammableSpecializedAudioProcessor<double>
{
public:
    // Level runs from -60 to 0, so its starting value of 0.5 stands for -30. Status starts at 1,
    // on the active side of the switch in parameterChanged.
    RecordingComponent() : ProgrammableSpecializedAudioProcessor<double>(String("Unit"), 2, 1, 1, 44100.0f)
    {
        ParameterRange level;
        level.min = -60.0f;
        level.max = 0.0f;
        defineParameter(0, String("Status"), 1.0f, ParameterRange());
        defineParameter(1, String("Level"), 0.5f, level);
        defineMetadata(String("Cabinet"), Variant("Cab 1"));
    }

    std::vector<std::string> events;
    // The two switches are read by the consent hooks below at each call, so a test can turn
    // refusal on and off between changes.
    bool refuseValues = false;
    bool refuseMetadata = false;

    // Swapping with an empty vector hands the log over and leaves it empty, so each call returns
    // just what happened since the one before.
    std::vector<std::string> takeEvents()
    {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }

protected:
    // The call is recorded before the answer is given, so a refused change still leaves its accept
    // line. Nothing else may follow it.
    bool acceptParameterChange(int index, float value) override
    {
        events.push_back("accept " + std::to_string(index) + " " + text(value));
        return !refuseValues;
    }
    // The failure's message travels back to the caller of setMetadata unchanged.
    Result validateMetadata(const String& key, const Variant&) override
    {
        events.push_back("validate " + key.toStdString());
        return refuseMetadata ? Result::fail("Not a cabinet") : Result::ok();
    }
    void parameterAboutToChange(int index, float value) override
    {
        events.push_back("aboutToChange " + std::to_string(index) + " " + text(value));
    }
    void parameterChanged(int index, float value) override
    {
        events.push_back("changed " + std::to_string(index) + " " + text(value));
        // Parameter 0 works as an on-off switch with 0.5 itself counting as on. Reverting and
        // quiet loading run this hook too, so the processing state follows in those cases although
        // no listener is told.
        if (index == 0)
            setProcessingState(value >= 0.5f ? Active : Bypassed);
    }
    // A default has a hook of its own because the current value does not change with it.
    void parameterDefaultChanged(int index, float value) override
    {
        events.push_back("defaultChanged " + std::to_string(index) + " " + text(value));
    }
    void parameterRangeChanged(int index, const ParameterRange& range) override
    {
        events.push_back("rangeChanged " + std::to_string(index) + " " + text(range.max));
    }
    void programSaved() override { events.push_back("saved"); }
    // Reads the value as a string, so metadata that gets as far as being stored must be a string
    // in these tests.
    void metadataChanged(const String& key, const Variant& value) override
    {
        events.push_back("metadataChanged " + key.toStdString() + " " + value.getStringRef().toStdString());
    }
};

// Keeps a log apart from the unit's, so a test can require that the hooks ran while the listeners
// heard nothing.
struct RecordingListener : ProgrammableComponent::ParameterChangeListener
{
    std::vector<std::string> events;
    void parameterChanged(ProgrammableComponent&, int index, float value) override
    {
        events.push_back("listener " + std::to_string(index) + " " + text(value));
    }
    void metadataChanged(ProgrammableComponent&, const String& key, const Variant&) override
    {
        events.push_back("listener " + key.toStdString());
    }
};

class ProgrammableComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unit.addParameterChangeListener(&listener);
        // Added twice on purpose: the tests expect one line for each change, so registering the
        // same listener again must have no effect.
        unit.addParameterChangeListener(&listener);
        // Starts each test with an empty log, whatever construction and registration may have
        // recorded.
        unit.takeEvents();
    }

    RecordingComponent unit;
    RecordingListener listener;
};

TEST_F(ProgrammableComponentTest, DefinitionsReachBothPrograms)
{
    EXPECT_EQ(unit.getName().toStdString(), "Unit");
    EXPECT_EQ(unit.getNumParameters(), 2);
    // A definition has to arrive in the saved program as well, or a revert before the first save
    // would have no names and values to return to.
    for (const Program* program : { &unit.getCurrentProgram(), &unit.getSavedProgram() })
    {
        EXPECT_EQ(program->getName().toStdString(), "Default");
        EXPECT_EQ(program->getModel().toStdString(), "Unit");
        EXPECT_EQ(program->getParameter(1).name.toStdString(), "Level");
        EXPECT_EQ(program->getParameter(1).range.min, -60.0f);
        EXPECT_EQ(program->getMetadata(String("Cabinet")).getStringRef().toStdString(), "Cab 1");
    }
    // Half of the range from -60 to 0: -60 + 0.5 * 60 = -30.
    EXPECT_FLOAT_EQ(unit.getParameterPlainValue(1), -30.0f);
    EXPECT_TRUE(unit.takeEvents().empty()); // defining calls no hook
}

// The hooks do not compare old and new value. Setting 0.5 over 0.5 runs the whole sequence and
// tells the listener, while the modified flag, which does compare, stays clear.
TEST_F(ProgrammableComponentTest, SettingAValueRunsHooksThenListenersEvenWhenUnchanged)
{
    EXPECT_TRUE(unit.setParameterValue(1, 0.5f));
    EXPECT_FALSE(unit.getCurrentProgram().isModified());
    EXPECT_EQ(unit.takeEvents(), (std::vector<std::string>{ "accept 1 " + text(0.5f), "aboutToChange 1 " + text(0.5f),
                                                            "changed 1 " + text(0.5f) }));
    EXPECT_EQ(listener.events, (std::vector<std::string>{ "listener 1 " + text(0.5f) }));

    // This call stores the value as given, even 1.5 or NaN. The limit to 0 to 1 comes with
    // setParameterPlainValue and with reading a program from JSON, so a unit that needs it here
    // has to refuse the value in acceptParameterChange.
    EXPECT_TRUE(unit.setParameterValue(1, 1.5f));
    EXPECT_EQ(unit.getParameterValue(1), 1.5f); // not clamped
    EXPECT_TRUE(unit.getCurrentProgram().isModified());

    EXPECT_TRUE(unit.setParameterValue(1, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(std::isnan(unit.getParameterValue(1)));
}

TEST_F(ProgrammableComponentTest, StatusParameterSwitchesTheProcessingState)
{
    unit.setParameterValue(0, 0.2f);
    EXPECT_EQ(unit.getProcessingState(), Vantor::AudioProcessor::Bypassed);
    unit.setParameterValue(0, 0.5f);
    EXPECT_EQ(unit.getProcessingState(), Vantor::AudioProcessor::Active);
}

// A lock, a refusal by the unit and a bad index all end the same way: false is returned, nothing
// is stored, the program stays unmodified and no listener is called. Each case has its own
// component, so a lock set in one cannot affect the next.
TEST_F(ProgrammableComponentTest, RefusedChangesStoreAndTellNothing)
{
    struct Case
    {
        const char* name;
        int index;
        bool lock, refuse;
    };
    const Case cases[] = { { "locked", 1, true, false },
                           { "refused", 1, false, true },
                           { "no such index", 2, false, false },
                           { "negative index", -1, false, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingComponent component;
        RecordingListener observer;
        component.addParameterChangeListener(&observer);
        if (c.lock)
            component.setParameterFlags(c.index, ParametricComponent::Locked);
        component.refuseValues = c.refuse;
        component.takeEvents();
        EXPECT_FALSE(component.setParameterValue(c.index, 0.1f));
        // The plain value takes the same checks; -6 would be 54 / 60 = 0.9 if it were let through.
        EXPECT_FALSE(component.setParameterPlainValue(c.index, -6.0f));
        EXPECT_EQ(component.getParameterValue(1), 0.5f);
        EXPECT_FALSE(component.getCurrentProgram().isModified());
        EXPECT_TRUE(observer.events.empty());
        // rfind from position 0 tests for a prefix. The accept question may have been asked, but
        // no line from a later hook may appear.
        for (const std::string& event : component.takeEvents())
            EXPECT_EQ(event.rfind("accept", 0), 0u) << event;
    }
}

// Loading with notification goes through the same checks as a single change and so respects the
// lock. Quiet loading writes the value regardless, so the lock guards against changes but not
// against a quiet load.
TEST_F(ProgrammableComponentTest, LockedParameterStillLoadsWithoutNotification)
{
    unit.setParameterFlags(1, ParametricComponent::Locked);
    EXPECT_EQ(unit.getParameterFlags(1), ParametricComponent::Locked);
    Program program(unit.getCurrentProgram());
    program.setParameterValue(1, 0.9f);

    unit.loadProgram(program, true);
    EXPECT_EQ(unit.getParameterValue(1), 0.5f);
    unit.loadProgram(program, false);
    EXPECT_EQ(unit.getParameterValue(1), 0.9f);
}

// In -60 to 0, -15 gives 45 / 60 = 0.75. Values past either end are accepted and held at that end,
// so the call still returns true.
TEST_F(ProgrammableComponentTest, PlainValuesBeyondTheRangeGiveItsEnds)
{
    const float cases[][2] = { { 10.0f, 1.0f }, { 0.0f, 1.0f }, { -90.0f, 0.0f }, { -15.0f, 0.75f } };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(unit.setParameterPlainValue(1, c[0]));
        EXPECT_EQ(unit.getParameterValue(1), c[1]) << c[0];
    }
}

// The order is lock, then validation, then storing, and the log shows where each attempt stopped.
// A refused value leaves Cab 3 in place and hands the unit's own message to the caller.
TEST_F(ProgrammableComponentTest, MetadataIsLockedValidatedThenStored)
{
    Result result = unit.setMetadata(String("Cabinet"), Variant("Cab 3"));
    EXPECT_TRUE(result.wasOk());
    EXPECT_EQ(unit.getMetadata(String("Cabinet")).getStringRef().toStdString(), "Cab 3");
    EXPECT_TRUE(unit.getCurrentProgram().isModified());
    EXPECT_EQ(unit.takeEvents(), (std::vector<std::string>{ "validate Cabinet", "metadataChanged Cabinet Cab 3" }));
    EXPECT_EQ(listener.events, (std::vector<std::string>{ "listener Cabinet" }));

    unit.refuseMetadata = true;
    result = unit.setMetadata(String("Cabinet"), Variant("Cab 4"));
    EXPECT_EQ(result.getMessage().toStdString(), "Not a cabinet");
    EXPECT_EQ(unit.getMetadata(String("Cabinet")).getStringRef().toStdString(), "Cab 3");
    EXPECT_EQ(unit.takeEvents(), (std::vector<std::string>{ "validate Cabinet" }));
    // Asks for the verdict by itself and gets the same message as the attempt to set the value.
    EXPECT_EQ(unit.checkMetadata(String("Cabinet"), Variant("Cab 4")).getMessage().toStdString(), "Not a cabinet");

    unit.refuseMetadata = false;
    unit.takeEvents();
    // With this flag the key counts as locked, as the message below shows. Refusal was switched
    // off just before, so the failure can only come from the lock.
    unit.setMetadataFlags(String("Cabinet"), 4);
    EXPECT_EQ(unit.getMetadataFlags(String("Cabinet")), 4u);
    result = unit.setMetadata(String("Cabinet"), Variant("Cab 5"));
    EXPECT_FALSE(result.wasOk());
    EXPECT_EQ(result.getCode(), 0);
    EXPECT_EQ(result.getMessage().toStdString(), "Metadata locked");
    EXPECT_TRUE(unit.takeEvents().empty()); // not even validated
    EXPECT_EQ(listener.events.size(), 1u);

    // Setting cannot create a key. One that was never defined fails before validation, so the log
    // stays empty.
    EXPECT_FALSE(unit.setMetadata(String("Undefined"), Variant(1)).wasOk());
    EXPECT_TRUE(unit.takeEvents().empty());
}

// A default is a saved value: it goes into the saved program and into the savedValue of the
// current one, while the value in use stays at 0.5 until a revert brings in 0.8. The unit is asked
// for consent, but aboutToChange, changed and the listeners are left out because nothing audible
// changes yet.
TEST_F(ProgrammableComponentTest, DefaultValueChangesTheSavedStateOnly)
{
    EXPECT_TRUE(unit.setParameterDefaultValue(1, 0.8f));
    EXPECT_EQ(unit.getParameterValue(1), 0.5f);
    EXPECT_EQ(unit.getParameterSavedValue(1), 0.8f);
    EXPECT_EQ(unit.getCurrentProgram().getParameter(1).savedValue, 0.8f);
    EXPECT_TRUE(unit.getSavedProgram().isModified());
    EXPECT_EQ(unit.takeEvents(),
              (std::vector<std::string>{ "accept 1 " + text(0.8f), "defaultChanged 1 " + text(0.8f) }));
    EXPECT_TRUE(listener.events.empty());

    unit.revertToSaved();
    EXPECT_EQ(unit.getParameterValue(1), 0.8f);
}

// A new range asks for no consent and runs only its own hook, after which both programs have to
// agree on it.
TEST_F(ProgrammableComponentTest, RangeChangesReachBothProgramsAndTheHook)
{
    ParameterRange range;
    range.max = 20.0f;
    unit.setParameterRange(1, range);
    EXPECT_EQ(unit.getParameterRange(1).max, 20.0f);
    EXPECT_EQ(unit.getCurrentProgram().getParameter(1).range.max, 20.0f);
    EXPECT_EQ(unit.takeEvents(), (std::vector<std::string>{ "rangeChanged 1 " + text(20.0f) }));
}

TEST_F(ProgrammableComponentTest, RevertToSavedReturnsToTheLastSaveAndRunsEveryHook)
{
    unit.setParameterValue(1, 0.25f);
    unit.setMetadata(String("Cabinet"), Variant("Cab 2"));
    // Saving copies the current values into the saved program, clears the modified flag of both
    // and runs the saved hook last. Only the final line is checked, since the two changes before
    // it are still in the log.
    unit.markAsSaved();
    EXPECT_FALSE(unit.getCurrentProgram().isModified());
    EXPECT_FALSE(unit.getSavedProgram().isModified());
    EXPECT_EQ(unit.getSavedProgram().getParameterValue(1), 0.25f);
    EXPECT_EQ(unit.getParameterSavedValue(1), 0.25f);
    EXPECT_EQ(unit.takeEvents().back(), "saved");

    unit.setParameterValue(0, 0.0f);
    unit.setParameterValue(1, 0.75f);
    unit.setMetadata(String("Cabinet"), Variant("Cab 6"));
    unit.takeEvents();
    listener.events.clear();

    // Reverting runs the changed hook for the parameters in index order and then for the metadata,
    // with no consent asked, so the unit cannot refuse it. The listeners are not told, so an
    // observer must not count on hearing of a revert. Status had been set to 0, and its hook
    // brings processing back to Active.
    unit.revertToSaved();
    EXPECT_EQ(unit.getParameterValue(0), 1.0f);
    EXPECT_EQ(unit.getParameterValue(1), 0.25f);
    EXPECT_EQ(unit.getMetadata(String("Cabinet")).getStringRef().toStdString(), "Cab 2");
    EXPECT_EQ(unit.takeEvents(), (std::vector<std::string>{ "changed 0 " + text(1.0f), "changed 1 " + text(0.25f),
                                                            "metadataChanged Cabinet Cab 2" }));
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(unit.getProcessingState(), Vantor::AudioProcessor::Active);
}

// The saved program holds the defined values from the start, so 0.1 returns to 0.5 without any
// save.
TEST_F(ProgrammableComponentTest, RevertBeforeAnySaveGivesTheDefaults)
{
    unit.setParameterValue(1, 0.1f);
    unit.revertToSaved();
    EXPECT_EQ(unit.getParameterValue(1), 0.5f);
}

// Level is at index 0 in the preset and at index 1 in the unit, so a load by position would put
// 0.9 into Status. The preset's other model is no obstacle, its name is not taken over, and its
// unknown entries are not added.
TEST_F(ProgrammableComponentTest, LoadingMatchesByNameAndIgnoresTheRest)
{
    Program program(String("Preset"), 2, String("Other"));
    program.defineParameter(0, String("Level"), 0.9f, ParameterRange());
    program.defineParameter(1, String("Extra"), 0.3f, ParameterRange());
    program.defineMetadata(String("Cabinet"), Variant("Cab 2"));
    program.defineMetadata(String("Unknown"), Variant("x"));

    for (bool notify : { true, false })
    {
        SCOPED_TRACE(notify);
        RecordingComponent component;
        RecordingListener observer;
        component.addParameterChangeListener(&observer);
        component.takeEvents();
        component.loadProgram(program, notify);
        EXPECT_EQ(component.getParameterValue(0), 1.0f);
        EXPECT_EQ(component.getParameterValue(1), 0.9f);
        EXPECT_EQ(component.getMetadata(String("Cabinet")).getStringRef().toStdString(), "Cab 2");
        EXPECT_EQ(component.getCurrentProgram().getName().toStdString(), "Default");
        EXPECT_EQ(component.getMetadataMap().size(), 1);
        // With notification only the matched entries go through, each like a single change.
        // Without it the changed hook also runs for Status, which the preset does not mention,
        // with its present value of 1.
        const std::vector<std::string> expected =
            notify ? std::vector<std::string>{ "accept 1 " + text(0.9f), "aboutToChange 1 " + text(0.9f),
                                               "changed 1 " + text(0.9f), "validate Cabinet",
                                               "metadataChanged Cabinet Cab 2" }
                   : std::vector<std::string>{ "changed 0 " + text(1.0f), "changed 1 " + text(0.9f),
                                               "metadataChanged Cabinet Cab 2" };
        EXPECT_EQ(component.takeEvents(), expected);
        // One call for Level and one for Cabinet.
        EXPECT_EQ(observer.events.size(), notify ? 2u : 0u);
    }
}

TEST_F(ProgrammableComponentTest, RemovedListenerHearsNothing)
{
    unit.removeParameterChangeListener(&listener);
    unit.setParameterValue(1, 0.2f);
    EXPECT_TRUE(listener.events.empty());
}

// A unit that says when its own destructor has run.
class ReleasedComponent : public RecordingComponent
{
public:
    // The flag lives in the test and is held by reference, because a member could not be read once
    // the unit is gone. It has to outlive the unit.
    explicit ReleasedComponent(bool& releasedFlag) : released(releasedFlag) {}
    ~ReleasedComponent() override { released = true; }

private:
    bool& released;
};

// Deleting through either base runs the unit's own destructor, not only the base's; what the unit's layers then
// free, its scratch buffers included, the leak checker of sanitizer builds follows.
TEST(ProgrammableSpecializedAudioProcessor, DeletingThroughEitherBaseReleasesTheWholeUnit)
{
    for (const bool throughComponent : { true, false })
    {
        bool released = false;
        ReleasedComponent* unit = new ReleasedComponent(released);
        // Gives the unit a block size before it is deleted, so it is not torn down in its freshly
        // constructed state.
        unit->setBlockSize(4096);
        // Deleting through a base pointer is only defined if that base has a virtual destructor,
        // so both ProgrammableComponent and AudioProcessor need one. Each is tried on a unit of
        // its own.
        if (throughComponent)
            delete static_cast<ProgrammableComponent*>(unit);
        else
            delete static_cast<Vantor::AudioProcessor*>(unit);
        EXPECT_TRUE(released) << (throughComponent ? "through the component" : "through the processor");
    }
}

} // namespace
