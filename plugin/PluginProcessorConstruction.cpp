/*
 * Brings the processor up before a host uses it. The bank files are tidied and loaded first, then
 * upgraded, then each program parameter gets a host parameter, and last the current program is
 * applied to the units. The order follows the data: host parameters take their defaults from the
 * loaded program, and applying a program writes into those parameters. The timer for deferred work
 * starts once all this is in place, and the destructor stops it.
 */
#include "plugin/PluginProcessor.h"

#include "plugin/core/BankLoading.h"
#include "plugin/core/BanksFolder.h"
#include "plugin/core/DamagedBankFiles.h"
#include "plugin/core/FactoryBankInstaller.h"
#include "plugin/core/PluginProperties.h"
#include "plugin/core/ProgramMigration.h"

juce::AudioProcessor::BusesProperties OrvoSonorumVxAudioProcessor::stereoBuses()
{
    return BusesProperties()
        .withInput("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput("Output", juce::AudioChannelSet::stereo(), true);
}

OrvoSonorumVxAudioProcessor::OrvoSonorumVxAudioProcessor()
    : AudioProcessor(stereoBuses()), banks(PluginProperties::getInstance()), applier(units.getHandles()),
      undoRedoHandler(*this)
{
    const Vantor::Program prototype = ProcessorParameters::createPrototypeProgram();
    removeAbandonedTemporaryFiles(getBanksFolder());
    // Runs before the install and the load, so both meet the folder with the unreadable files
    // already set aside.
    setAsideDamagedBanks(prototype);
    installFactoryBanks(BanksFolder::getInstance());
    fillImpulseResponseCabinetMap(builtInCabinetFiles);

    loadBankFiles(banks, getBanksFolder(), prototype, PluginProperties::getInstance());
    for (int i = 0; i < banks.getNumBanks(); ++i)
        upgradeBank(*banks.getBank(i));

    // Needs the loaded current program for the defaults; applyCurrentProgram() in turn needs the
    // parameters made here, because it sets each of them.
    createHostParameters(prototype);
    applyCurrentProgram();
    // Known before any host connects, so that preparing at the usual rates changes nothing the
    // host must be told of.
    setLatencySamples(processingBlock.getLatencySamples());
    deferredWorkTimer.startTimerHz(30);
}

void OrvoSonorumVxAudioProcessor::setAsideDamagedBanks(const Vantor::Program& prototype)
{
    const auto timeStamp = juce::Time::getCurrentTime().formatted("%Y%m%d-%H%M%S");
    for (const SetAsideBankFile& file :
         setAsideDamagedBankFiles(BanksFolder::getInstance(), prototype, PluginProperties::getInstance(),
                                  Vantor::String(timeStamp.toRawUTF8())))
        juce::Logger::writeToLog(getName() + ": the bank file \"" + file.original.getPath().toRawUTF8() +
                                 "\" could not be read and was set aside as \"" +
                                 file.setAside.getFileName(true).toRawUTF8() + "\"");
}

OrvoSonorumVxAudioProcessor::~OrvoSonorumVxAudioProcessor()
{
    // Stopped in the body, which runs before any member is destroyed.
    deferredWorkTimer.stopTimer();
}

void OrvoSonorumVxAudioProcessor::createHostParameters(const Vantor::Program& prototype)
{
    const Vantor::Program& startProgram = getCurrentProgramObject();
    for (int i = 0; i < ProcessorParameters::count; ++i)
    {
        const juce::String name = juce::String::fromUTF8(prototype.getParameter(i).name.toRawUTF8());
        // The name doubles as the parameter ID, so renaming a parameter in the prototype breaks
        // the link to automation a host has saved. The 0 to 1 range lets program values pass to
        // setValue() unconverted.
        auto* parameter = new juce::AudioParameterFloat(juce::ParameterID(name, 0), name, 0.0f, 1.0f,
                                                        startProgram.getParameterValue(i));
        parameter->addListener(this);
        // The processor owns the parameter from here on, and hostParameters only points to it.
        // Adding in index order makes the index a listener receives equal to the program's
        // parameter index.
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
    // The leading :: is needed: an unqualified name would find this member and not the free
    // function.
    return ::upgradeProgram(program, builtInCabinetFiles, PluginProperties::getInstance().getVersionNumber());
}
