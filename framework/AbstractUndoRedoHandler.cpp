/*
 * Keeps a linear edit history in which position splits the list: actions up to it can be undone,
 * those after it redone. Undo and redo only move position and call the subclass, while adding an
 * action cuts off the redoable part.
 */
#include "framework/AbstractUndoRedoHandler.h"

namespace Vantor
{

AbstractUndoRedoHandler::Action::Action(const Variant& kindOfEdit, const Variant& targetOfEdit,
                                        const Variant& valueBefore, const Variant& valueAfter)
    : kind(kindOfEdit), target(targetOfEdit), oldValue(valueBefore), newValue(valueAfter)
{
}

AbstractUndoRedoHandler::AbstractUndoRedoHandler() = default;

AbstractUndoRedoHandler::~AbstractUndoRedoHandler() = default;

void AbstractUndoRedoHandler::addAction(const Action& action)
{
    // With five actions and position 2, this removes indexes 4 and 3; the new action then lands at
    // index 3, where position follows it.
    while (actions.size() - 1 > position)
        actions.remove(actions.size() - 1);

    actions.add(action);
    ++position;
}

bool AbstractUndoRedoHandler::canUndo() const
{
    return position >= 0;
}

bool AbstractUndoRedoHandler::canRedo() const
{
    return actions.size() > 0 && position < actions.size() - 1;
}

bool AbstractUndoRedoHandler::undo()
{
    if (!canUndo())
        return false;

    const int index = position--;
    undoAction(actions.get(index));
    return true;
}

bool AbstractUndoRedoHandler::redo()
{
    if (!canRedo())
        return false;

    redoAction(actions.get(++position));
    return true;
}

void AbstractUndoRedoHandler::clear()
{
    actions.clear();
    position = -1;
}

} // namespace Vantor
