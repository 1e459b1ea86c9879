#pragma once

#include "standalone/SingleInstanceLock.h"
#include "standalone/StandalonePluginEditor.h"

// The standalone application: owns the settings file and the one main window.
class StandalonePluginWrapper : public juce::JUCEApplication
{
public:
    StandalonePluginWrapper();
    ~StandalonePluginWrapper() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    // JUCE's own check locks one file for the whole machine and exits without a word; the
    // program keeps one copy per user itself (initialise) and says so.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String&) override {}
    void systemRequestedQuit() override;

    virtual StandalonePluginEditor* createWindow();

    // Where the settings file lives: a folder named after the program in the user's
    // application-data folder.
    static juce::PropertiesFile::Options settingsOptions();

    // The file whose lock marks the running copy: beside the settings file.
    static juce::File instanceLockFile();

private:
    // Ends the program before it opens anything, with one line on the terminal and a failure code.
    void refuseToStart(const juce::String& reason);

    SingleInstanceLock instanceLock;
    juce::ApplicationProperties appProperties;
    std::unique_ptr<StandalonePluginEditor> mainWindow;
};
