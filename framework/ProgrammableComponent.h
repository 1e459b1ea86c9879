#pragma once

#include "foundation/PointersArray.h"
#include "foundation/Result.h"
#include "foundation/String.h"
#include "foundation/Variant.h"
#include "framework/Program.h"

#include <cstdint>

namespace Vantor
{

// The parameter side of a processing unit: its name, the program in force
// (current), a saved copy that also holds the parameter definitions (ranges,
// flags), listeners, and the hooks in which a unit reacts to changes.
//
// A unit defines its parameters and metadata in its constructor; afterwards the
// owner changes values with setParameterValue, setParameterPlainValue,
// setMetadata, loadProgram and revertToSaved, and fixes a state with markAsSaved.
//
// Threads: no locks. Every operation runs its hooks synchronously on the caller's
// thread (the host's or the editor's, not necessarily the audio thread) and must
// not overlap another operation on the same component. A unit whose processing
// must not see a change half-way hands it to the audio thread itself.
//
// Indices outside the parameters and keys that were never defined are refused:
// setters change nothing (returning false or a failed Result), getters answer 0,
// an empty record or the void Variant.
class ProgrammableComponent
{
public:
    class ParameterChangeListener
    {
    public:
        virtual ~ParameterChangeListener() = default;
        virtual void parameterChanged(ProgrammableComponent& component, int index, float value) = 0;
        virtual void metadataChanged(ProgrammableComponent& component, const String& key, const Variant& value) = 0;
    };

    // Both programs are named "Default", with numParameters placeholders and
    // the component's name as model.
    ProgrammableComponent(const String& name, int numParameters);
    ProgrammableComponent(const ProgrammableComponent&) = delete;
    ProgrammableComponent& operator=(const ProgrammableComponent&) = delete;
    virtual ~ProgrammableComponent();

    // False, with nothing stored or told, for a Locked parameter or one the unit
    // refuses; otherwise stores the value (not clamped) and calls parameterChanged
    // and the listeners, also when the value was already stored.
    virtual bool setParameterValue(int index, float value);
    virtual bool setParameterPlainValue(int index, float plainValue);
    // Changes the default (the saved values), not the current value; no listener is told.
    virtual bool setParameterDefaultValue(int index, float value);
    virtual void setParameterFlags(int index, uint64_t flags);
    virtual void setParameterRange(int index, const ParameterRange& range);
    // "Metadata locked" for a Locked key; otherwise validateMetadata's answer,
    // and only when it is ok the value is stored and metadataChanged and the
    // listeners are called.
    virtual Result setMetadata(const String& key, const Variant& value);
    virtual void setMetadataFlags(const String& key, uint64_t flags);

    // The saved values become the current ones, in both programs.
    virtual void markAsSaved();
    // parameterChanged for every parameter in index order, then metadataChanged
    // for every metadata entry; listeners are not told.
    virtual void sendAllParameters();
    virtual void revertToSaved();
    // With notify, each value of program that this component holds (by name, by
    // key) goes through setParameterValue and setMetadata. Without, the values
    // are copied directly (locks and acceptance not consulted) and
    // sendAllParameters runs once.
    virtual void loadProgram(const Program& program, bool notify);

    virtual void defineParameter(int index, const String& name, float defaultValue, const ParameterRange& range);
    virtual void defineMetadata(const String& key, const Variant& defaultValue);

    const String& getName() const { return name; }
    int getNumParameters() const { return savedProgram.getNumParameters(); }
    const ParametricComponent::Parameter& getParameter(int index) const { return savedProgram.getParameter(index); }
    float getParameterSavedValue(int index) const { return savedProgram.getParameter(index).savedValue; }
    float getParameterValue(int index) const { return currentProgram.getParameterValue(index); }
    float getParameterPlainValue(int index) const;
    uint64_t getParameterFlags(int index) const { return savedProgram.getParameter(index).flags; }
    ParameterRange getParameterRange(int index) const { return savedProgram.getParameter(index).range; }
    const ParametricComponent::MetadataMap& getMetadataMap() const { return currentProgram.getMetadataMap(); }
    const Variant& getMetadata(const String& key) const { return currentProgram.getMetadata(key); }
    uint64_t getMetadataFlags(const String& key) const;
    const Program& getCurrentProgram() const { return currentProgram; }
    const Program& getSavedProgram() const { return savedProgram; }

    // The unit's own verdict on a metadata value; nothing is stored.
    Result checkMetadata(const String& key, const Variant& value) { return validateMetadata(key, value); }
    // The unit's own verdict on a parameter value; nothing is stored.
    bool acceptsParameterChange(int index, float value) { return acceptParameterChange(index, value); }

    // Listeners are not owned; each is told once however often it was added.
    void addParameterChangeListener(ParameterChangeListener* listener);
    void removeParameterChangeListener(ParameterChangeListener* listener);

protected:
    virtual bool acceptParameterChange(int index, float value);
    virtual Result validateMetadata(const String& key, const Variant& value);
    virtual void parameterAboutToChange(int index, float value);
    virtual void parameterChanged(int index, float value);
    virtual void parameterDefaultChanged(int index, float value);
    virtual void parameterRangeChanged(int index, const ParameterRange& range);
    virtual void programSaved();
    virtual void metadataChanged(const String& key, const Variant& value);

private:
    bool isParameterIndex(int index) const { return index >= 0 && index < getNumParameters(); }
    void notifyParameterChanged(int index, float value);
    void notifyMetadataChanged(const String& key, const Variant& value);

    String name;
    Program currentProgram;
    Program savedProgram;
    PointersArray<ParameterChangeListener> listeners;
};

} // namespace Vantor
