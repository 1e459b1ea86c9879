#pragma once

#include "foundation/LinkedList.h"
#include "foundation/Variant.h"

namespace Vantor
{

// The edit history: a list of actions, oldest first, and the position of the action that undo
// reverses next (-1 when there is none). What an action means and how it is applied is the
// subclass's business. Message thread only.
class AbstractUndoRedoHandler
{
public:
    // Four values, so any kind of edit can be recorded without new types.
    struct Action
    {
        Action() = default;
        Action(const Variant& kind, const Variant& target, const Variant& oldValue, const Variant& newValue);

        const Variant& getOldValue() const { return oldValue; }
        const Variant& getNewValue() const { return newValue; }
        void setTarget(const Variant& value) { target = value; }
        void setOldValue(const Variant& value) { oldValue = value; }
        void setNewValue(const Variant& value) { newValue = value; }

        Variant kind;
        Variant target;
        Variant oldValue;
        Variant newValue;
    };

    AbstractUndoRedoHandler();
    virtual ~AbstractUndoRedoHandler();

    // Drops the redo tail, then appends a copy as the newest action.
    virtual void addAction(const Action& action);
    virtual bool canUndo() const;
    virtual bool canRedo() const;
    // False, changing nothing, when there is nothing to undo.
    virtual bool undo();
    // False, changing nothing, when there is nothing to redo.
    virtual bool redo();
    virtual void clear();

    int getPosition() const { return position; }
    int getNumActions() const { return actions.size(); }

    // Apply an action backwards or forwards. They must not record an action: that would drop the
    // redo tail. The position has already moved when they run.
    virtual void undoAction(const Action& action) = 0;
    virtual void redoAction(const Action& action) = 0;

private:
    LinkedList<Action> actions;
    int position = -1;
};

} // namespace Vantor
