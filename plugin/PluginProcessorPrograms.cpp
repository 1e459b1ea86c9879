#include "plugin/PluginProcessor.h"

#include <vector>

Vantor::Program& OrvoSonorumVxAudioProcessor::getCurrentProgramObject()
{
    // The constructor leaves a current bank with a current program, and selection keeps one.
    return *banks.getCurrentBank()->getCurrentProgram();
}

void OrvoSonorumVxAudioProcessor::selectProgram(int index, bool force)
{
    Vantor::ProgramBank& bank = *banks.getCurrentBank();
    if (index < 0 || index >= bank.getNumPrograms())
        return;
    if (force || index != bank.getCurrentProgramIndex())
    {
        // Host changes on other threads find the current program through this index.
        changeProgramStructure([&bank, index] { bank.setCurrentProgramIndex(index); });
        applyCurrentProgram();
    }
}

void OrvoSonorumVxAudioProcessor::selectBank(int index)
{
    if (index < 0 || index >= banks.getNumBanks() || index == banks.getCurrentBankIndex())
        return;
    changeProgramStructure([this, index] { banks.setCurrentBankIndex(index); });
    applyCurrentProgram();
}

void OrvoSonorumVxAudioProcessor::changeProgramStructure(const std::function<void()>& change)
{
    const std::lock_guard<std::recursive_mutex> lock(programLock);
    const ProgramStructureGuard::ScopedWriter writer(programStructure);
    change();
}

void OrvoSonorumVxAudioProcessor::applyCurrentProgram()
{
    const std::lock_guard<std::recursive_mutex> lock(programLock);
    Vantor::Program& program = getCurrentProgramObject();
    for (int i = 0; i < program.getNumParameters() && i < ProcessorParameters::count; ++i)
    {
        const float value = program.getParameterValue(i);
        // Stored without telling the host or the listeners.
        static_cast<juce::AudioProcessorParameter&>(getHostParameter(i)).setValue(value);
        feed.apply(i, value, program);
    }

    // Each entry is read when it is applied: applying the amp-to-cabinet lock changes
    // "InternalCabinet".
    std::vector<Vantor::String> keys;
    for (const auto& entry : program.getMetadataMap())
        keys.push_back(entry.key);
    for (const Vantor::String& key : keys)
        applyMetadataToUnits(key, Vantor::Variant(program.getMetadata(key)));

    // Rendered here, on whatever thread applies the program: nothing left pending from before can
    // undo it later, and the next block plays it.
    applier.runDeferredWork();
    undoRedoHandler.clear();
}
