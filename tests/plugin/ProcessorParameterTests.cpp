/*
 * Follows a parameter or metadata change to the places it has to reach: the current program, the
 * sound units, the input gain, the program bar's refresh flag and the undo history. Where a flag
 * or the history is checked, the test first brings it to a known state, then makes the change and
 * reads the result. With AmpCabinetLocked on, an amp change also loads a cabinet, at once on the
 * message thread but later when it comes from another thread.
 */
#include "tests/plugin/ProcessorTestSupport.h"
#include "plugin/core/ProcessorParameters.h"

#include <thread>

using namespace ProcessorParameters;

TEST_F(ProcessorFixture, HostSeesTheParameterListWithTheStartProgramAsDefaults)
{
    const auto& parameters = processor->getParameters();
    ASSERT_EQ(parameters.size(), 79);
    const struct
    {
        int index;
        const char* name;
    } names[] = { { 0, "Input Level" }, { 20, "Amp Model" },    { 61, "Amp6 UltraLow" }, { 69, "Cab Model" },
                  { 70, "Routing" },    { 71, "Output Level" }, { 78, "Cab Resonance" } };
    for (const auto& entry : names)
        EXPECT_EQ(parameters[entry.index]->getName(100), juce::String(entry.name));
    for (int i = 0; i < 79; ++i)
    {
        // Programs and tests address values by this index, so a parameter's index has to equal its
        // place in the list.
        EXPECT_EQ(parameters[i]->getParameterIndex(), i);
        EXPECT_NEAR(parameters[i]->getDefaultValue(), program().getParameterValue(i), 0.005f) << i;
        EXPECT_NEAR(parameters[i]->getValue(), program().getParameterValue(i), 0.005f) << i;
    }
}

TEST_F(ProcessorFixture, AChangeReachesUnitsAndProgramAndAnEqualValueNothing)
{
    // Both flags are cleared first, taking the refresh request being what resets it, so that what
    // follows shows only the effect of the changes below.
    program().markAsSaved();
    processor->takeProgramBarRefreshRequest();

    setFromHost(cabModel, program().getParameterValue(cabModel));
    EXPECT_FALSE(program().isModified());
    EXPECT_FALSE(processor->takeProgramBarRefreshRequest());

    setFromHost(noiseGateThreshold, 0.25f);
    EXPECT_EQ(program().getParameterValue(noiseGateThreshold), 0.25f);
    EXPECT_EQ(processor->getUnits().noiseGateRight.getParameterValue(1), 0.25f);
    EXPECT_TRUE(program().isModified());
    EXPECT_TRUE(processor->takeProgramBarRefreshRequest());

    // The gain is twice the parameter value here: 1.0 gives 2.0.
    setFromHost(inputLevel, 1.0f);
    EXPECT_EQ(processor->getParameterApplier().getInputGain(), 2.0f);
    EXPECT_FALSE(processor->takeProgramBarRefreshRequest()); // it was modified already

    setFromHost(routing, 0.9f);
    EXPECT_EQ(program().getParameterValue(routing), 0.9f);
}

TEST_F(ProcessorFixture, AmpModelWithTheLockLoadsTheMatchingCabinet)
{
    processor->applyProgramMetadata("AmpCabinetLocked", true);
    // The cabinet follows the amp slot, floor(6 * value) counted from zero: 0.9 gives slot 5 and
    // so "Cab 6".
    setFromHost(ampModel, 0.9f);
    EXPECT_EQ(processor->getUnits().cabinetLeft.getMetadata("InternalCabinet"), Vantor::Variant("Cab 6"));
    EXPECT_EQ(processor->getUnits().cabinetRight.getParameterValue(1), 0.0f);

    processor->applyProgramMetadata("AmpCabinetLocked", false);
    // 0.1 is slot 0 and would load "Cab 1" under the lock. With the lock off the amp changes and
    // "Cab 6" stays.
    setFromHost(ampModel, 0.1f);
    EXPECT_EQ(processor->getUnits().cabinetRight.getMetadata("InternalCabinet"), Vantor::Variant("Cab 6"));
    EXPECT_EQ(processor->getUnits().getAmpSimulator(1).getParameterValue(AmpSimulator::ampModel), 0.1f);
}

