/*
 * Saves the current program for the host as UTF-8 text and restores the banks from such data. Both
 * directions hold the program lock, and saving edits only a copy of the program.
 */
#include "plugin/PluginProcessor.h"

#include "plugin/core/PluginProperties.h"
#include "plugin/core/PluginState.h"

void OrvoSonorumVxAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const std::lock_guard<std::recursive_mutex> lock(programLock);
    // The state names the cabinet that plays; the program itself takes it on the message thread.
    Vantor::Program program = getCurrentProgramObject();
    // Zero means there is no matched cabinet to name; 3 would be written as "Cab 3".
    if (const int cabinet = applier.getAmpMatchedCabinet(); cabinet != 0)
        program.setMetadata(ProcessorMetadataKeys::internalCabinet(), Vantor::String("Cab ") + cabinet);
    const Vantor::String text = writeProgramState(program);
    destData.append(text.toRawUTF8(), static_cast<size_t>(text.getNumBytes(true)));
}

void OrvoSonorumVxAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const std::lock_guard<std::recursive_mutex> lock(programLock);
    bool restored = false;
    {
        // This scope must end before the program is applied: a parameter change made while
        // applying, such as the one from the cabinet lock, enters as a reader and would be dropped
        // while the writer is held.
        const ProgramStructureGuard::ScopedWriter writer(programStructure);
        restored = restorePluginState(banks, data, sizeInBytes, builtInCabinetFiles, PluginProperties::getInstance());
    }
    if (restored)
        applyCurrentProgram();
}
