#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The product's user guide, a PDF shipped inside the VST3 bundle (Contents/Resources), beside the
// standalone program and in the product's "Manual" folder under the user's documents folder.
namespace UserGuide
{
extern const char* const fileName;

// The folders searched, in order: the bundle's resources, the program's own folder, the documents.
juce::Array<juce::File> getProductSearchFolders();
// The guide in the first folder that holds one; a file that does not exist when none does.
juce::File find(const juce::Array<juce::File>& folders);
} // namespace UserGuide

// Opens a file with the desktop's viewer: "xdg-open" with the path as its one argument, started
// directly (no shell reads the path). The viewer hands the file on and ends; an error it ends with
// in its first seconds counts as a failure.
class UserGuideViewer : private juce::Timer
{
public:
    static constexpr int watchMilliseconds = 10000;

    ~UserGuideViewer() override;

    // onFailure runs on the message thread when the file is missing, the viewer cannot be started,
    // or it ends with an error.
    void open(const juce::File& file, std::function<void()> onFailure);

private:
    void timerCallback() override;

    std::unique_ptr<juce::ChildProcess> viewer;
    std::function<void()> failed;
    int watchedMilliseconds = 0;
};
