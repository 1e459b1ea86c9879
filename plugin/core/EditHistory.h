#pragma once

#include "foundation/Result.h"
#include "foundation/String.h"
#include "foundation/Variant.h"
#include "framework/AbstractUndoRedoHandler.h"

#include <mutex>

// The undo history of the current program's edits: each completed gesture on a
// parameter and each accepted metadata change is one step.
//
// Threads: the history is kept under its own lock, which only gestures, metadata
// edits, undo, redo and clearing take; the audio thread never does.
class EditHistory : public Vantor::AbstractUndoRedoHandler
{
public:
    // What a step is applied to.
    class Target
    {
    public:
        virtual ~Target() = default;
        virtual bool hasHostParameter(int index) = 0;
        virtual float getHostParameterValue(int index) = 0;
        // Tells the host, and through the parameter listener the units and the program.
        virtual void setHostParameterNotifyingHost(int index, float value) = 0;
        // Validated, applied and stored, never recorded.
        virtual Vantor::Result applyProgramMetadata(const Vantor::String& key, const Vantor::Variant& value) = 0;
    };

    static const Vantor::String& parameterKind();
    static const Vantor::String& metadataKind();

    explicit EditHistory(Target& target);

    void beginParameterChange(int index);
    // Records the gesture, also when the value did not change. With overlapping
    // gestures the one begun last gives the target and old value.
    void endParameterChange(int index);
    void recordMetadataChange(const Vantor::Variant& key, const Vantor::Variant& oldValue,
                              const Vantor::Variant& newValue);

    void addAction(const Action& action) override;
    bool canUndo() const override;
    bool canRedo() const override;
    bool undo() override;
    bool redo() override;
    void clear() override;

    void undoAction(const Action& action) override;
    void redoAction(const Action& action) override;

private:
    void apply(const Action& action, const Vantor::Variant& value);

    Target& target;
    Action openAction;
    // Applying a step may set metadata that would record a step of its own (the cabinet
    // that follows the amp); that would drop the redo tail, so nothing is recorded then.
    bool applyingStep = false;
    mutable std::recursive_mutex lock;
};
