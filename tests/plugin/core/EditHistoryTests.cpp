#include "plugin/core/EditHistory.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
// Host parameters and program metadata as the processor would keep them; a metadata
// value "refused" is refused.
struct FakeTarget : EditHistory::Target
{
    bool hasHostParameter(int index) override { return index >= 0 && index < 79; }
    float getHostParameterValue(int index) override { return values[index]; }
    void setHostParameterNotifyingHost(int index, float value) override
    {
        values[index] = value;
        events.push_back("host " + std::to_string(index));
    }
    Vantor::Result applyProgramMetadata(const Vantor::String& key, const Vantor::Variant& value) override
    {
        if (value == Vantor::Variant("refused"))
            return Vantor::Result::fail("");
        metadata[key.toStdString()] = value.isString() ? value.getString().toStdString() : "?";
        if (onMetadata)
            onMetadata();
        return Vantor::Result::ok();
    }

    std::map<int, float> values;
    std::map<std::string, std::string> metadata;
    std::vector<std::string> events;
    std::function<void()> onMetadata;
};

struct EditHistoryFixture : ::testing::Test
{
    void gesture(int index, float to)
    {
        history.beginParameterChange(index);
        target.values[index] = to;
        history.endParameterChange(index);
    }

    FakeTarget target;
    EditHistory history{ target };
};
} // namespace

TEST_F(EditHistoryFixture, AGestureIsOneStepBackAndForth)
{
    target.values[25] = 0.5f;
    gesture(25, 0.8f);
    ASSERT_TRUE(history.canUndo());
    EXPECT_FALSE(history.canRedo());

    EXPECT_TRUE(history.undo());
    EXPECT_EQ(target.values[25], 0.5f);
    EXPECT_TRUE(history.redo());
    EXPECT_EQ(target.values[25], 0.8f);
    EXPECT_FALSE(history.redo());
}

TEST_F(EditHistoryFixture, ANewStepAfterUndoDropsTheRedoTail)
{
    gesture(1, 0.1f);
    gesture(2, 0.2f);
    history.undo();
    gesture(3, 0.3f);
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.getNumActions(), 2);
}

TEST_F(EditHistoryFixture, AGestureWithoutChangeStillCounts)
{
    target.values[4] = 1.0f;
    gesture(4, 1.0f);
    EXPECT_TRUE(history.canUndo());
    history.undo();
    EXPECT_EQ(target.values[4], 1.0f);
}

TEST_F(EditHistoryFixture, OverlappingGesturesRecordTheOneBegunLast)
{
    target.values[5] = 0.0f;
    target.values[6] = 0.0f;
    history.beginParameterChange(5);
    history.beginParameterChange(6);
    target.values[5] = 0.5f;
    history.endParameterChange(5);
    history.undo();
    EXPECT_EQ(target.events, std::vector<std::string>{ "host 6" });
}

TEST_F(EditHistoryFixture, MetadataStepsApplyOldAndNewValuesWithoutRecording)
{
    history.recordMetadataChange(Vantor::String("IRPath"), Vantor::String("/a.wav"), Vantor::String("/b.wav"));
    // Applying a step may set more metadata; that must not cut the history.
    target.onMetadata = [this] {
        history.recordMetadataChange(Vantor::String("InternalCabinet"), Vantor::String("Cab 1"),
                                     Vantor::String("Cab 2"));
    };
    history.undo();
    EXPECT_EQ(target.metadata["IRPath"], "/a.wav");
    history.redo();
    EXPECT_EQ(target.metadata["IRPath"], "/b.wav");
    EXPECT_EQ(history.getNumActions(), 1);
}

TEST_F(EditHistoryFixture, StepsThatCannotApplyAreSkippedButMoveThePosition)
{
    history.addAction({ Vantor::String("Parameter"), 500, 0.0, 1.0 });
    history.recordMetadataChange(Vantor::String("IRPath"), Vantor::String("refused"), Vantor::String("/b.wav"));
    EXPECT_TRUE(history.undo());
    EXPECT_TRUE(history.undo());
    EXPECT_TRUE(target.events.empty());
    EXPECT_TRUE(target.metadata.empty());
    EXPECT_FALSE(history.canUndo());

    history.clear();
    EXPECT_FALSE(history.canRedo());
}
