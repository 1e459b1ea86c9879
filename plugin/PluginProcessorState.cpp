#include "plugin/PluginProcessor.h"

#include "plugin/core/PluginProperties.h"
#include "plugin/core/PluginState.h"

void OrvoSonorumVxAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const std::lock_guard<std::recursive_mutex> lock(programLock);
    // The program names the cabinet that plays.
    recordAmpMatchedCabinet();
    const Vantor::String text = writeProgramState(getCurrentProgramObject());
    destData.append(text.toRawUTF8(), static_cast<size_t>(text.getNumBytes(true)));
}

void OrvoSonorumVxAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const std::lock_guard<std::recursive_mutex> lock(programLock);
    bool restored = false;
    {
        const ProgramStructureGuard::ScopedWriter writer(programStructure);
        restored = restorePluginState(banks, data, sizeInBytes, builtInCabinetFiles, PluginProperties::getInstance());
    }
    if (restored)
        applyCurrentProgram();
}
