/*
 * Lets the undo history act on the processor: the handler is both the history and its target, and
 * passes each request on to the host parameters or the program metadata.
 */
#include "plugin/PluginProcessor.h"

// The base gets this object before processor is set, so its constructor may keep the target but
// must not call it.
OrvoSonorumVxAudioProcessor::UndoRedoHandler::UndoRedoHandler(OrvoSonorumVxAudioProcessor& owner)
    : EditHistory(static_cast<EditHistory::Target&>(*this)), processor(owner)
{
}

bool OrvoSonorumVxAudioProcessor::UndoRedoHandler::hasHostParameter(int index)
{
    return index >= 0 && index < ProcessorParameters::count;
}

float OrvoSonorumVxAudioProcessor::UndoRedoHandler::getHostParameterValue(int index)
{
    return processor.getHostParameter(index).get();
}

void OrvoSonorumVxAudioProcessor::UndoRedoHandler::setHostParameterNotifyingHost(int index, float value)
{
    processor.getHostParameter(index).setValueNotifyingHost(value);
}

Vantor::Result OrvoSonorumVxAudioProcessor::UndoRedoHandler::applyProgramMetadata(const Vantor::String& key,
                                                                                  const Vantor::Variant& value)
{
    // Calling setProgramMetadata() here would record the undo step as a new edit.
    return processor.applyProgramMetadata(key, value);
}
