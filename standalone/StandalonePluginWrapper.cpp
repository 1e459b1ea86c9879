/*
 * Runs the standalone program from start to quit. On start it checks for a display, takes the
 * per-user lock and only then creates the window, which brings up the audio side. The window
 * borrows the settings from appProperties, so it must be destroyed before they are, and before the
 * final save in shutdown. A quit request closes open dialogs first and then repeats itself.
 */
#include "standalone/StandalonePluginWrapper.h"

#include <cstdio>

namespace
{
const char* const applicationName = "Orvo Sonorum - Tavish Orrin";
const char* const applicationVersion = "1.5.0";
} // namespace

juce::PropertiesFile::Options StandalonePluginWrapper::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    // A full path, because instanceLockFile builds a juce::File directly from it.
    options.folderName = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                             .getChildFile(applicationName)
                             .getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // Changes are gathered for three seconds before the file is written; shutdown saves whatever
    // is still pending.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::File StandalonePluginWrapper::instanceLockFile()
{
    return juce::File(settingsOptions().folderName).getChildFile(juce::String(applicationName) + ".lock");
}

StandalonePluginWrapper::StandalonePluginWrapper()
{
    // Has to precede getUserSettings, which createWindow calls and which needs to know where the
    // file lives.
    appProperties.setStorageParameters(settingsOptions());
}

StandalonePluginWrapper::~StandalonePluginWrapper()
{
    mainWindow = nullptr;
}

const juce::String StandalonePluginWrapper::getApplicationName()
{
    return applicationName;
}

const juce::String StandalonePluginWrapper::getApplicationVersion()
{
    return applicationVersion;
}

StandalonePluginEditor* StandalonePluginWrapper::createWindow()
{
    using InOuts = StandalonePluginHolder::PluginInOuts;
    const juce::Array<InOuts> channels{ InOuts{ 2, 2 }, InOuts{ 1, 2 }, InOuts{ 1, 1 } };

    // The "false" leaves the settings with appProperties. The order of the channel list doesn't
    // matter, as the holder sorts it.
    return new StandalonePluginEditor(
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
        appProperties.getUserSettings(), false, {}, nullptr, channels);
}

void StandalonePluginWrapper::refuseToStart(const juce::String& reason)
{
    std::fprintf(stderr, "%s: %s\n", applicationName, reason.toRawUTF8());
    setApplicationReturnValue(1);
    // quit only asks the message loop to end and then returns, so initialise has to return right
    // after calling this.
    quit();
}

void StandalonePluginWrapper::initialise(const juce::String&)
{
    // Without an X display every window call fails; say so once instead.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return refuseToStart("no display to open the window on (is DISPLAY set and the X server running?)");

    // Taken before the window exists, so a second copy ends without opening an audio device or the
    // settings.
    if (!instanceLock.acquire(instanceLockFile().getFullPathName().toStdString()))
        return refuseToStart("the program is already running");

    mainWindow.reset(createWindow());
    mainWindow->setVisible(true);
}

void StandalonePluginWrapper::shutdown()
{
    // Destroying the window destroys its holder, which writes the device set-up and mute setting;
    // saving first would miss them.
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}

void StandalonePluginWrapper::systemRequestedQuit()
{
    // Open dialogs close first; the quit is asked again once they are gone.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay(100,
                                    []
                                    {
                                        // Looks the application up again instead of capturing
                                        // "this", since it may be gone when the delay ends.
                                        if (auto* app = juce::JUCEApplicationBase::getInstance())
                                            app->systemRequestedQuit();
                                    });
        return;
    }

    quit();
}

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandalonePluginWrapper();
}
