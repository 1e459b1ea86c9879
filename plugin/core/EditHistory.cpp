/*
 * Records parameter gestures and metadata changes as undo steps and plays them back through the
 * target. A gesture is built up in openAction, so beginParameterChange must come before
 * endParameterChange, which completes the step and adds it. The base class keeps the list of
 * steps; the overrides here put its calls under the lock, and undoAction and redoAction both end
 * in apply, differing only in the value they pass.
 */
#include "plugin/core/EditHistory.h"

const Vantor::String& EditHistory::parameterKind()
{
    static const Vantor::String kind("Parameter");
    return kind;
}

const Vantor::String& EditHistory::metadataKind()
{
    static const Vantor::String kind("Metadata");
    return kind;
}

EditHistory::EditHistory(Target& editTarget) : target(editTarget), openAction(parameterKind(), -1, 0.0, 0.0) {}

void EditHistory::beginParameterChange(int index)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    // One action is reused for all gestures, so a second begin overwrites the target and old value
    // of the first.
    openAction.setTarget(index);
    openAction.setOldValue(static_cast<double>(target.getHostParameterValue(index)));
}

void EditHistory::endParameterChange(int index)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    openAction.setNewValue(static_cast<double>(target.getHostParameterValue(index)));
    addAction(openAction);
}

void EditHistory::recordMetadataChange(const Vantor::Variant& key, const Vantor::Variant& oldValue,
                                       const Vantor::Variant& newValue)
{
    // The flag is read under the lock that undo and redo hold while they apply a step. Another
    // thread's change therefore waits and is then recorded, while one made by the step itself, on
    // the same thread, enters again and is dropped.
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (!applyingStep)
        addAction(Action(metadataKind(), key, oldValue, newValue));
}

void EditHistory::addAction(const Action& action)
{
    // Already held when the call comes from the recording methods above, which is why the mutex is
    // recursive.
    std::lock_guard<std::recursive_mutex> guard(lock);
    AbstractUndoRedoHandler::addAction(action);
}

bool EditHistory::canUndo() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return AbstractUndoRedoHandler::canUndo();
}

bool EditHistory::canRedo() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return AbstractUndoRedoHandler::canRedo();
}

bool EditHistory::undo()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return AbstractUndoRedoHandler::undo();
}

bool EditHistory::redo()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return AbstractUndoRedoHandler::redo();
}

void EditHistory::clear()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    AbstractUndoRedoHandler::clear();
}

void EditHistory::undoAction(const Action& action)
{
    apply(action, action.getOldValue());
}

void EditHistory::redoAction(const Action& action)
{
    apply(action, action.getNewValue());
}

void EditHistory::apply(const Action& action, const Vantor::Variant& value)
{
    // Set for both kinds of step, since a parameter change can lead to a metadata change too.
    applyingStep = true;
    if (action.kind == Vantor::Variant(parameterKind()))
    {
        // A target that is no integer becomes -1 and is left to hasHostParameter to turn down.
        const int index = action.target.isInt() ? action.target.getInt() : -1;
        // Gestures store doubles, but an integer value is accepted as well; a step without a known
        // parameter or a number changes nothing.
        if (target.hasHostParameter(index) && value.isNumber())
            target.setHostParameterNotifyingHost(
                index, static_cast<float>(value.isDouble() ? value.getDouble() : value.getInt()));
    }
    else if (action.kind == Vantor::Variant(metadataKind()) && action.target.isString())
    {
        target.applyProgramMetadata(action.target.getStringRef(), value);
    }
    applyingStep = false;
}