TEST_F(ProcessorFixture, AChangeFromAnotherThreadLeavesTheCabinetLoadToTheMessageThread)
{
    processor->applyProgramMetadata("AmpCabinetLocked", true);
    setFromHost(ampModel, 0.0f);
    ASSERT_EQ(processor->getUnits().cabinetLeft.getMetadata("InternalCabinet"), Vantor::Variant("Cab 1"));

    // Joining before the checks makes sure the change has been delivered, while the message loop
    // has had no chance to run. The amp must have its new value by then and the cabinet its old
    // one.
    std::thread audioThread([this] { host(ampModel).setValueNotifyingHost(0.5f); });
    audioThread.join();
    EXPECT_EQ(processor->getUnits().getAmpSimulator(0).getParameterValue(AmpSimulator::ampModel), 0.5f);
    EXPECT_EQ(processor->getUnits().cabinetLeft.getMetadata("InternalCabinet"), Vantor::Variant("Cab 1"));

    // Running the loop lets the pending load happen: 0.5 is slot 3, so both sides get "Cab 4".
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    EXPECT_EQ(processor->getUnits().cabinetLeft.getMetadata("InternalCabinet"), Vantor::Variant("Cab 4"));
    EXPECT_EQ(processor->getUnits().cabinetRight.getMetadata("InternalCabinet"), Vantor::Variant("Cab 4"));
}

TEST_F(ProcessorFixture, LockingTheCabinetToTheAmpRecordsTwoSteps)
{
    // The lock is off while the amp moves to slot 1, so the cabinet is still "Cab 1" when the lock
    // is switched on below. Clearing the history afterwards leaves only the lock's own steps to
    // count.
    processor->applyProgramMetadata("AmpCabinetLocked", false);
    setFromHost(ampModel, 0.25f);
    setFromHost(cabModel, 1.0f);
    processor->getUndoRedoHandler().clear();

    ASSERT_TRUE(processor->setProgramMetadata("AmpCabinetLocked", true).wasOk());
    EXPECT_EQ(host(cabModel).get(), 0.0f);
    EXPECT_EQ(program().getParameterValue(cabModel), 0.0f);
    EXPECT_EQ(program().getMetadata("InternalCabinet"), Vantor::Variant("Cab 2"));
    EXPECT_EQ(program().getMetadata("AmpCabinetLocked"), Vantor::Variant(true));

    auto& history = processor->getUndoRedoHandler();
    ASSERT_EQ(history.getNumActions(), 2);
    // Steps come back in reverse: the cabinet was recorded first and the lock second, so the first
    // undo releases the lock and still leaves "Cab 2" loaded.
    history.undo(); // the lock
    EXPECT_EQ(program().getMetadata("AmpCabinetLocked"), Vantor::Variant(false));
    EXPECT_EQ(program().getMetadata("InternalCabinet"), Vantor::Variant("Cab 2"));
    history.undo(); // the cabinet
    EXPECT_EQ(program().getMetadata("InternalCabinet"), Vantor::Variant("Cab 1"));
    EXPECT_EQ(processor->getUnits().cabinetLeft.getMetadata("InternalCabinet"), Vantor::Variant("Cab 1"));
}

TEST_F(ProcessorFixture, RefusedMetadataChangesNothing)
{
    program().markAsSaved();
    const Vantor::Result result = processor->setProgramMetadata("InternalCabinet", Vantor::String("Cab 99"));
    EXPECT_FALSE(result.wasOk());
    // The refusal carries no text, so a caller has to ask wasOk and cannot tell failure from the
    // message.
    EXPECT_TRUE(result.getMessage().isEmpty());
    EXPECT_FALSE(program().isModified());
    EXPECT_FALSE(processor->getUndoRedoHandler().canUndo());
}
