/*
 * Checks what counts as one step in the undo history and what empties it. A gesture from press to
 * release and a loaded impulse response are each taken back by one undo, and the old value has to
 * return in the program and in the sound units, not just in the history. Tests that depend on a
 * known starting point set it first and clear the history, because earlier changes could add steps
 * of their own.
 */
#include "tests/plugin/ProcessorTestSupport.h"
#include "plugin/core/ProcessorParameters.h"
#include "tests/WaveFileBytes.h"

using namespace ProcessorParameters;

TEST_F(ProcessorFixture, UndoAndRedoAGestureThroughTheHostParameter)
{
    // 0.5 is the value undo has to bring back. Clearing afterwards leaves the gesture as the only
    // step.
    setFromHost(ampControl(1, ampGain), 0.5f);
    processor->getUndoRedoHandler().clear();
    gesture(ampControl(1, ampGain), 0.8f);

    auto& history = processor->getUndoRedoHandler();
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(host(ampControl(1, ampGain)).get(), 0.5f);
    EXPECT_EQ(program().getParameterValue(ampControl(1, ampGain)), 0.5f);
    // The sound unit is asked as well, since an undo that only changed the stored value would not
    // be heard.
    EXPECT_EQ(processor->getUnits().getAmpSimulator(0).getParameterValue(
                  AmpSimulator::ampControl(1, AmpSlotControls::ampGain)),
              0.5f);
    ASSERT_TRUE(history.redo());
    EXPECT_FLOAT_EQ(program().getParameterValue(ampControl(1, ampGain)), 0.8f);
}

TEST_F(ProcessorFixture, LoadingAnImpulseResponseIsOneStep)
{
    const juce::File file = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("cab.wav");
    WaveFileBytes wave;
    wave.samples = { 0.5f, 0.25f };
    wave.write(file.getFullPathName().toStdString());
    const Vantor::String path(file.getFullPathName().toRawUTF8());
    // Kept to compare with after the undo, whatever path the start program holds.
    const Vantor::Variant before = program().getMetadata("IRPath");

    ASSERT_TRUE(processor->setProgramMetadata("IRPath", path).wasOk());
    EXPECT_EQ(processor->getUnits().cabinetRight.getMetadata("IRPath"), Vantor::Variant(path));

    // A folder is no impulse-response file.
    EXPECT_FALSE(
        processor->setProgramMetadata("IRPath", Vantor::String(file.getParentDirectory().getFullPathName().toRawUTF8()))
            .wasOk());

    // A single undo has to reach the old path, so the refused folder above must not have left a
    // step of its own.
    processor->getUndoRedoHandler().undo();
    EXPECT_EQ(program().getMetadata("IRPath"), before);
    EXPECT_EQ(processor->getUnits().cabinetLeft.getMetadata("IRPath"), before);
    file.deleteFile();
}

TEST_F(ProcessorFixture, ApplyingAProgramEmptiesTheHistory)
{
    gesture(ampControl(1, ampVolume), 0.2f);
    const int current = processor->getBanks().getCurrentBank()->getCurrentProgramIndex();

    // The program is current already, so without the second argument nothing is applied and the
    // history stays. With true it is applied again, and the recorded steps go because they belong
    // to values that were just replaced.
    processor->selectProgram(current, false);
    EXPECT_TRUE(processor->getUndoRedoHandler().canUndo());
    processor->selectProgram(current, true);
    EXPECT_FALSE(processor->getUndoRedoHandler().canUndo());
}
