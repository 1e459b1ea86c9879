#include "plugin/PluginProcessor.h"

#include "plugin/core/PluginProperties.h"
#include "plugin/core/PluginState.h"

void OrvoSonorumVxAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const Vantor::String text = writeProgramState(getCurrentProgramObject());
    destData.append(text.toRawUTF8(), static_cast<size_t>(text.getNumBytes(true)));
}

void OrvoSonorumVxAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    bool restored = false;
    {
        const ProgramStructureGuard::ScopedWriter writer(programStructure);
        restored = restorePluginState(banks, data, sizeInBytes, builtInCabinetFiles, PluginProperties::getInstance());
    }
    if (restored)
        applyCurrentProgram();
}
