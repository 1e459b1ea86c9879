/*
 * Tests the history kept by AbstractUndoRedoHandler: a list of actions and a position, the index
 * of the last one in effect, or -1 for none. RecordingHandler supplies the two apply methods and
 * logs what they receive, so a test can record actions, walk back and forth, and compare the log.
 * Adding an action only stores it; the apply methods run from undo and redo.
 */
#include "framework/AbstractUndoRedoHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Vantor::AbstractUndoRedoHandler;
using Vantor::String;
using Vantor::Variant;

namespace
{

// Records each applied action as "u<target>" or "r<target>", with the position seen at that time.
class RecordingHandler : public AbstractUndoRedoHandler
{
public:
    void record(int target)
    {
        // The target doubles as the action's label in the log, so record(3) later shows up as "u3"
        // or "r3".
        addAction(Action(Variant("Parameter"), Variant(target), Variant(0.0), Variant(target / 10.0)));
    }

    void undoAction(const Action& action) override { log("u", action); }
    void redoAction(const Action& action) override { log("r", action); }

    // The two lists grow together: entry i of positions belongs to entry i of applied.
    std::vector<std::string> applied;
    std::vector<int> positions;

private:
    void log(const char* direction, const Action& action)
    {
        applied.push_back(direction + std::to_string(action.target.getInt()));
        positions.push_back(getPosition());
    }
};

} // namespace

TEST(AbstractUndoRedoHandler, FreshHandlerHasNothingToDo)
{
    RecordingHandler handler;

    EXPECT_FALSE(handler.canUndo());
    EXPECT_FALSE(handler.canRedo());
    EXPECT_FALSE(handler.undo());
    EXPECT_FALSE(handler.redo());
    // With an empty history both calls return false and leave the position where it was.
    EXPECT_EQ(handler.getPosition(), -1);
    EXPECT_TRUE(handler.applied.empty());
}

TEST(AbstractUndoRedoHandler, UndoAndRedoWalkTheHistory)
{
    RecordingHandler handler;
    handler.record(1);
    handler.record(2);
    handler.record(3);
    EXPECT_EQ(handler.getPosition(), 2);

    EXPECT_TRUE(handler.undo());
    EXPECT_TRUE(handler.undo());
    EXPECT_TRUE(handler.redo());
    EXPECT_TRUE(handler.canRedo());
    EXPECT_EQ(handler.applied, (std::vector<std::string>{ "u3", "u2", "r2" }));
    // The position has already moved when the subclass runs.
    EXPECT_EQ(handler.positions, (std::vector<int>{ 1, 0, 1 }));
}

TEST(AbstractUndoRedoHandler, NewActionDropsTheRedoTail)
{
    RecordingHandler handler;
    handler.record(1);
    handler.record(2);
    handler.record(3);
    handler.undo();
    handler.undo();
    // Two undos left action 1 as the last in effect, so 4 takes the place of 2 and 3 and the
    // history becomes 1, 4.
    handler.record(4);

    EXPECT_EQ(handler.getNumActions(), 2);
    EXPECT_EQ(handler.getPosition(), 1);
    EXPECT_FALSE(handler.canRedo());

    handler.applied.clear();
    // undo returns false once nothing is left, which ends the loop; the work is all in the
    // condition.
    while (handler.undo())
    {
    }
    EXPECT_EQ(handler.applied, (std::vector<std::string>{ "u4", "u1" }));
}

TEST(AbstractUndoRedoHandler, RedoAfterFullUndoStartsWithTheOldest)
{
    RecordingHandler handler;
    handler.record(1);
    handler.record(2);
    while (handler.undo())
    {
    }
    EXPECT_FALSE(handler.canUndo());

    handler.applied.clear();
    // From position -1 redo starts at index 0, so the actions return in the order they were
    // recorded.
    EXPECT_TRUE(handler.redo());
    EXPECT_TRUE(handler.redo());
    EXPECT_FALSE(handler.redo());
    EXPECT_EQ(handler.applied, (std::vector<std::string>{ "r1", "r2" }));
}

TEST(AbstractUndoRedoHandler, ClearEmptiesTheHistory)
{
    RecordingHandler handler;
    handler.record(1);
    handler.record(2);
    // Clearing from the middle covers both directions, as one action can be undone and one redone
    // at this point.
    handler.undo();
    handler.clear();

    EXPECT_FALSE(handler.canUndo());
    EXPECT_FALSE(handler.canRedo());
    EXPECT_EQ(handler.getPosition(), -1);
    EXPECT_EQ(handler.getNumActions(), 0);
}

TEST(AbstractUndoRedoHandler, ActionKeepsItsValues)
{
    AbstractUndoRedoHandler::Action action(Variant("Metadata"), Variant("IRPath"), Variant("a.wav"), Variant(String()));
    action.setNewValue(Variant("b.wav"));
    action.setTarget(Variant(7));

    EXPECT_EQ(action.kind, Variant("Metadata"));
    EXPECT_EQ(action.target, Variant(7));
    // The setters replaced the target and the new value; the kind and the old value keep what the
    // constructor got.
    EXPECT_EQ(action.getOldValue(), Variant("a.wav"));
    EXPECT_EQ(action.getNewValue(), Variant("b.wav"));
}
