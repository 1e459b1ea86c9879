#pragma once

#include "standalone/StandalonePluginEditor.h"

// The standalone application: owns the settings file and the one main window.
class StandalonePluginWrapper : public juce::JUCEApplication
{
public:
    StandalonePluginWrapper();
    ~StandalonePluginWrapper() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String&) override {}
    void systemRequestedQuit() override;

    virtual StandalonePluginEditor* createWindow();

    // Where the settings file lives: a folder named after the program in the user's
    // application-data folder.
    static juce::PropertiesFile::Options settingsOptions();

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<StandalonePluginEditor> mainWindow;
};
