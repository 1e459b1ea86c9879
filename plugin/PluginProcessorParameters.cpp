#include "plugin/PluginProcessor.h"

void OrvoSonorumVxAudioProcessor::parameterValueChanged(int index, float value)
{
    // May run on the host's audio thread: nothing here allocates, locks or waits.
    {
        const ProgramStructureGuard::ScopedReader reader(programStructure);
        if (!reader.entered())
            return;
        Vantor::Program* program =
            banks.getCurrentBank() != nullptr ? banks.getCurrentBank()->getCurrentProgram() : nullptr;
        // Equal values change nothing; a NaN never equals.
        if (program == nullptr || program->getParameterValue(index) == value)
            return;

        feed.apply(index, value, *program);
        const bool wasModified = program->isModified();
        program->setParameterValue(index, value);
        if (!wasModified)
            requestProgramBarRefresh();
    }
    // Outside the reader: a restore on another thread holds the program lock while it waits for
    // the readers to leave.
    runDeferredWorkIfOnMessageThread();
}

void OrvoSonorumVxAudioProcessor::parameterGestureChanged(int index, bool gestureIsStarting)
{
    if (gestureIsStarting)
        undoRedoHandler.beginParameterChange(index);
    else
        undoRedoHandler.endParameterChange(index);
}

void OrvoSonorumVxAudioProcessor::runPendingSwitches()
{
    // While the message thread replaces the programs they wait for a later block.
    const ProgramStructureGuard::ScopedReader reader(programStructure);
    if (!reader.entered())
        return;
    if (const Vantor::Program* program =
            banks.getCurrentBank() != nullptr ? banks.getCurrentBank()->getCurrentProgram() : nullptr)
        feed.runPendingSwitches(*program);
}

void OrvoSonorumVxAudioProcessor::runDeferredWorkIfOnMessageThread()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        runDeferredWork();
}

void OrvoSonorumVxAudioProcessor::runDeferredWork()
{
    const std::lock_guard<std::recursive_mutex> lock(programLock);
    // An offline render's audio thread renders at the block the change reached, whatever the pace
    // of this thread.
    if (!isNonRealtime() && applier.hasDeferredWork())
        applier.runDeferredWork();
    recordAmpMatchedCabinet();
}

void OrvoSonorumVxAudioProcessor::recordAmpMatchedCabinet()
{
    const int cabinet = applier.takeAmpMatchedCabinet();
    if (cabinet == 0)
        return;
    Vantor::Program& program = getCurrentProgramObject();
    const bool wasModified = program.isModified();
    program.setMetadata(ProcessorMetadataKeys::internalCabinet(), Vantor::String("Cab ") + cabinet);
    if (!wasModified && program.isModified())
        requestProgramBarRefresh();
}

const Vantor::Variant& OrvoSonorumVxAudioProcessor::getProgramMetadata(const Vantor::String& key)
{
    return getCurrentProgramObject().getMetadata(key);
}

Vantor::Result OrvoSonorumVxAudioProcessor::setProgramMetadata(const Vantor::String& key, const Vantor::Variant& value)
{
    const Vantor::Variant oldValue = getProgramMetadata(key);
    Vantor::Result result = applyProgramMetadata(key, value);
    if (result.wasOk())
        undoRedoHandler.recordMetadataChange(key, oldValue, value);
    return result;
}

Vantor::Result OrvoSonorumVxAudioProcessor::applyProgramMetadata(const Vantor::String& key,
                                                                 const Vantor::Variant& value)
{
    const std::lock_guard<std::recursive_mutex> lock(programLock);
    Vantor::Result result = validateProgramMetadata(key, value);
    if (result.failed())
        return result;
    applyMetadataToUnits(key, value);
    Vantor::Program& program = getCurrentProgramObject();
    const bool wasModified = program.isModified();
    program.setMetadata(key, value);
    if (!wasModified && program.isModified())
        requestProgramBarRefresh();
    return result;
}

Vantor::Result OrvoSonorumVxAudioProcessor::validateProgramMetadata(const Vantor::String& key,
                                                                    const Vantor::Variant& value)
{
    return applier.validateMetadata(key, value);
}

void OrvoSonorumVxAudioProcessor::applyMetadataToUnits(const Vantor::String& key, const Vantor::Variant& value)
{
    if (key != ProcessorMetadataKeys::ampCabinetLocked())
    {
        applier.applyMetadataToUnits(key, value);
        return;
    }
    if (!value.isBool() || !value.getBool())
        return;

    // The cabinet follows the amp: the built-in cabinet, the one matched to the model. Only a change
    // is told: the host hands what it is told back at a later block of its own choosing, which must
    // not undo a change it made meanwhile.
    const float ampModel = getHostParameter(ProcessorParameters::ampModel).get();
    juce::AudioParameterFloat& cabModel = getHostParameter(ProcessorParameters::cabModel);
    if (cabModel.get() != 0.0f)
        cabModel.setValueNotifyingHost(0.0f);
    setProgramMetadata(ProcessorMetadataKeys::internalCabinet(),
                       Vantor::String("Cab ") + ParameterApplier::cabinetForAmpModel(ampModel));
}
