#include "plugin/PluginProcessor.h"

#include "plugin/core/BankLoading.h"
#include "plugin/core/BanksFolder.h"
#include "plugin/core/FactoryBankInstaller.h"
#include "plugin/core/PluginProperties.h"
#include "plugin/core/ProgramMigration.h"

juce::AudioProcessor::BusesProperties OrvoSonorumVxAudioProcessor::inactiveStereoBuses()
{
    return BusesProperties()
        .withInput("Input", juce::AudioChannelSet::stereo(), false)
        .withOutput("Output", juce::AudioChannelSet::stereo(), false);
}

OrvoSonorumVxAudioProcessor::OrvoSonorumVxAudioProcessor()
    : AudioProcessor(inactiveStereoBuses()), banks(PluginProperties::getInstance()), applier(units.getHandles()),
      undoRedoHandler(*this)
{
    installFactoryBanks(BanksFolder::getInstance());
    fillImpulseResponseCabinetMap(builtInCabinetFiles);

    const Vantor::Program prototype = ProcessorParameters::createPrototypeProgram();
    loadBankFiles(banks, getBanksFolder(), prototype, PluginProperties::getInstance());
    for (int i = 0; i < banks.getNumBanks(); ++i)
        upgradeBank(*banks.getBank(i));

    createHostParameters(prototype);
    applyCurrentProgram();
    // Known before any host connects, so that preparing at the usual rates changes nothing the
    // host must be told of.
    setLatencySamples(processingBlock.getLatencySamples());
    deferredWorkTimer.startTimerHz(30);
}

OrvoSonorumVxAudioProcessor::~OrvoSonorumVxAudioProcessor()
{
    deferredWorkTimer.stopTimer();
}

void OrvoSonorumVxAudioProcessor::createHostParameters(const Vantor::Program& prototype)
{
    const Vantor::Program& startProgram = getCurrentProgramObject();
    for (int i = 0; i < ProcessorParameters::count; ++i)
    {
        const juce::String name = juce::String::fromUTF8(prototype.getParameter(i).name.toRawUTF8());
        auto* parameter = new juce::AudioParameterFloat(juce::ParameterID(name, 0), name, 0.0f, 1.0f,
                                                        startProgram.getParameterValue(i));
        parameter->addListener(this);
        addParameter(parameter);
        hostParameters[static_cast<size_t>(i)] = parameter;
    }
}

void OrvoSonorumVxAudioProcessor::upgradeBank(Vantor::ProgramBank& bank)
{
    ::upgradeBank(bank, builtInCabinetFiles, PluginProperties::getInstance().getVersionNumber());
}

Vantor::Result OrvoSonorumVxAudioProcessor::upgradeProgram(Vantor::Program& program)
{
    return ::upgradeProgram(program, builtInCabinetFiles, PluginProperties::getInstance().getVersionNumber());
}
