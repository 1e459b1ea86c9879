/*
 * Finds the guide by trying folders in order, and shows it through a child process that a timer
 * polls. open starts a watch, replacing an earlier one; timerCallback ends it when the process
 * exits or the watch time runs out, and reports a non-zero exit code.
 */
#include "editor/UserGuide.h"

namespace
{
constexpr int pollMilliseconds = 50;
} // namespace

const char* const UserGuide::fileName = "Orvo Sonorum Tavish Orrin User Guide.pdf";

juce::Array<juce::File> UserGuide::getProductSearchFolders()
{
    // Inside a plug-in this is the bundle's library, not the host.
    const juce::File binary = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    const juce::File documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    // For a binary at Contents/x86_64-linux/x.so, two parents up is Contents, giving
    // Contents/Resources.
    return { binary.getParentDirectory().getParentDirectory().getChildFile("Resources"), binary.getParentDirectory(),
             documents.getChildFile("Orvo/Sonorum/Tavish Orrin/Manual") };
}

juce::File UserGuide::find(const juce::Array<juce::File>& folders)
{
    for (const juce::File& folder : folders)
        if (folder.getChildFile(fileName).existsAsFile())
            return folder.getChildFile(fileName);
    return folders.isEmpty() ? juce::File() : folders.getLast().getChildFile(fileName);
}

UserGuideViewer::~UserGuideViewer()
{
    stopTimer();
}

void UserGuideViewer::open(const juce::File& file, std::function<void()> onFailure)
{
    // timerCallback dereferences viewer, so polling stops before the old process object is
    // replaced.
    stopTimer();
    viewer = std::make_unique<juce::ChildProcess>();
    // No output is read: the viewer's goes nowhere rather than filling a pipe.
    if (!file.existsAsFile() || !viewer->start(juce::StringArray{ "xdg-open", file.getFullPathName() }, 0))
    {
        viewer.reset();
        onFailure();
        return;
    }
    failed = std::move(onFailure);
    watchedMilliseconds = 0;
    startTimer(pollMilliseconds);
}

void UserGuideViewer::timerCallback()
{
    watchedMilliseconds += pollMilliseconds;
    if (viewer->isRunning())
    {
        // After 200 polls of 50 ms, a viewer still running is no failure and is left running.
        if (watchedMilliseconds >= watchMilliseconds)
            stopTimer();
        return;
    }
    stopTimer();
    // The exit code is read before reset destroys the process object.
    const bool succeeded = viewer->getExitCode() == 0;
    viewer.reset();
    if (!succeeded)
        failed();
}
